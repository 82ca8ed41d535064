#pragma once
// One simulation step: nine timed stages over the whole Simulation.

#include <cstdint>

#include "simulation/simulation.h"

namespace graincove {

/// The fixed time of one step, seconds (1/60 s).
inline constexpr float kStepDt = 0.016666668f;

/// How much work a step may do.
struct QualityTriple {
    std::uint64_t substeps = 1;
    std::uint64_t contact_iterations = 1;
    std::uint64_t relax_iterations = 1;
    constexpr bool operator==(const QualityTriple&) const = default;
};

/// Advances the simulation by `dt` seconds in `simulation.world`.
void step(Simulation& simulation, float dt, QualityTriple quality);

}  // namespace graincove
