// Golden determinism: fixed scenes stepped a fixed number of times must give
// the recorded hash of every particle. Two runs inside one process cannot
// see a change that drifts both alike (a reordered sum, a fused
// multiply-add, a new pass order); these recorded values can. When a change
// alters behaviour on purpose, the new value is recorded here with the
// reason in the commit.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "core/create.h"
#include "core/random.h"
#include "core/settings.h"
#include "elements/element.h"
#include "simulation/digest.h"
#include "simulation/quality.h"
#include "simulation/simulation.h"
#include "simulation/step.h"

namespace graincove {
namespace {

// A block of `columns` x `rows` particles of one element at 8-unit spacing.
void block(Simulation& sim, Element e, float x, float y, int columns, int rows, float temperature) {
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            sim.add(create_particle(e, x + 8.0f * static_cast<float>(c), y + 8.0f * static_cast<float>(r), temperature));
        }
    }
}

// Something of every subsystem: liquids and powders, a rigid block that
// bonds, burning coal, acid on iron, decay, a gas, life chemistry, wet soil,
// a hot lava pool on ice, and a crowded heap. (No "Stardust": in a scene
// this small it turns everything into itself within a hundred steps.)
void build_scene(Simulation& sim) {
    block(sim, el::Water, 20, 20, 10, 4, 22);
    block(sim, el::Sand, 110, 20, 8, 4, 22);
    block(sim, el::Iron, 200, 150, 6, 4, 22);
    block(sim, el::Coal, 20, 150, 5, 3, 22);
    block(sim, el::Fire, 24, 140, 3, 1, 600);
    block(sim, el::Acid, 200, 130, 5, 2, 22);
    block(sim, el::Uranium, 280, 40, 2, 2, 22);
    block(sim, el::Oxygen, 60, 100, 4, 3, 22);
    block(sim, el::Bacteria, 150, 90, 3, 2, 30);
    block(sim, el::OrganicMatter, 150, 100, 4, 2, 30);
    block(sim, el::Dirt, 100, 180, 4, 2, 22);
    block(sim, el::Carbon, 100, 196, 3, 1, 22);
    block(sim, el::SaltWater, 100, 170, 4, 1, 22);
    block(sim, el::Lava, 250, 90, 4, 2, 700);
    block(sim, el::Ice, 250, 110, 4, 2, -20);
    // A crowded spot, so that the sweeps also sample pairs.
    for (int i = 0; i < 160; ++i) {
        const float a = 2.3999631f * static_cast<float>(i);
        const float r = 0.8f * std::sqrt(static_cast<float>(i));
        sim.add(create_particle(el::Salt, 160.0f + r * std::cos(a), 60.0f + r * std::sin(a), 22));
    }
}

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
    build_scene(sim);
    for (int k = 0; k < c.steps; ++k) {
        step(sim, kStepDt, choose_quality(sim.count(), settings().solver_quality, settings().cull_physics, 60.0f));
    }
    EXPECT_EQ(validate(sim), "");
    EXPECT_EQ(particle_digest(sim.particles, sim.bonds), c.digest)
        << std::hex << "digest 0x" << particle_digest(sim.particles, sim.bonds) << " after " << std::dec << c.steps << " steps, "
        << sim.count() << " particles";
}

INSTANTIATE_TEST_SUITE_P(Golden, Determinism,
                         ::testing::Values(GoldenCase{"wall", kBorderWall, 0, 120, 0xc4a96c9b60a0a146},
                                           GoldenCase{"wrap_particle_gravity", kBorderWrap, 3, 60, 0xc89234b66950ed56}),
                         [](const ::testing::TestParamInfo<GoldenCase>& info) { return info.param.name; });

}  // namespace
}  // namespace graincove
