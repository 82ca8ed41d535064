/*
 * Runs a short soak from three fixed seeds (1000 steps, a budget of 4000 particles) and expects
 * that no invariant is violated and that every step ran. On failure, the message carries the run's
 * recent history.
 */
#include <gtest/gtest.h>

#include <string>

#include "soak_run.h"

namespace graincove {
namespace {

// Joins the run's recent lines into one indented block, so a failing expectation prints what led
// up to the violation.
std::string history(const soak::Result& r) {
    std::string out;
    for (const std::string& line : r.recent) out += "\n    " + line;
    return out;
}

// A short soak from fixed seeds; scripts/soak.sh runs the long one.
TEST(Soak, RandomScenesKeepEveryInvariant) {
    for (std::uint64_t seed : {1, 2, 3}) {
        soak::Options options;
        options.seed = seed;
        options.steps = 1000;
        options.particle_budget = 4000;
        const soak::Result r = soak::run(options);
        EXPECT_EQ(r.violation, "") << "seed " << seed << " after " << r.steps_run << " steps" << history(r);
        EXPECT_EQ(r.steps_run, options.steps) << "seed " << seed;
    }
}

}  // namespace
}  // namespace graincove
