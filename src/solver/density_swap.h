#pragma once
// Density swaps: a heavier fluid-like particle trades places with a lighter
// one just ahead of it along its local gravity.

#include <cstdint>
#include <span>
#include <vector>

#include "core/particle.h"
#include "solver/grid.h"
#include "solver/pair_math.h"

namespace graincove {

/// What the pass keeps between steps, so that a step allocates nothing.
struct DensitySwapScratch {
    std::vector<std::vector<std::uint32_t>> deferred;  ///< per lane, places of probes put off to the end
    std::vector<std::uint32_t> late;                   ///< those places, in order
};

/// Heavier fluid-like particles sink through lighter ones along their local
/// gravity (gravity mode `gravity_mode` with its radial centre, plus
/// particle gravity). Rebuilds the grid, then does nothing when every
/// fluid-like particle has the same mass. (The step skips it under zero
/// gravity without particle gravity.) The sinkers probe and swap in the
/// coloured band order of the pair sweeps, each probe seeing the swaps
/// before it, on `workers`; the result is the same for any pool.
void density_swap_pass(std::span<Particle> particles, SpatialGrid& grid, const PairContext& ctx,
                       std::uint32_t gravity_mode, Vec2 radial_centre, DensitySwapScratch& scratch,
                       const Workers& workers = Workers::serial());
/// The same with scratch of its own.
void density_swap_pass(std::span<Particle> particles, SpatialGrid& grid, const PairContext& ctx,
                       std::uint32_t gravity_mode, Vec2 radial_centre, const Workers& workers = Workers::serial());

}  // namespace graincove
