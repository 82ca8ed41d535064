#pragma once
// Gravity modes, particle-to-particle gravity (Barnes-Hut tree), the motion
// update of the integrate stage and the world borders.

#include <cstdint>
#include <span>

#include "core/particle.h"
#include "core/rect.h"
#include "simulation_loop/gravity_tree.h"
#include "solver/solver_workspace.h"

namespace graincove {

/// Strength of the uniform and radial gravity modes, units/s^2.
inline constexpr float kGravityStrength = 80.0f;
/// Below this squared length an acceleration counts as none.
inline constexpr float kTinyAcceleration = 1.1920929e-7f;

/// Gravity-mode acceleration for `mode` (0 down, 1 none, 2 up, 3 toward
/// `radial_centre`; other values act as 0). Units/s^2, y down.
Vec2 gravity_for_mode(std::uint32_t mode, Vec2 position, Vec2 radial_centre);
/// Gravity-mode acceleration of a particle at `position` under the current
/// `gravity_mode` setting (units/s^2).
Vec2 gravity_acceleration(Vec2 position, Vec2 radial_centre);

/// The "fields" stage: clears and rewrites every `particle_gravity_accel`
/// from the `particle_gravity` and `solver_quality` settings. `bonded` (may be
/// null) maps identities to indices when bonds exist, so that bonded
/// structures accelerate as one piece. No-op (beyond clearing) for dt <= 0.
void compute_particle_gravity(std::span<Particle> particles, const Rect& world, float dt, const IdentityMap* bonded,
                              GravityTree& tree);

/// Motion of one substep: gravity-mode term plus particle gravity, scaled by
/// state (Vapour ignores both except the radial pull, Solid feels 1.15x) and
/// by `gravity_scale`; then the position advances by `dt` x velocity.
void move_particle(Particle& p, std::uint32_t gravity_mode, Vec2 radial_centre, float dt);

/// Border modes of `apply_border`.
inline constexpr std::uint32_t kBorderOpNone = 0;
inline constexpr std::uint32_t kBorderOpWrap = 1;
inline constexpr std::uint32_t kBorderOpWall = 2;

/// Border operation: mode 0 Void (nothing), 1 wrap, 2 wall; `bounce` when
/// walls reflect (perfect elasticity). Non-finite positions are left alone.
void apply_border(Particle& p, const Rect& world, std::uint32_t mode, bool bounce);
/// `apply_border` with the mode and bounce of the current settings.
void apply_border_from_settings(Particle& p, const Rect& world);

}  // namespace graincove
