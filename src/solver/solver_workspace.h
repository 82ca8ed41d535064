#pragma once
// Scratch of the solver passes, kept between steps.

#include <cstdint>
#include <unordered_map>

namespace graincove {

/// Particle identity -> index in the particle array, for one step.
using IdentityMap = std::unordered_map<std::uint64_t, std::uint32_t>;

struct SolverWorkspace {
    IdentityMap identity_map;
    bool identity_map_valid = false;
};

}  // namespace graincove
