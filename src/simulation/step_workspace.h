#pragma once
// Scratch of the simulation step, kept between steps.

#include <cstdint>
#include <vector>

#include "core/particle.h"
#include "core/vec2.h"
#include "physics/blocked_velocity.h"
#include "solver/body.h"
#include "solver/density_swap.h"

namespace graincove {

struct StepWorkspace {
    std::vector<Particle> spawn_list;  ///< particles born in the reactions stage
    std::vector<SubstepStart> substep_start;  ///< where each particle began the current substep
    std::vector<Body> bodies;          ///< what the pair passes of the current substep work on
    DensitySwapScratch density_swap;
    std::vector<std::uint32_t> cell_order;  ///< scratch of the reorder of the array
};

}  // namespace graincove
