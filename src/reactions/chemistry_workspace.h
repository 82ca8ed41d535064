#pragma once
// Scratch of the chemistry passes, kept between steps.

#include <cstdint>
#include <vector>

namespace graincove {

struct ChemistryWorkspace {
    std::vector<std::uint32_t> neighbours;  ///< candidate list of the triple pass
};

}  // namespace graincove
