#pragma once
// The card shown beside a hovered palette entry: what the entry places and
// what that element does, derived once at start-up from the catalogue and
// the reaction table (the same rules for every entry), and where the card
// goes on the canvas.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "controls/palette.h"
#include "core/rect.h"

namespace graincove {

/// Most reactions a card lists; the rest are counted ("and N more").
inline constexpr std::size_t kCardReactionLines = 8;

struct ElementCard {
    std::string title;               ///< the element's name (and the entry's label when it differs)
    std::vector<std::string> lines;  ///< facts, then "Reacts with:" and its lines
};

/// The card of one palette entry: for an element entry its name, its state
/// at the entry's spawn temperature, melting and boiling points, masses,
/// conductivity, whether it bonds into rigid solids or is granular, and
/// "Reacts with:" with at most eight reactions, most common first, then
/// "and N more"; for a tool entry what the tool does.
ElementCard element_card(const PaletteEntry& entry);

/// Every entry's card, made once: cards[category][entry].
struct ElementGuide {
    std::array<std::vector<ElementCard>, kCategoryCount> cards;
    /// The card of entry `entry` of category `category`; nullptr when there is none.
    const ElementCard* card(int category, int entry) const;
};

ElementGuide build_element_guide();

// =============================================================================
// Layout (canvas units; text measured with the embedded font, no window needed)
// =============================================================================

struct CardLayout {
    Rect panel;
    std::uint16_t title_size = 0;
    std::uint16_t line_size = 0;
    float text_x = 0.0f;
    float title_baseline = 0.0f;
    std::vector<float> line_baselines;  ///< one per card line
};

/// The card above the palette panel, centred on the hovered entry's
/// rectangle `anchor` as far as the canvas allows, its text as large as 15 k
/// (title 17 k) but smaller when that is what it takes to keep the whole
/// card inside the canvas above the palette.
CardLayout layout_element_card(const ElementCard& card, const Rect& anchor, float canvas_width, float canvas_height,
                               float k);

}  // namespace graincove
