#pragma once
// Soft pair interactions: cohesion, near-field and pressure forces, friction,
// heat exchange and the hand-over of reacting pairs to chemistry.

#include <cstddef>
#include <cstdint>
#include <span>

#include "core/grid.h"
#include "core/particle.h"
#include "solver/contact.h"

namespace graincove {

/// Multiplier of solid cohesion for a "Solid Bonds: " setting: 0.2, 0.4,
/// 0.75, 1.1, 1.45 for XLow..XHigh; 0.75 for any other stored value.
float bond_setting_multiplier(std::uint32_t solid_bonds);

/// Thermal expansion of a particle's pressure reach: 1 up to 50 degrees,
/// then 1 + (T - 50) / 100, at most 5 ("Proton", "Neutron", "Photon": 1).
float thermal_expansion(const Particle& p);

/// One pair of the interaction pass; `scale` is the substep time of one
/// iteration, seconds.
void interact_pair(std::span<Particle> particles, std::size_t a, std::size_t b, const PairContext& ctx, float scale);

/// Runs `effective_iterations` sweeps, each rebuilding the grid. The raw
/// count (before the step raised it for rigid solids) changes nothing here.
/// `before` is applied to every particle first (by the first build, or by a
/// walk of its own when there is no sweep).
void interaction_pass(std::span<Particle> particles, SpatialGrid& grid, const PairContext& ctx, float substep_dt,
                      std::uint64_t effective_iterations, std::uint64_t raw_iterations, ParticleHook before = {});

}  // namespace graincove
