// The particle store and process-wide settings.

#include <gtest/gtest.h>

#include "core/create.h"
#include "core/settings.h"
#include "elements/element.h"
#include "simulation/simulation.h"

namespace graincove {
namespace {

TEST(SimulationStore, AddCountClear) {
    reset_process_state();
    settings().gravity_mode = kGravityRadial;
    Simulation sim(1000);
    sim.add(create_particle(el::Sand, 1, 1, 22));
    sim.add(create_particle(el::Water, 2, 2, 22));
    sim.add(create_particle(el::Sand, 3, 3, 22));
    EXPECT_EQ(sim.count(), 3u);
    EXPECT_EQ(sim.count_of(el::Sand), 2u);
    EXPECT_EQ(sim.particles[1].element, el::Water);  // appended in order

    sim.clear();
    EXPECT_EQ(sim.count(), 0u);
    EXPECT_EQ(sim.grid.particle_count(), 0u);
    EXPECT_EQ(settings().gravity_mode, kGravityRadial);  // settings survive "Clear"
    // Identities keep counting after a clear: a bond can never name a reused id.
    EXPECT_EQ(create_particle(el::Sand, 0, 0, 22).id, 4u);
}

TEST(SimulationStore, DefaultsAndReset) {
    reset_process_state();
    settings().canvas_width = 5;
    runtime().measured_fps = 12;
    reset_process_state();
    const SimSettings& s = settings();
    EXPECT_EQ(s.canvas_width, 1280.0f);
    EXPECT_EQ(s.canvas_height, 720.0f);
    EXPECT_EQ(s.border_mode, kBorderWall);
    EXPECT_EQ(s.cull_physics, 2u);
    EXPECT_TRUE(s.perfect_elasticity);
    EXPECT_EQ(s.ambient_temperature, 22.0f);
    EXPECT_EQ(runtime().measured_fps, 60.0f);
    EXPECT_EQ(temperature_cap(el::Stardust), 200.0f);
    EXPECT_EQ(temperature_cap(el::Iron), 760.0f);
}

}  // namespace
}  // namespace graincove
