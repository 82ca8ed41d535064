// Chemistry in a small world: the once-per-step passes that need the
// spatial grid, and whole steps of the simulation over simulated seconds.

#include <cmath>

#include "chemistry/chemistry.h"
#include "chemistry/material_reactions.h"
#include "chemistry/reaction_engine.h"
#include "chemistry_test_support.h"
#include "core/random.h"
#include "physics/gravity.h"
#include "simulation/simulation.h"
#include "simulation/step.h"

namespace graincove {
namespace {

using testing::make;

// One step is a sixtieth of a second; run() turns a duration into this many steps, so 5 seconds
// allow 300.
constexpr float kDt = 1.0f / 60.0f;
constexpr QualityTriple kQuality{2, 2, 1};

// Tests of single chemistry passes that read the spatial grid on a 320 by 240 world. build() must
// be called after the particles change and before the pass, and it passes on the wrap mode so that
// neighbours are found across the seam.
class GridChemistry : public testing::ChemistryTest {
protected:
    void SetUp() override {
        testing::ChemistryTest::SetUp();
        sim.world = {0, 0, 320, 240};
    }
    void build() { sim.grid.build(sim.particles, sim.world, settings().border_mode == kBorderWrap); }
    Simulation sim;
};

// Runs whole simulation steps on a 160 by 120 world and follows particles by id, since reactions
// change elements in place.
class StepChemistry : public testing::ChemistryTest {
protected:
    void SetUp() override {
        testing::ChemistryTest::SetUp();
        sim.world = {0, 0, 160, 120};
    }
    // Linear search that returns nullptr once the particle is gone. The tests rely on ids
    // surviving element changes to follow a particle as it reacts.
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
    // Returns the id of the particle just added, read from the back of the vector.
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
    // Only the distance to the first particle counts: Clay and Sand are each within 18 of the
    // Quartz at (100, 100), though √(10² + 17²) ≈ 19.7 apart from each other. In the second set,
    // Clay is 19 from both others, so no particle has two partners in reach.
    sim.add(make(el::Quartz, 22, {100, 100}));
    sim.add(make(el::Clay, 22, {110, 100}));
    sim.add(make(el::Sand, 22, {100, 117}));  // 17 units away
    sim.add(make(el::Clay, 22, {200, 100}));  // a second set, too far apart
    sim.add(make(el::Quartz, 22, {200, 119}));
    sim.add(make(el::Sand, 22, {219, 100}));
    build();
    react_triples(chemistry_scene(sim));
    // The first reactant keeps its slot as Granite and the other two expire.
    EXPECT_EQ(sim.particles[0].element, el::Granite);
    EXPECT_TRUE(sim.particles[1].expired && sim.particles[2].expired);
    for (int i = 3; i < 6; ++i) EXPECT_FALSE(sim.particles[i].expired);
    EXPECT_EQ(sim.particles[4].element, el::Quartz);
}

// The world is 320 wide, so x = 316 and x = 2 are 6 apart through the seam, against 314 without
// wrapping.
TEST_F(GridChemistry, TriplePassReachesAcrossTheWrappedSeam) {
    settings().border_mode = kBorderWrap;
    sim.add(make(el::Quartz, 22, {2, 100}));
    sim.add(make(el::Clay, 22, {316, 100}));  // 6 units away through the seam
    sim.add(make(el::Sand, 22, {2, 110}));
    build();
    react_triples(chemistry_scene(sim));
    EXPECT_EQ(sim.particles[0].element, el::Granite);
}

/// The triple pass as plainly stated: every particle, every later pair of
/// its neighbours within 18 units, every three-reactant Generic row in table
/// order and six orderings; first hit ends the partner B.
void reference_triple_pass(std::vector<Particle>& ps) {
    auto table = reaction_table();
    for (std::size_t ia = 0; ia < ps.size(); ++ia) {
        if (ps[ia].expired) continue;
        std::vector<std::size_t> list;
        for (std::size_t j = 0; j < ps.size(); ++j) {
            // 324 is 18 squared; expired particles are left out of the neighbour list.
            if (j != ia && !ps[j].expired && (ps[j].position - ps[ia].position).length_squared() <= 324.0f) {
                list.push_back(j);
            }
        }
        for (std::size_t i = 0; i < list.size(); ++i) {
            for (std::size_t j = i + 1; j < list.size(); ++j) {
                Particle& a = ps[ia];
                Particle& b = ps[list[i]];
                Particle& c = ps[list[j]];
                // Re-checked for every pair because an earlier hit in this loop may have expired
                // any of the three.
                if (a.expired || b.expired || c.expired) continue;
                const std::array<std::array<Particle*, 3>, 6> orders{{
                    {&a, &b, &c}, {&a, &c, &b}, {&b, &a, &c}, {&b, &c, &a}, {&c, &a, &b}, {&c, &b, &a}}};
                bool hit = false;
                for (const ReactionRow& row : table) {
                    if (row.reactant_count != 3 || row.handler != ReactionHandler::Generic) continue;
                    for (const auto& o : orders) {
                        if (!selector_matches(row.reactants[0], *o[0]) || !selector_matches(row.reactants[1], *o[1]) ||
                            !selector_matches(row.reactants[2], *o[2]) || !row_check(row, o)) {
                            continue;
                        }
                        // Products take the mean temperature of the three reactants.
                        apply_products(row, o, (a.temperature + b.temperature + c.temperature) / 3.0f);
                        set_refractory_markers(row, o);
                        hit = true;
                        break;
                    }
                    if (hit) break;
                }
                // A hit ends only the loop over C; the pass goes on with the next B, using A as
                // the hit left it.
                if (hit) break;
            }
        }
    }
}

TEST_F(GridChemistry, TriplePassMatchesThePlainAlgorithm) {
    // Crowded random scenes of the elements the triple rows use, with
    // refractory marks, frozen and boiled water and some bystanders.
    const Element pool[] = {el::Clay, el::Phosphate, el::AminoAcidSolution, el::Iron, el::SilicaDust, el::Oxygen,
                            el::Olivine, el::CO2, el::Water, el::Pyrite, el::Quartz, el::Sand, el::IronOxide,
                            el::Copper, el::SulfuricAcid, el::Nitrogen, el::Hydrogen, el::Nickel, el::SO2,
                            el::Protein, el::CO2Ice, el::CH4, el::Ammonia, el::MethaneIce, el::ComplexOrganics,
                            el::CarbonicAcid, el::Sugar, el::Basalt, el::Gravel};
    // Small pools whose products open rows that were closed at the start
    // (R65 makes what R82 needs; R50 and R53 make what R73 needs).
    const std::vector<Element> growing[] = {{el::CO2, el::Water, el::Protein},
                                            {el::Nitrogen, el::Hydrogen, el::Nickel, el::CO2}};
    const std::uint16_t marks[] = {0, 30, 32, 39, 50, 53, 65, 82, 92};
    for (int scene = 0; scene < 8; ++scene) {
        // Each scene restarts the random sequence and skips scene × 7 draws, so the scenes differ
        // from one another yet replay identically on every run.
        reset_random();
        for (int k = 0; k < scene * 7; ++k) random_u32();
        sim.particles.clear();
        const int n = 120 + 20 * scene;
        for (int i = 0; i < n; ++i) {
            Element e = scene < 6 ? pool[random_u32() % std::size(pool)]
                                  : growing[scene - 6][random_u32() % growing[scene - 6].size()];
            // Water comes out at -5, 120 or 22, each about a third of the time, so frozen and
            // boiled water both appear.
            float t = e == el::Water ? (random_u32() % 3 == 0 ? -5.0f : (random_u32() % 2 ? 120.0f : 22.0f)) : 22.0f;
            Particle p = make(e, t, {20.0f + random_uniform() * 90.0f, 20.0f + random_uniform() * 90.0f});
            p.reaction_mark = marks[random_u32() % std::size(marks)];
            p.cooldown = random_u32() % 2;
            p.age = random_u32() % 4000;
            sim.add(p);
        }
        // The reference runs on a copy taken before the grid pass; pool_before keeps the starting
        // elements so that changes can be counted.
        std::vector<Particle> expected = sim.particles;
        std::vector<Element> pool_before;
        for (const Particle& p : sim.particles) pool_before.push_back(p.element);
        reference_triple_pass(expected);
        build();
        react_triples(chemistry_scene(sim));
        int changed = 0;
        for (int i = 0; i < n; ++i) {
            const Particle& got = sim.particles[i];
            const Particle& want = expected[i];
            changed += got.expired || got.element != pool_before[i];
            // Every particle must match the plain algorithm exactly in element, expiry, mark,
            // carried products and temperature.
            ASSERT_EQ(got.element, want.element) << "scene " << scene << " particle " << i;
            ASSERT_EQ(got.expired, want.expired) << "scene " << scene << " particle " << i;
            ASSERT_EQ(got.reaction_mark, want.reaction_mark) << "scene " << scene << " particle " << i;
            ASSERT_EQ(got.carried, want.carried) << "scene " << scene << " particle " << i;
            ASSERT_FLOAT_EQ(got.temperature, want.temperature) << "scene " << scene << " particle " << i;
        }
        EXPECT_GT(changed, n / 10) << "scene " << scene;  // the scenes do exercise the rows
    }
}

// With only Sand and Water present, the stage skips the triple pass, which shows as an unchanged
// grid generation. After Quartz and Clay are added, build() is not called, so the stage itself has
// to bring the grid up to date for the Quartz at index 2 to become Granite.
TEST_F(GridChemistry, ReactionsStageRunsTriplesOnlyWhenTheirElementsArePresent) {
    sim.add(make(el::Sand, 22, {100, 100}));
    sim.add(make(el::Water, 22, {106, 100}));
    build();
    const std::uint64_t generation = sim.grid.generation();
    chemistry_reactions_stage(chemistry_scene(sim));
    EXPECT_EQ(sim.grid.generation(), generation);  // nothing to do: no rebuild

    sim.add(make(el::Quartz, 22, {100, 110}));
    sim.add(make(el::Clay, 22, {110, 110}));
    chemistry_reactions_stage(chemistry_scene(sim));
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
    // Dirt needs a wetness somewhere between 0.4 and 0.6, Mud forms even at 0, frozen salt water
    // blocks the reaction, and carbon 19 units away is out of reach where 10 is not.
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
        wet_soil_organics(chemistry_scene(sim));
        // When the reaction happens, all three particles turn into OrganicMatter, and the first
        // takes the mean temperature (10 + 20 + 22) / 3 ≈ 17.33.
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
    // The grid is rebuilt and the life pass called until the count changes. At 2 % a step, the
    // chance of no division in 2000 steps is 0.98^2000 ≈ 3e-18.
    while (sim.count() == 3 && steps < 2000) {
        build();
        life_chemistry(chemistry_scene(sim));
        ++steps;
    }
    ASSERT_EQ(sim.count(), 4u) << "no division in 2000 steps at 2 % per step";
    EXPECT_GT(steps, 1);  // a 2 % chance, not every step
    // The child is appended, so it sits at index 3.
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
    // The host sits in the corner at (4, 4) carrying four pending Water products; spawning must
    // leave all five particles at least one radius from the left and top walls.
    Particle host = make(el::Stone, 22, {4, 4});
    host.carried = {el::Water, el::Water, el::Water, el::Water};
    sim.add(host);
    spawn_pending_products(chemistry_scene(sim));
    ASSERT_EQ(sim.count(), 5u);
    for (const Particle& p : sim.particles) {
        EXPECT_GE(p.position.x, p.radius - 1e-4f);
        EXPECT_GE(p.position.y, p.radius - 1e-4f);
    }
}

TEST_F(StepChemistry, SaltDroppedIntoWaterBecomesSaltWater) {
    for (int row = 0; row < 4; ++row) {
        // Four rows of 18 water particles, 8 units apart, cover the bottom of the world; the salt
        // starts above them at (80, 40).
        for (int col = 0; col < 18; ++col) add(el::Water, 22, {8.0f + 8.0f * col, 116.0f - 8.0f * row});
    }
    const std::uint64_t salt = add(el::Salt, 22, {80, 40});
    // The salt, followed by id, must turn into SaltWater within 5 seconds.
    run(5.0f, [&] { return by_id(salt) && by_id(salt)->element != el::Salt; });
    ASSERT_NE(by_id(salt), nullptr);
    EXPECT_EQ(by_id(salt)->element, el::SaltWater);
    EXPECT_EQ(count_of(el::Salt), 0u);
}

TEST_F(StepChemistry, FireBurnsSawdustAndCoolsToCarbonDioxide) {
    std::vector<std::uint64_t> sawdust;
    // Six sawdust grains 8 units apart in a row, with the fire 8 units beyond the left end.
    for (int i = 0; i < 6; ++i) sawdust.push_back(add(el::Sawdust, 22, {60.0f + 8.0f * i, 116}));
    add(el::Fire, 500, {52, 116});
    run(3.0f, [&] { return count_of(el::Sawdust) == 0; });
    EXPECT_EQ(count_of(el::Sawdust), 0u);
    run(15.0f, [&] { return count_of(el::Fire) == 0; });
    EXPECT_EQ(count_of(el::Fire), 0u);
    // Each burnt grain keeps its id and ends as CO2.
    for (std::uint64_t id : sawdust) {
        ASSERT_NE(by_id(id), nullptr);
        EXPECT_EQ(by_id(id)->element, el::CO2);
    }
}

TEST_F(StepChemistry, FireLeftAloneCoolsIntoCarbonDioxideBelow82) {
    // Zero gravity keeps the lone fire in place. Its last temperature as Fire is at least 82 and
    // its first as CO2 is below 82, and the time taken fits cooling at about 72 degrees a second:
    // (300 - 82) / 72 ≈ 3.03 s, within 0.25 s.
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
            // The two skipped slots of the bottom row, x = 76 and x = 84, leave room for the iron
            // at 80.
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
    // The fire starts 7 units to the right of the thermite.
    const std::uint64_t fire = add(el::Fire, 500, {87, 116});
    run(0.5f, [&] { return by_id(thermite)->element != el::Thermite; });
    EXPECT_EQ(by_id(thermite)->element, el::Iron);
    EXPECT_EQ(by_id(fire)->element, el::Stone);
}

TEST_F(StepChemistry, WaterOnMoltenIronTurnsToSteamAndTheIronSolidifies) {
    const std::uint64_t iron = add(el::Iron, 300, {80, 116});
    // The water starts 7 units above iron at 300, which is molten.
    const std::uint64_t water = add(el::Water, 22, {80, 109});
    run(0.5f, [&] { return by_id(water)->state == MatterState::Vapour; });
    EXPECT_EQ(by_id(water)->element, el::Water);
    EXPECT_EQ(by_id(water)->state, MatterState::Vapour);
    // By the time the water boils, the iron has cooled to about 152 (within 5) and is solid again.
    EXPECT_NEAR(by_id(iron)->temperature, 152.0f, 5.0f);
    EXPECT_EQ(by_id(iron)->state, MatterState::Solid);
}

TEST_F(StepChemistry, GunpowderTouchedByFireIsThrownAway) {
    settings().gravity_mode = kGravityZero;
    const std::uint64_t powder = add(el::Gunpowder, 22, {80, 60});
    // The fire sits 7 units to the left, so the powder is thrown to the right and the fire to the
    // left.
    const std::uint64_t fire = add(el::Fire, 500, {73, 60});
    run(0.5f, [&] { return by_id(powder)->element != el::Gunpowder; });
    const Particle* burst = by_id(powder);
    EXPECT_EQ(burst->element, el::Fire);
    EXPECT_GE(burst->temperature, 700.0f);  // 740 less a few substeps of cooling
    EXPECT_GT(burst->velocity.x, 150.0f);  // 170 added, away from the fire
    EXPECT_LT(by_id(fire)->velocity.x, 0.0f);
}

}  // namespace
}  // namespace graincove
