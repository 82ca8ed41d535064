// A warmed-up step allocates nothing: every workspace (spawn list, gravity
// tree, grid, identity map, chemistry scratch) is cleared, not freed.
#include <gtest/gtest.h>

#include "allocation_counter.h"
#include "core/create.h"
#include "core/random.h"
#include "core/settings.h"
#include "elements/element.h"
#include "physics/gravity.h"
#include "simulation/quality.h"
#include "simulation/simulation.h"

namespace graincove {
namespace {

struct SceneCase {
    const char* name;
    std::uint32_t border;
    std::uint32_t particle_gravity;
    std::uint32_t gravity_mode;
};

TEST(StepAllocation, SteadyStepsAllocateNothing) {
    const SceneCase cases[] = {
        {"walls, particle gravity", kBorderWall, 3, kGravityNegative},
        {"wrap, radial gravity", kBorderWrap, 0, kGravityRadial},
        {"void, zero gravity", kBorderVoid, 1, kGravityZero},
    };
    for (const SceneCase& c : cases) {
        SCOPED_TRACE(c.name);
        reset_process_state();
        reset_random();
        settings().border_mode = c.border;
        settings().particle_gravity = c.particle_gravity;
        settings().gravity_mode = c.gravity_mode;
        Simulation sim(4000);
        sim.world = {0.0f, 0.0f, 640.0f, 480.0f};
        // Sand, Water and Oil layered by density swaps, and a block of Iron at
        // lattice spacing that bonds: elements that make no new particles.
        const Element kinds[3] = {el::Sand, el::Water, el::Oil};
        for (int i = 0; i < 1500; ++i) {
            Particle p = create_particle(kinds[i % 3], 40.0f + static_cast<float>(i % 50) * 11.0f,
                                         60.0f + static_cast<float>(i / 50) * 11.0f, 22.0f);
            apply_border_from_settings(p, sim.world);
            sim.add(p);
        }
        for (int i = 0; i < 100; ++i) {
            Particle p = create_particle(el::Iron, 100.0f + static_cast<float>(i % 10) * 11.52f,
                                         420.0f + static_cast<float>(i / 10) * 11.52f * 0.866f, 22.0f);
            sim.add(p);
        }
        for (int k = 0; k < 30; ++k) choose_quality_and_step(sim, sim.world, 1.0f / 60.0f);
        const std::size_t count = sim.count();
        const long before = testing::allocation_count();
        for (int k = 0; k < 10; ++k) choose_quality_and_step(sim, sim.world, 1.0f / 60.0f);
        EXPECT_EQ(testing::allocation_count() - before, 0);
        // Nothing was made meanwhile (under Void some may have drifted out).
        if (c.border != kBorderVoid) {
            EXPECT_EQ(sim.count(), count);
        }
        EXPECT_LE(sim.count(), count);
    }
}

}  // namespace
}  // namespace graincove
