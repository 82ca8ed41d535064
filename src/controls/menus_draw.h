#pragma once
// Drawing of the top strip, the settings and preset menus, the title and
// logo, and the element palette. Window side: needs the platform layer.

#include "controls/menu_state.h"
#include "core/vec2.h"
#include "platform/platform.h"

namespace graincove {

/// Draws the whole interface under the UI camera (canvas units) for the
/// current settings; `ui_mouse` (canvas units) lights the hovered entry.
void draw_menus(const platform::Texture2D& logo, const MenuState& state, Vec2 ui_mouse);

}  // namespace graincove
