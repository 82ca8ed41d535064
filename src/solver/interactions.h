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

void interact_pair(std::span<Particle> particles, std::size_t a, std::size_t b, const PairContext& ctx, float scale);

/// Runs `effective_iterations` sweeps (each rebuilding the grid).
void interaction_pass(std::span<Particle> particles, SpatialGrid& grid, const PairContext& ctx, float substep_dt,
                      std::uint64_t effective_iterations, std::uint64_t raw_iterations);

}  // namespace graincove
