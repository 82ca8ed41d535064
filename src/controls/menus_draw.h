#pragma once
// Drawing of the top strip, the settings and preset menus, the title and
// logo, and the element palette. Window side: needs the platform layer.

#include <array>
#include <cstdint>
#include <string_view>

#include "controls/element_card.h"
#include "controls/menu_state.h"
#include "core/rect.h"
#include "core/vec2.h"
#include "platform/platform.h"

namespace graincove {

/// One line of a button label: its text, left end and baseline (canvas
/// units) and font size.
struct LabelLine {
    std::string_view text;
    float x = 0.0f;
    float baseline = 0.0f;
    std::uint16_t size = 0;
};

struct LabelLayout {
    std::array<LabelLine, 2> lines{};
    int count = 0;
};

/// Where a label goes in button `r` at UI scale `k`: centred, at the largest
/// font size up to `preferred` x k at which it fits inside the button with a
/// margin of 3 k (glyphs that rise above the capitals or drop below the
/// baseline included), on one line or, when that allows a larger size,
/// broken at the space nearest its middle into two.
LabelLayout layout_label(std::string_view text, const Rect& r, float k, float preferred);

/// Draws the whole interface under the UI camera (canvas units) for the
/// current settings; `ui_mouse` (canvas units) lights the hovered entry,
/// whose card from `guide` is shown above the palette.
void draw_menus(const platform::Texture2D& logo, const MenuState& state, Vec2 ui_mouse, const ElementGuide& guide);

/// A plain button of the menus: label centred, lighter when hovered, dim
/// when it does nothing (`enabled` false).
void draw_menu_button(std::string_view label, const Rect& r, float k, bool hovered, bool enabled = true);

/// A card at its layout.
void draw_element_card(const ElementCard& card, const CardLayout& layout, float k);

}  // namespace graincove
