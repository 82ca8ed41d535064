#pragma once
// Interface state the frame loop keeps across frames for the menus, the
// palette and the brush.

#include <array>
#include <cstdint>
#include <string>

#include "controls/palette.h"

namespace graincove {

inline constexpr int kSettingsMenuCount = 12;
inline constexpr std::uint8_t kNoOpenMenu = 12;

/// One slot per settings menu, in menu order: the display choice of each.
enum MenuSlot : int {
    kSlotCanvas = 0, kSlotGravity, kSlotBorder, kSlotCullPhysics, kSlotDensityDrag, kSlotPerfectElasticity,
    kSlotParticleGravity, kSlotAmbientTemp, kSlotPhysicsSolver, kSlotSolidBonds, kSlotPressureTemp,
    kSlotPressurePrevention,
};

struct MenuState {
    std::array<std::uint8_t, kSettingsMenuCount> slots{};  ///< current value of each settings menu
    bool menu_bar_open = false;        ///< "Settings" is showing its items
    std::uint8_t open_menu = kNoOpenMenu;  ///< submenu 0..11 open, 12 none
    bool presets_open = false;
    std::uint8_t palette_phase = 0;    ///< open phase tab
    std::uint8_t palette_category = 0; ///< open category (index into the phase's list)
    PaletteEntry selected_entry = initial_entry();
    std::uint8_t active_tool = kToolPlace;
    /// Esc closed the menus under a pointer that is still on their button:
    /// they stay shut until it leaves.
    bool menus_held_shut = false;
    bool scenes_open = false;  ///< the "Scenes" panel is showing (the program fills it)
    // Palette search (palette_search.h).
    bool search_open = false;
    std::string search_query;
    int search_highlight = 0;  ///< index into the results
};

/// Slots initialised from the current settings (out-of-range values replaced
/// by fixed defaults); canvas 2 ("720p"), gravity 0, border 2, ambient 1.
std::array<std::uint8_t, kSettingsMenuCount> initial_menu_slots();

}  // namespace graincove
