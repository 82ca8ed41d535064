/*
 * Turns pointer movement and presses into menu and palette state. `update_menu_hover` opens the
 * settings bar or the presets list while the pointer is over its button and closes it once the
 * pointer leaves the button and panel. `close_menus` holds them shut until the pointer leaves both
 * buttons. `handle_interface_click` tries, in order, presets, settings menus, search results, the
 * top strip and the bottom palette, and returns at the first that takes the press. `over_ui` and
 * `in_open_menu_area` answer whether a point lies on any of these.
 */
#include "controls/menu_input.h"

#include <algorithm>

#include "controls/layout.h"
#include "controls/menu_model.h"
#include "controls/palette.h"
#include "controls/palette_search.h"
#include "controls/scene_panel.h"
#include "controls/presets.h"
#include "core/settings.h"

namespace graincove {

namespace {

// An `open_menu` value below the menu count is a submenu index; anything else means no submenu.
bool has_open_submenu(const MenuState& state) { return state.open_menu < kSettingsMenuCount; }

// The button and the panel count together, so the pointer can travel from one to the other without
// the list closing.
bool in_presets_area(Vec2 p, float k) { return presets_button_rect(k).contains(p) || presets_panel_rect(k).contains(p); }

}  // namespace

bool in_open_menu_area(const MenuState& state, Vec2 p, float k) {
    if (settings_button_rect(k).contains(p) || settings_panel_rect(k).contains(p)) return true;
    return has_open_submenu(state) && submenu_panel_rect(state.open_menu, k).contains(p);
}

void update_menu_hover(MenuState& state, Vec2 p, float k) {
    const bool on_buttons = settings_button_rect(k).contains(p) || presets_button_rect(k).contains(p);
    // After `close_menus` the buttons do not reopen anything until the pointer has left them once.
    if (state.menus_held_shut) {
        if (on_buttons) return;
        state.menus_held_shut = false;
    }
    // The settings bar and the presets list are never open together; hovering either button closes
    // the other.
    if (settings_button_rect(k).contains(p)) {
        state.menu_bar_open = true;
        state.presets_open = false;
    } else if (state.menu_bar_open && !in_open_menu_area(state, p, k)) {
        state.menu_bar_open = false;
    }

    if (presets_button_rect(k).contains(p)) {
        state.presets_open = true;
        state.menu_bar_open = false;
        state.open_menu = kNoOpenMenu;
    } else if (state.presets_open && !in_presets_area(p, k)) {
        state.presets_open = false;
    }

    // Closing the bar also forgets the open submenu.
    if (!state.menu_bar_open) {
        state.open_menu = kNoOpenMenu;
        return;
    }
    // The current submenu stays open while the pointer is on its panel or on its own item, so
    // moving diagonally into the panel does not switch menus.
    if (has_open_submenu(state) && (submenu_panel_rect(state.open_menu, k).contains(p) ||
                                    settings_item_rect(state.open_menu, k).contains(p))) {
        return;
    }
    // Otherwise the first item under the pointer opens, or none.
    state.open_menu = kNoOpenMenu;
    for (int i = 0; i < kSettingsMenuCount; ++i) {
        if (settings_item_rect(i, k).contains(p)) {
            state.open_menu = static_cast<std::uint8_t>(i);
            break;
        }
    }
}

bool over_ui(const MenuState& state, Vec2 p, float canvas_width, float canvas_height, float k) {
    // Strip and panel hits are counted only for non-negative x.
    if (p.x >= 0.0f && (bottom_panel_rect(canvas_width, canvas_height, k).contains(p) ||
                        top_strip_rect(canvas_width, k).contains(p))) {
        return true;
    }
    if (state.scenes_open && scene_panel_layout(canvas_width, canvas_height, k).panel.contains(p)) return true;
    // With the bar open but the point outside it, only an open presets list can still claim the
    // point.
    if (state.menu_bar_open) {
        if (in_open_menu_area(state, p, k)) return true;
        if (!state.presets_open) return false;
    } else if (!state.presets_open) {
        return false;
    }
    return in_presets_area(p, k);
}

std::optional<int> preset_at(const MenuState& state, Vec2 p, float k) {
    if (!state.presets_open) return std::nullopt;
    for (int i = 0; i < kPresetCount; ++i) {
        if (preset_item_rect(i, k).contains(p)) return i;
    }
    return std::nullopt;
}

void close_menus(MenuState& state) {
    state.menu_bar_open = false;
    state.presets_open = false;
    state.open_menu = kNoOpenMenu;
    state.menus_held_shut = true;
}

bool menus_open(const MenuState& state) { return state.menu_bar_open || state.presets_open; }

// =============================================================================
// Palette choices
// =============================================================================

void choose_phase(MenuState& state, int phase) {
    // Out-of-range phases are clamped, and the category resets to the phase's first.
    state.palette_phase = static_cast<std::uint8_t>(std::clamp(phase, 0, kPhaseCount - 1));
    state.palette_category = 0;
}

void choose_category(MenuState& state, int index) {
    const PhaseInfo& phase = phase_info(palette_phase(state));
    if (index < 0 || static_cast<std::size_t>(index) >= phase.categories.size()) return;
    state.palette_category = static_cast<std::uint8_t>(index);
    const std::uint8_t code = phase.categories[static_cast<std::size_t>(index)];
    // Picking the tool category leaves a previously chosen tool active and only switches from
    // placing to Drag.
    if (code == kToolCategory) {
        if (state.active_tool == kToolPlace) state.active_tool = kToolDrag;
        return;
    }
    // An element category selects its first entry and goes back to placing.
    state.selected_entry = category_info(code).entries.front();
    state.active_tool = kToolPlace;
}

void choose_entry(MenuState& state, int index) {
    const CategoryInfo& category = category_info(palette_category(state));
    if (index < 0 || static_cast<std::size_t>(index) >= category.entries.size()) return;
    const PaletteEntry& entry = category.entries[static_cast<std::size_t>(index)];
    if (entry.is_tool()) {
        state.active_tool = entry.tool;
    } else {
        state.selected_entry = entry;
        state.active_tool = kToolPlace;
    }
}

// =============================================================================
// Click handler
// =============================================================================

bool handle_interface_click(Vec2 p, MenuState& state, Simulation& simulation) {
    const SimSettings& s = settings();
    const float W = s.canvas_width;
    const float H = s.canvas_height;
    const float k = current_ui_scale();

    if (state.presets_open) {
        if (std::optional<int> preset = preset_at(state, p, k)) {
            apply_preset(*preset, simulation, state);
            state.presets_open = false;
            return true;
        }
        // A press inside the presets area that misses every item is still taken.
        if (in_presets_area(p, k)) return true;
    }

    if (state.menu_bar_open) {
        if (has_open_submenu(state)) {
            const int menu = state.open_menu;
            const int n = static_cast<int>(settings_menu(menu).entries.size());
            for (int i = 0; i < n; ++i) {
                if (submenu_entry_rect(menu, i, k).contains(p)) {
                    apply_menu_choice(menu, i, state);
                    return true;
                }
            }
        }
        // The reset item is checked before the generic item loop.
        if (settings_item_rect(kResetSettingsItem, k).contains(p)) {
            reset_settings(state);
            return true;
        }
        // Any press inside the menu area is taken, and one on an item makes that item's submenu
        // the open one.
        if (in_open_menu_area(state, p, k)) {
            for (int i = 0; i < kSettingsMenuCount; ++i) {
                if (settings_item_rect(i, k).contains(p)) {
                    state.open_menu = static_cast<std::uint8_t>(i);
                    break;
                }
            }
            return true;
        }
    }

    if (state.search_open) {
        if (p.x >= 0.0f && bottom_panel_rect(W, H, k).contains(p)) {
            // The result count comes from the current query each time, so the layout matches what
            // is listed.
            const int results = static_cast<int>(search_palette(state.search_query).size());
            const SearchLayout layout = search_layout(W, H, k, results, state.search_highlight);
            for (int i = 0; i < layout.count; ++i) {
                if (layout.results[static_cast<std::size_t>(i)].contains(p)) {
                    pick_search_result(state, layout.first + i);
                    break;
                }
            }
            return true;
        }
        // A press anywhere else ends the search and does what it does.
        close_search(state);
    }

    // Top-strip presses that no open menu handled are taken without effect.
    if (p.x >= 0.0f && top_strip_rect(W, k).contains(p)) return true;

    if (p.x >= 0.0f && bottom_panel_rect(W, H, k).contains(p)) {
        const PaletteLayout layout = palette_layout(W, H, k, state.palette_phase, state.palette_category);
        for (int i = 0; i < kPhaseCount; ++i) {
            if (layout.tabs[static_cast<std::size_t>(i)].contains(p)) {
                choose_phase(state, i);
                return true;
            }
        }
        for (int i = 0; i < layout.category_count; ++i) {
            if (layout.categories[static_cast<std::size_t>(i)].contains(p)) {
                choose_category(state, i);
                return true;
            }
        }
        for (int i = 0; i < layout.entry_count; ++i) {
            if (layout.entries[static_cast<std::size_t>(i)].contains(p)) {
                choose_entry(state, i);
                return true;
            }
        }
        // A press on empty palette space is taken too, so it never reaches the brush.
        return true;
    }
    return false;
}

}  // namespace graincove
