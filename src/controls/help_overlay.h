#pragma once
// The help overlay (F1 or H): one row per key or mouse action, the keys on
// the left and what they do on the right, centred over the canvas. The rows
// come from the program's key table; this only lays them out and draws them.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/rect.h"

namespace graincove {

struct HelpRow {
    std::string keys;    ///< "Ctrl+Z", "Left button"
    std::string action;  ///< what it does
};

inline constexpr std::string_view kHelpTitle = "Keys and mouse";
inline constexpr std::string_view kHelpFooter = "F1, H or Esc closes this help";

struct HelpLayout {
    Rect panel;
    std::uint16_t size = 0;        ///< font size of the rows
    std::uint16_t title_size = 0;
    float keys_x = 0.0f;           ///< left edge of the key column
    float action_x = 0.0f;         ///< left edge of the action column
    float title_baseline = 0.0f;
    std::vector<float> baselines;  ///< one per row
    float footer_baseline = 0.0f;
};

/// The rows centred over a canvas of W x H at UI scale `k`: as large as 16 k
/// (title 20 k), smaller when that is what keeps the panel inside the
/// canvas. Text is measured with the embedded font (no window needed).
HelpLayout layout_help(std::span<const HelpRow> rows, float canvas_width, float canvas_height, float k);

/// Draws the overlay (UI camera current).
void draw_help(std::span<const HelpRow> rows, float canvas_width, float canvas_height, float k);

}  // namespace graincove
