#pragma once
// Scratch of the simulation step, kept between steps.

#include <vector>

#include "core/particle.h"

namespace graincove {

struct StepWorkspace {
    std::vector<Particle> spawn_list;  ///< particles born in the reactions stage
};

}  // namespace graincove
