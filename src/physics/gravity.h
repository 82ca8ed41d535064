#pragma once
// Gravity modes and the motion update of one substep.

#include <cstdint>

#include "core/particle.h"
#include "core/vec2.h"

namespace graincove {

/// Strength of the uniform and radial gravity modes, units/s^2.
inline constexpr float kGravityStrength = 80.0f;
/// Below this squared length an acceleration counts as none.
inline constexpr float kTinyAcceleration = 1.1920929e-7f;

/// Gravity-mode acceleration for `mode` (GravityMode: 0 down, 1 none, 2 up,
/// 3 toward `radial_centre`; other values act as 0). Units/s^2, y down.
Vec2 gravity_for_mode(std::uint32_t mode, Vec2 position, Vec2 radial_centre);

/// Motion of one substep: gravity-mode term plus particle gravity, scaled by
/// state (Vapour ignores both except the radial pull, Solid feels 1.15x) and
/// by `gravity_scale`; then the position advances by `dt` x velocity.
void move_particle(Particle& p, std::uint32_t gravity_mode, Vec2 radial_centre, float dt);

}  // namespace graincove
