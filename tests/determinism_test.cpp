// Golden determinism: fixed scenes stepped a fixed number of times must give
// the recorded hash of every particle. Two runs inside one process cannot
// see a change that drifts both alike (a reordered sum, a fused
// multiply-add, a new pass order); these recorded values can. When a change
// alters behaviour on purpose, the new value is recorded here with the
// reason in the commit.

#include <gtest/gtest.h>

#include <cstdint>

#include "core/random.h"
#include "core/settings.h"
#include "elements/element.h"
#include "simulation/digest.h"
#include "simulation/quality.h"
#include "simulation/simulation.h"
#include "simulation/step.h"
#include "test_scene.h"

namespace graincove {
namespace {

struct GoldenCase {
    const char* name;
    std::uint32_t border_mode;
    std::uint32_t particle_gravity;
    int steps;
    std::uint64_t digest;
};

class Determinism : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(Determinism, SceneGivesTheRecordedDigest) {
    const GoldenCase& c = GetParam();
    reset_process_state();
    reset_random();
    settings().border_mode = c.border_mode;
    settings().particle_gravity = c.particle_gravity;
    Simulation sim;
    sim.world = {0.0f, 0.0f, 320.0f, 240.0f};
    testing::build_test_scene(sim);
    for (int k = 0; k < c.steps; ++k) {
        step(sim, kStepDt, choose_quality(sim.count(), settings().solver_quality, settings().cull_physics, 60.0f));
    }
    EXPECT_EQ(validate(sim), "");
    EXPECT_EQ(particle_digest(sim.particles, sim.bonds), c.digest)
        << std::hex << "digest 0x" << particle_digest(sim.particles, sim.bonds) << " after " << std::dec << c.steps << " steps, "
        << sim.count() << " particles";
}

INSTANTIATE_TEST_SUITE_P(Golden, Determinism,
                         ::testing::Values(GoldenCase{"wall", kBorderWall, 0, 120, 0xbde3189643952f89},
                                           GoldenCase{"wrap_particle_gravity", kBorderWrap, 3, 60, 0x10ce5266acb9cd16}),
                         [](const ::testing::TestParamInfo<GoldenCase>& info) { return info.param.name; });

}  // namespace
}  // namespace graincove
