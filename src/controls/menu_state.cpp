/*
 * Builds the starting menu slots. Canvas, gravity, border and ambient get fixed choices, and the
 * on/off menus mirror their booleans. Each other menu copies its settings value when that value is
 * below the menu's entry count, and otherwise takes a fixed fallback.
 */
#include "controls/menu_state.h"

#include "core/settings.h"

namespace graincove {

std::array<std::uint8_t, kSettingsMenuCount> initial_menu_slots() {
    const SimSettings& s = settings();
    // Example: a solver_quality of 9 is not below 5, so the Physics Solver slot becomes 1.
    auto below = [](std::uint32_t v, std::uint32_t limit, std::uint8_t fallback) {
        return v < limit ? static_cast<std::uint8_t>(v) : fallback;
    };
    std::array<std::uint8_t, kSettingsMenuCount> slots{};
    slots[kSlotCanvas] = 2;
    slots[kSlotGravity] = 0;
    slots[kSlotBorder] = 2;
    slots[kSlotCullPhysics] = below(s.cull_physics, 4, 2);
    slots[kSlotDensityDrag] = s.density_drag ? 1 : 0;
    slots[kSlotPerfectElasticity] = s.perfect_elasticity ? 1 : 0;
    slots[kSlotParticleGravity] = below(s.particle_gravity, 6, 0);
    slots[kSlotAmbientTemp] = 1;
    slots[kSlotPhysicsSolver] = below(s.solver_quality, 5, 1);
    slots[kSlotSolidBonds] = below(s.solid_bonds, 5, 2);
    slots[kSlotPressureTemp] = below(s.pressure_temp, 5, 2);
    slots[kSlotPressurePrevention] = s.pressure_prevention ? 1 : 0;
    return slots;
}

}  // namespace graincove
