#pragma once
// One simulation step: nine timed stages over the whole Simulation.

#include <cstdint>

#include "core/workers.h"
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

/// Advances the simulation by `dt` seconds in `simulation.world`, on the
/// step's workers. The result does not depend on their number.
void step(Simulation& simulation, float dt, QualityTriple quality);

/// Sets the number of threads steps run on (clamped to 1..64): the pool is
/// made again with that many lanes. Call between steps, from the thread
/// that steps. Until then the pool has one lane per hardware thread.
void set_step_threads(unsigned threads);
/// The pool steps run on (made on first use).
const Workers& step_workers();

}  // namespace graincove
