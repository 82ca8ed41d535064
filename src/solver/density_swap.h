#pragma once
// Density swaps: a heavier fluid-like particle trades places with a lighter
// one just ahead of it along its local gravity.

#include <cstdint>
#include <span>

#include "core/particle.h"
#include "solver/grid.h"
#include "solver/pair_math.h"

namespace graincove {

/// Heavier fluid-like particles sink through lighter ones along their local
/// gravity (gravity mode `gravity_mode` with its radial centre, plus
/// particle gravity). Rebuilds the grid, then does nothing when every
/// fluid-like particle has the same mass. (The step skips it under zero
/// gravity without particle gravity.) The grid builds on `workers`.
void density_swap_pass(std::span<Particle> particles, SpatialGrid& grid, const PairContext& ctx,
                       std::uint32_t gravity_mode, Vec2 radial_centre, const Workers& workers = Workers::serial());

}  // namespace graincove
