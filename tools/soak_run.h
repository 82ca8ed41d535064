#pragma once
// Soak run: from a fixed seed, random scenes of all 90 elements at random
// temperatures, random settings (every menu entry, now and then a stored
// value no menu offers), brush strokes with every tool, erasing, presets and
// clears, stepped through the quality choice of the shell. After every step
// the whole simulation is validated; the first violation ends the run.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace graincove::soak {

struct Options {
    std::uint64_t seed = 1;
    std::uint64_t steps = 1000;
    /// Above this many particles strokes erase instead of placing, so that a
    /// run keeps a bounded cost per step.
    std::size_t particle_budget = 30'000;
    /// Every this many steps a progress line goes to standard error (0: none).
    std::uint64_t report_every = 0;
};

struct Result {
    std::string violation;            ///< empty when every step validated
    std::uint64_t steps_run = 0;      ///< steps completed (the failing one included)
    std::size_t peak_particles = 0;
    std::size_t final_particles = 0;
    double slowest_step_ms = 0.0;     ///< wall-clock time of the slowest step
    std::uint64_t slowest_step = 0;
    std::vector<std::string> recent;  ///< the last actions before the end, oldest first
};

/// Resets the process state and the global generator, then runs.
Result run(const Options& options);

}  // namespace graincove::soak
