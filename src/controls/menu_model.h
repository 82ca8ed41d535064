#pragma once
// The settings and preset menus and the element palette as data: what each
// submenu lists and stores, the labels drawn from the current values, and one
// layout function per menu. Drawing (menus_draw.cpp) and hit-testing
// (menu_input.cpp) both take their rectangles from here, so they always agree.
//
// Sections: menu tables · labels · menu layout · palette layout.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "controls/menu_state.h"
#include "core/rect.h"
#include "core/settings.h"

namespace graincove {

// =============================================================================
// Menu tables
// =============================================================================

/// One submenu entry: its label and the value it stores in the menu slot.
struct MenuEntry {
    std::string_view label;
    std::uint8_t value = 0;
};

struct SettingsMenu {
    std::string_view name;               ///< item text without the current value
    std::span<const MenuEntry> entries;  ///< top to bottom
    float panel_width = 150.0f;          ///< submenu panel width at UI scale 1
};

/// The twelve settings menus in dropdown order (index = menu slot).
const SettingsMenu& settings_menu(int menu);

/// The last item of the "Settings" dropdown: no submenu, it acts at once.
inline constexpr int kResetSettingsItem = kSettingsMenuCount;
inline constexpr std::string_view kResetSettingsLabel = "Reset Settings";

/// Every setting and the canvas back to their start-up values, and the menu
/// slots to match ("Reset Settings"). The particles stay.
void reset_settings(MenuState& state);

/// What changed between two sets of settings, for the notice after a preset
/// or a reset: "Gravity: Radial, Ambient: -100 C, Canvas: 8K. Ctrl+Z
/// undoes"; empty when nothing changed.
std::string settings_change_summary(const SimSettings& before, const SimSettings& after);

inline constexpr int kPresetCount = 4;
inline constexpr std::array<std::string_view, kPresetCount> kPresetNames{
    "Particle Gravity Sim", "Planetary Disk", "Life-Forming Planetary Disk", "Primitive Planet"};

/// Stores entry `entry` of submenu `menu`: the menu slot and the settings
/// field (canvas size and ambient temperature derived from the value).
/// Out-of-range indices change nothing.
void apply_menu_choice(int menu, int entry, MenuState& state);

// =============================================================================
// Labels
// =============================================================================

/// Dropdown item text from the current values, e.g. "Density Drag: Off" or
/// "Particle Gravity: Medium (5,000)".
std::string settings_item_label(int menu, const MenuState& state);

/// Whether submenu entry `entry` of `menu` is the current value.
bool is_current_choice(int menu, int entry, const MenuState& state);

// =============================================================================
// Menu layout (canvas units, k = UI scale)
// =============================================================================

/// The settings dropdown: the twelve items and "Reset Settings" below them.
Rect settings_panel_rect(float k);
/// Item 0..11, or kResetSettingsItem.
Rect settings_item_rect(int item, float k);
/// The submenu of item `menu`, at the item's right edge, top-aligned with it.
Rect submenu_panel_rect(int menu, float k);
Rect submenu_entry_rect(int menu, int entry, float k);
Rect presets_panel_rect(float k);
Rect preset_item_rect(int item, float k);

/// Logo square and title baseline in the top strip, right of "Scenes".
Rect logo_rect(float k);

// =============================================================================
// Palette layout
// =============================================================================

inline constexpr int kMaxPaletteRow = 9;  ///< the longest row ("Metal") has nine entries

struct PaletteLayout {
    std::array<Rect, kPhaseCount> tabs{};
    int category_count = 0;
    std::array<Rect, kMaxPaletteRow> categories{};  ///< of the chosen phase
    int entry_count = 0;
    std::array<Rect, kMaxPaletteRow> entries{};     ///< of the chosen category
};

/// Palette rows at the bottom of a W x H canvas for the chosen phase and
/// category (index into the phase's list; clamped). Rows narrower canvases
/// cannot hold are shrunk to fit, never pushed off the canvas.
PaletteLayout palette_layout(float canvas_width, float canvas_height, float k, int phase, int category_index);

/// The chosen phase and category code of the menu state, clamped to valid values.
int palette_phase(const MenuState& state);
int palette_category(const MenuState& state);

}  // namespace graincove
