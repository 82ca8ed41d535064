// Chemistry in a small world: the once-per-step passes that need the
// spatial grid, and whole steps of the simulation over simulated seconds.
// Both need modules built elsewhere (grid, step, solver); each test first
// checks that what it needs is in place and is skipped, saying so, when not.

#include <cmath>
#include <optional>

#include "chemistry_test_support.h"
#include "core/simulation.h"
#include "material_reactions/material_reactions.h"
#include "reactions/chemistry.h"
#include "reactions/reaction_engine.h"
#include "simulation_loop/gravity.h"
#include "simulation_loop/step.h"

namespace graincove {
namespace {

using testing::make;

constexpr float kDt = 1.0f / 60.0f;
constexpr QualityTriple kQuality{2, 2, 1};

// =============================================================================
// Capability checks
// =============================================================================

bool grid_available() {
    std::vector<Particle> one{create_particle(el::Sand, 8, 8, 22)};
    SpatialGrid grid;
    grid.build(one, Rect{0, 0, 64, 64}, false);
    return grid.columns() == 4 && grid.cell(0, 0).size() == 1;
}

/// The real step: a grain falls under gravity, and touching particles
/// exchange heat through the interaction pass.
bool step_available() {
    reset_process_state();
    Simulation sim;
    sim.world = {0, 0, 160, 120};
    sim.add(make(el::Sand, 22, {40, 40}));
    sim.add(make(el::Stone, 100, {100, 112}));
    sim.add(make(el::Stone, 0, {107, 112}));
    step(sim, kDt, kQuality);
    bool falls = sim.particles[0].velocity.y > 0.5f;
    bool conducts = sim.count() == 3 && sim.particles[1].temperature < 99.5f && sim.particles[2].temperature > 0.5f;
    return falls && conducts;
}

class GridChemistry : public testing::ChemistryTest {
protected:
    void SetUp() override {
        testing::ChemistryTest::SetUp();
        if (!grid_available()) GTEST_SKIP() << "needs the spatial grid";
        sim.world = {0, 0, 320, 240};
    }
    void build() { sim.grid.build(sim.particles, sim.world, settings().border_mode == kBorderWrap); }
    Simulation sim;
};

class StepChemistry : public testing::ChemistryTest {
protected:
    void SetUp() override {
        testing::ChemistryTest::SetUp();
        if (!step_available()) GTEST_SKIP() << "needs the simulation step and the solver";
        testing::ChemistryTest::SetUp();
        sim.world = {0, 0, 160, 120};
    }
    const Particle* by_id(std::uint64_t id) const {
        for (const Particle& p : sim.particles) {
            if (p.id == id) return &p;
        }
        return nullptr;
    }
    std::size_t count_of(Element e) const { return sim.count_of(e); }
    /// Steps until `done()` or `seconds` have passed; returns the steps taken.
    template <typename Done>
    int run(float seconds, Done done) {
        int steps = 0;
        while (steps < static_cast<int>(seconds / kDt) && !done()) {
            step(sim, kDt, kQuality);
            ++steps;
        }
        return steps;
    }
    std::uint64_t add(Element e, float t, Vec2 at) {
        sim.add(make(e, t, at));
        return sim.particles.back().id;
    }
    Simulation sim;
};

// =============================================================================
// Passes over the grid
// =============================================================================

TEST_F(GridChemistry, TriplePassJoinsParticlesWithin18Units) {
    sim.add(make(el::Quartz, 22, {100, 100}));
    sim.add(make(el::Clay, 22, {110, 100}));
    sim.add(make(el::Sand, 22, {100, 117}));  // 17 units away
    sim.add(make(el::Clay, 22, {200, 100}));  // a second set, too far apart
    sim.add(make(el::Quartz, 22, {200, 119}));
    sim.add(make(el::Sand, 22, {219, 100}));
    build();
    react_triples(sim);
    EXPECT_EQ(sim.particles[0].element, el::Granite);
    EXPECT_TRUE(sim.particles[1].expired && sim.particles[2].expired);
    for (int i = 3; i < 6; ++i) EXPECT_FALSE(sim.particles[i].expired);
    EXPECT_EQ(sim.particles[4].element, el::Quartz);
}

TEST_F(GridChemistry, TriplePassReachesAcrossTheWrappedSeam) {
    settings().border_mode = kBorderWrap;
    sim.add(make(el::Quartz, 22, {2, 100}));
    sim.add(make(el::Clay, 22, {316, 100}));  // 6 units away through the seam
    sim.add(make(el::Sand, 22, {2, 110}));
    build();
    react_triples(sim);
    EXPECT_EQ(sim.particles[0].element, el::Granite);
}

TEST_F(GridChemistry, ReactionsStageRunsTriplesOnlyWhenTheirElementsArePresent) {
    sim.add(make(el::Sand, 22, {100, 100}));
    sim.add(make(el::Water, 22, {106, 100}));
    build();
    const std::uint64_t generation = sim.grid.generation();
    chemistry_reactions_stage(sim);
    EXPECT_EQ(sim.grid.generation(), generation);  // nothing to do: no rebuild

    sim.add(make(el::Quartz, 22, {100, 110}));
    sim.add(make(el::Clay, 22, {110, 110}));
    chemistry_reactions_stage(sim);
    EXPECT_EQ(sim.particles[2].element, el::Granite);
}

TEST_F(GridChemistry, WetSoilCarbonAndSaltWaterMakeOrganicMatter) {
    struct Case {
        Element soil;
        float wetness;
        float salt_water_temperature;
        float carbon_distance;
        bool forms;
    };
    const Case cases[] = {
        {el::Mud, 0.0f, 22, 10, true},
        {el::Dirt, 0.6f, 22, 10, true},
        {el::Dirt, 0.4f, 22, 10, false},   // dry soil
        {el::Mud, 0.0f, -20, 10, false},   // frozen salt water
        {el::Mud, 0.0f, 22, 19, false},    // carbon out of reach
    };
    for (const Case& c : cases) {
        sim.particles.clear();
        Particle soil = make(c.soil, 10, {100, 100});
        soil.level_a = c.wetness;
        sim.add(soil);
        sim.add(make(el::Carbon, 20, {100 + c.carbon_distance, 100}));
        sim.add(make(el::SaltWater, c.salt_water_temperature, {100, 108}));
        build();
        wet_soil_organics(sim);
        for (const Particle& p : sim.particles) {
            EXPECT_EQ(p.element == el::OrganicMatter, c.forms) << element_name(c.soil) << " " << c.wetness;
        }
        if (c.forms) {
            EXPECT_FLOAT_EQ(sim.particles[0].temperature, (10.0f + 20.0f + 22.0f) / 3.0f);
        }
    }
}

TEST_F(GridChemistry, BacteriaBesideWaterMultiplyAndCoolIt) {
    sim.add(make(el::Bacteria, 30, {100, 100}));
    sim.add(make(el::Water, 40, {100, 106}));
    sim.add(make(el::Bacteria, 30, {250, 100}));  // no water nearby: never divides
    int steps = 0;
    while (sim.count() == 3 && steps < 2000) {
        build();
        life_chemistry(sim);
        ++steps;
    }
    ASSERT_EQ(sim.count(), 4u) << "no division in 2000 steps at 2 % per step";
    EXPECT_GT(steps, 1);  // a 2 % chance, not every step
    const Particle& child = sim.particles[3];
    EXPECT_EQ(child.element, el::Bacteria);
    EXPECT_FLOAT_EQ(child.temperature, 35.0f);
    EXPECT_NEAR(child.position.x, 100.0f, 1e-4f);
    EXPECT_NEAR(child.position.y, 104.4f, 1e-4f);  // parent radius 2.2 + 2.2, towards the water
    EXPECT_FLOAT_EQ(sim.particles[1].temperature, 25.0f);  // mean 35, less 10
    EXPECT_EQ(sim.particles[1].element, el::Water);
}

// =============================================================================
// Whole steps
// =============================================================================

TEST_F(StepChemistry, SpawnedProductsStayInsideTheWalls) {
    settings().border_mode = kBorderWall;
    Particle host = make(el::Stone, 22, {4, 4});
    host.carried = {el::Water, el::Water, el::Water, el::Water};
    sim.add(host);
    spawn_pending_products(sim);
    ASSERT_EQ(sim.count(), 5u);
    for (const Particle& p : sim.particles) {
        EXPECT_GE(p.position.x, p.radius - 1e-4f);
        EXPECT_GE(p.position.y, p.radius - 1e-4f);
    }
}

TEST_F(StepChemistry, SaltDroppedIntoWaterBecomesSaltWater) {
    for (int row = 0; row < 4; ++row) {
        for (int col = 0; col < 18; ++col) add(el::Water, 22, {8.0f + 8.0f * col, 116.0f - 8.0f * row});
    }
    const std::uint64_t salt = add(el::Salt, 22, {80, 40});
    run(5.0f, [&] { return by_id(salt) && by_id(salt)->element != el::Salt; });
    ASSERT_NE(by_id(salt), nullptr);
    EXPECT_EQ(by_id(salt)->element, el::SaltWater);
    EXPECT_EQ(count_of(el::Salt), 0u);
}

TEST_F(StepChemistry, FireBurnsSawdustAndCoolsToCarbonDioxide) {
    std::vector<std::uint64_t> sawdust;
    for (int i = 0; i < 6; ++i) sawdust.push_back(add(el::Sawdust, 22, {60.0f + 8.0f * i, 116}));
    add(el::Fire, 500, {52, 116});
    run(3.0f, [&] { return count_of(el::Sawdust) == 0; });
    EXPECT_EQ(count_of(el::Sawdust), 0u);
    run(15.0f, [&] { return count_of(el::Fire) == 0; });
    EXPECT_EQ(count_of(el::Fire), 0u);
    for (std::uint64_t id : sawdust) {
        ASSERT_NE(by_id(id), nullptr);
        EXPECT_EQ(by_id(id)->element, el::CO2);
    }
}

TEST_F(StepChemistry, FireLeftAloneCoolsIntoCarbonDioxideBelow82) {
    settings().gravity_mode = kGravityZero;
    const std::uint64_t fire = add(el::Fire, 300, {80, 60});
    float last_fire_temperature = 0.0f;
    int steps = run(10.0f, [&] {
        if (by_id(fire)->element != el::Fire) return true;
        last_fire_temperature = by_id(fire)->temperature;
        return false;
    });
    ASSERT_EQ(by_id(fire)->element, el::CO2);
    EXPECT_LT(by_id(fire)->temperature, 82.0f);
    EXPECT_GE(last_fire_temperature, 82.0f);
    EXPECT_NEAR(steps * kDt, (300.0f - 82.0f) / 72.0f, 0.25f);
}

TEST_F(StepChemistry, AcidCorrodesIronIntoAcid) {
    const std::uint64_t iron = add(el::Iron, 22, {80, 116});
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 6; ++col) {
            if (row == 0 && (col == 2 || col == 3)) continue;
            add(el::Acid, 22, {60.0f + 8.0f * col, 116.0f - 8.0f * row});
        }
    }
    run(30.0f, [&] { return by_id(iron) && by_id(iron)->element != el::Iron; });
    ASSERT_NE(by_id(iron), nullptr);
    EXPECT_EQ(by_id(iron)->element, el::Acid);
}

