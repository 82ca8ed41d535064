#pragma once
// Gravity modes, particle-to-particle gravity (Barnes-Hut tree) and the
// world borders.

#include <span>

#include "core/particle.h"
#include "core/rect.h"
#include "simulation_loop/gravity_tree.h"
#include "solver/solver_workspace.h"

namespace graincove {

/// Gravity-mode acceleration of a particle at `position` (units/s^2).
Vec2 gravity_acceleration(Vec2 position, Vec2 radial_centre);

/// The "fields" stage: clears and rewrites every `particle_gravity_accel`.
/// `bonded` (may be null) maps identities to indices when bonds exist, so
/// that bonded structures accelerate as one piece.
void compute_particle_gravity(std::span<Particle> particles, const Rect& world, float dt, const IdentityMap* bonded,
                              GravityTree& tree);

/// Border operation: mode 0 Void (nothing), 1 wrap, 2 wall; `bounce` when
/// walls reflect (perfect elasticity).
void apply_border(Particle& p, const Rect& world, std::uint32_t mode, bool bounce);
/// `apply_border` with the mode and bounce of the current settings.
void apply_border_from_settings(Particle& p, const Rect& world);

}  // namespace graincove
