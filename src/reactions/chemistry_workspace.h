#pragma once
// Scratch of the chemistry passes, kept between steps (cleared, not freed).

#include <cstdint>
#include <vector>

#include "core/particle.h"

namespace graincove {

struct ChemistryWorkspace {
    std::vector<std::uint32_t> neighbours;  ///< candidate list of the triple pass
    std::vector<Particle> births;           ///< bacteria born this step, appended after the pass
};

}  // namespace graincove