TEST_F(StepChemistry, ThermiteTouchedByFireBecomesIronAndStone) {
    const std::uint64_t thermite = add(el::Thermite, 22, {80, 116});
    const std::uint64_t fire = add(el::Fire, 500, {87, 116});
    run(0.5f, [&] { return by_id(thermite)->element != el::Thermite; });
    EXPECT_EQ(by_id(thermite)->element, el::Iron);
    EXPECT_EQ(by_id(fire)->element, el::Stone);
}

TEST_F(StepChemistry, WaterOnMoltenIronTurnsToSteamAndTheIronSolidifies) {
    const std::uint64_t iron = add(el::Iron, 300, {80, 116});
    const std::uint64_t water = add(el::Water, 22, {80, 109});
    run(0.5f, [&] { return by_id(water)->state == MatterState::Vapour; });
    EXPECT_EQ(by_id(water)->element, el::Water);
    EXPECT_EQ(by_id(water)->state, MatterState::Vapour);
    EXPECT_NEAR(by_id(iron)->temperature, 152.0f, 5.0f);
    EXPECT_EQ(by_id(iron)->state, MatterState::Solid);
}

TEST_F(StepChemistry, GunpowderTouchedByFireIsThrownAway) {
    settings().gravity_mode = kGravityZero;
    const std::uint64_t powder = add(el::Gunpowder, 22, {80, 60});
    const std::uint64_t fire = add(el::Fire, 500, {73, 60});
    run(0.5f, [&] { return by_id(powder)->element != el::Gunpowder; });
    const Particle* burst = by_id(powder);
    EXPECT_EQ(burst->element, el::Fire);
    EXPECT_FLOAT_EQ(burst->level_a, 1.0f);
    EXPECT_GT(burst->velocity.x, 150.0f);  // 170 added, away from the fire
    EXPECT_LT(by_id(fire)->velocity.x, 0.0f);
}

}  // namespace
}  // namespace graincove
