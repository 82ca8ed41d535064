#pragma once
// What the pointer does to the interface: menus opening and closing under the
// hover, the over-interface test that keeps the brush off the menus, palette
// choices and the left-click handler. Pure functions of the UI mouse (canvas
// units) and the menu state; rectangles come from menu_model.h.

#include <optional>

#include "controls/menu_state.h"
#include "core/rect.h"
#include "core/vec2.h"
#include "simulation/simulation.h"

namespace graincove {

/// Opens and closes the "Settings" bar, its submenus and the "Presets" list
/// for the pointer at `p` (UI scale k). Edges count as inside.
void update_menu_hover(MenuState& state, Vec2 p, float k);

/// The "Settings" button, the item panel, or the open submenu's panel.
bool in_open_menu_area(const MenuState& state, Vec2 p, float k);

/// Whether `p` is over the top strip, the palette panel or an open menu.
bool over_ui(const MenuState& state, Vec2 p, float canvas_width, float canvas_height, float k);

/// The preset entry under `p` while the "Presets" list is open.
std::optional<int> preset_at(const MenuState& state, Vec2 p, float k);

/// Closes the "Settings" bar, its submenus and the "Presets" list (Esc);
/// they stay shut while the pointer stays on their buttons.
void close_menus(MenuState& state);
/// Whether the "Settings" bar or the "Presets" list is open.
bool menus_open(const MenuState& state);

// --- Palette choices ----------------------------------------------------------
/// Shows the categories of `phase`, starting with its first.
void choose_phase(MenuState& state, int phase);
/// Opens category `index` of the chosen phase: its first entry becomes the
/// selection (place tool), or, for the tool category while placing, "Drag".
void choose_category(MenuState& state, int index);
/// Entry `index` of the open category: a tool becomes the active tool, an
/// element becomes the selection with the place tool.
void choose_entry(MenuState& state, int index);

/// Handles a left press at `p` (canvas units) against the open menus, the
/// palette, the top strip and the palette panel, with the canvas size and UI
/// scale of the current settings. May change settings, the selection and (via
/// a preset) the particles. Returns true when the interface took the click.
bool handle_interface_click(Vec2 p, MenuState& state, Simulation& simulation);

}  // namespace graincove
