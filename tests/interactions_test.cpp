#include <gtest/gtest.h>

#include <span>
#include <vector>

#include "core/settings.h"
#include "physics/heat.h"
#include "simulation/simulation.h"
#include "solver/body.h"
#include "solver/grid.h"
#include "solver/interactions.h"
#include "solver_test_util.h"

namespace graincove {
namespace {

using testing::at_rest;

constexpr float kScale = 1.0f / 120.0f;

class InteractionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        reset_process_state();
        reset_random();
    }
    /// Two particles on a horizontal line, `factor` x `unit` apart.
    static std::vector<Particle> pair_at(Particle a, Particle b, float distance) {
        a.position = {500.0f, 500.0f};
        b.position = {500.0f + distance, 500.0f};
        return {a, b};
    }
    PairContext ctx = testing::open_world();
};

TEST_F(InteractionsTest, ColdFarPairsExchangeHeatOnly) {
    // Cold Sand (0 and 40 degrees) closing at 45 units/s: beyond 3 S nothing
    // at all; between the far limit 2.15 S and 3 S only heat moves (as
    // conduct moves it); at 2.1 S the full pair runs, which here adds only
    // the impact stress of the closing speed to the heat.
    struct Case {
        float sums;  // distance in radius sums
        bool heat;
        bool stress;
    };
    const Case cases[] = {{3.1f, false, false}, {2.5f, true, false}, {2.1f, true, true}};
    for (const Case& c : cases) {
        std::vector<Particle> ps = pair_at(at_rest(el::Sand, 0, 0, 0.0f), at_rest(el::Sand, 0, 0, 40.0f), 8.0f * c.sums);
        ps[0].velocity = {45.0f, 0.0f};
        const std::vector<Particle> before = ps;
        Particle expect_a = before[0];
        Particle expect_b = before[1];
        if (c.heat) conduct(expect_a, expect_b, kScale);
        interact_pair(ps, 0, 1, ctx, kScale, interaction_options(settings()));
        for (int k = 0; k < 2; ++k) {
            EXPECT_EQ(ps[k].position, before[k].position) << c.sums;
            EXPECT_EQ(ps[k].velocity, before[k].velocity) << c.sums;
        }
        EXPECT_FLOAT_EQ(ps[0].temperature, expect_a.temperature) << c.sums;
        EXPECT_FLOAT_EQ(ps[1].temperature, expect_b.temperature) << c.sums;
        EXPECT_EQ(ps[0].impact_stress > 0.0f, c.stress) << c.sums;
    }
}

TEST_F(InteractionsTest, LiquidCohesionPullsBetweenItsLimits) {
    // Water pairs at rest: at 1.42 C the cohesion has no pull (only the
    // liquid pressure pushes), at 1.8 C they are drawn together, at 2.21 C
    // nothing acts any more.
    struct Case {
        float contacts;
        int sign;  // of the relative normal speed afterwards
    };
    const Case cases[] = {{1.42f, +1}, {1.8f, -1}, {2.21f, 0}};
    const Particle water = at_rest(el::Water, 0, 0);
    const float c = contact_distance(water, water);
    for (const Case& k : cases) {
        std::vector<Particle> ps = pair_at(water, water, k.contacts * c);
        interact_pair(ps, 0, 1, ctx, kScale, interaction_options(settings()));
        const float vn = testing::normal_speed(ps[0], ps[1], ctx);
        if (k.sign == 0) {
            EXPECT_EQ(vn, 0.0f) << k.contacts;
        } else {
            EXPECT_EQ(vn > 0.0f ? 1 : -1, k.sign) << k.contacts << " vn " << vn;
        }
    }
    // Cohesion alone at 1.42 C: the push is the pressure term, less the
    // liquid viscosity's share of it (20 per second).
    std::vector<Particle> ps = pair_at(water, water, 1.42f * c);
    interact_pair(ps, 0, 1, ctx, kScale, interaction_options(settings()));
    const float pressure_only = kScale * 105.0f * (1.72f - 1.42f) / 1.72f * 2.0f * inverse_mass(water.mass);
    EXPECT_NEAR(testing::normal_speed(ps[0], ps[1], ctx), pressure_only * (1.0f - 20.0f * kScale), 1e-4f);
}

TEST_F(InteractionsTest, ExpiredParticlesTakePartInNothing) {
    for (const int expired : {0, 1}) {
        std::vector<Particle> ps = pair_at(at_rest(el::Water, 0, 0, 10.0f), at_rest(el::Water, 0, 0, 30.0f), 4.0f);
        ps[expired].expired = 1;
        const std::vector<Particle> before = ps;
        interact_pair(ps, 0, 1, ctx, kScale, interaction_options(settings()));
        for (int k = 0; k < 2; ++k) {
            EXPECT_EQ(ps[k].position, before[k].position);
            EXPECT_EQ(ps[k].velocity, before[k].velocity);
            EXPECT_EQ(ps[k].temperature, before[k].temperature);
            EXPECT_EQ(ps[k].impact_stress, 0.0f);
        }
    }
}

TEST_F(InteractionsTest, HotSolidsPushApartWithinThePressureReach) {
    // Stone and Sand (different elements: no cohesion) at 1.3 C, both Solid.
    struct Case {
        float temperature;
        float contacts;
        bool pushed;
    };
    const Case cases[] = {{100.0f, 1.3f, true}, {51.0f, 1.05f, true}, {50.0f, 1.05f, false},
                          {100.0f, 1.62f, false}};  // reach at 100: 1.06 x 1.5 = 1.59 C
    for (const Case& k : cases) {
        const Particle stone = at_rest(el::Stone, 0, 0, k.temperature);
        const Particle sand = at_rest(el::Sand, 0, 0, k.temperature);
        ASSERT_EQ(stone.state, MatterState::Solid);
        std::vector<Particle> ps = pair_at(stone, sand, k.contacts * contact_distance(stone, sand));
        interact_pair(ps, 0, 1, ctx, kScale, interaction_options(settings()));
        const float vn = testing::normal_speed(ps[0], ps[1], ctx);
        if (k.pushed) {
            EXPECT_GT(vn, 0.0f) << k.temperature << " at " << k.contacts;
        } else {
            EXPECT_EQ(vn, 0.0f) << k.temperature << " at " << k.contacts;
        }
        EXPECT_EQ(ps[0].position.x, 500.0f);  // solids move by velocity only here
    }
}

TEST_F(InteractionsTest, FluidsRepelInTheNearField) {
    // Water against Oil inside the near-field reach: pushed apart and out of
    // the overlap; farther out than the reaches nothing pushes.
    const Particle water = at_rest(el::Water, 0, 0);
    const Particle oil = at_rest(el::Oil, 0, 0);
    const float c = contact_distance(water, oil);
    std::vector<Particle> ps = pair_at(water, oil, 0.9f * c);
    interact_pair(ps, 0, 1, ctx, kScale, interaction_options(settings()));
    EXPECT_NEAR(testing::distance(ps[0], ps[1], ctx), c, 1e-4f);
    EXPECT_GT(testing::normal_speed(ps[0], ps[1], ctx), 0.0f);

    ps = pair_at(water, oil, 1.9f * c);
    interact_pair(ps, 0, 1, ctx, kScale, interaction_options(settings()));
    EXPECT_EQ(testing::normal_speed(ps[0], ps[1], ctx), 0.0f);
}

TEST_F(InteractionsTest, SolidBondSettingScalesSolidCohesion) {
    // Two Solid Iron at 1.3 C: the velocity pull is proportional to the
    // strength B, which follows the "Solid Bonds: " multiplier.
    const Particle iron = at_rest(el::Iron, 0, 0);
    const float c = contact_distance(iron, iron);
    auto pull = [&](std::uint32_t setting) {
        settings().solid_bonds = setting;
        std::vector<Particle> ps = pair_at(iron, iron, 1.3f * c);
        interact_pair(ps, 0, 1, ctx, kScale, interaction_options(settings()));
        return -testing::normal_speed(ps[0], ps[1], ctx);
    };
    const float medium = pull(2);
    EXPECT_GT(medium, 0.0f);
    EXPECT_NEAR(pull(0) / medium, 0.2f / 0.75f, 1e-4f);
    EXPECT_NEAR(pull(4) / medium, 1.45f / 0.75f, 1e-4f);
    EXPECT_NEAR(pull(99) / medium, 1.0f, 1e-6f);

    const float multipliers[][2] = {{0, 0.2f}, {1, 0.4f}, {2, 0.75f}, {3, 1.1f}, {4, 1.45f}, {5, 0.75f}};
    for (const auto& m : multipliers) EXPECT_FLOAT_EQ(bond_setting_multiplier(static_cast<std::uint32_t>(m[0])), m[1]);
}

TEST_F(InteractionsTest, ThermalExpansion) {
    const float cases[][2] = {{22, 1}, {50, 1}, {150, 2}, {700, 5}};
    for (const auto& c : cases) {
        EXPECT_FLOAT_EQ(thermal_expansion(at_rest(el::Stone, 0, 0, c[0])), c[1]) << c[0];
    }
    Particle photon = at_rest(el::Photon, 0, 0, 700);
    EXPECT_FLOAT_EQ(thermal_expansion(photon), 1.0f);
}

TEST_F(InteractionsTest, PassRunsTheEffectiveIterations) {
    for (const std::uint64_t iterations : {0u, 1u, 3u}) {
        std::vector<Particle> ps = pair_at(at_rest(el::Oil, 0, 0), at_rest(el::Oil, 0, 0), 4.0f);
        const std::uint64_t generation_before = 0;
        SpatialGrid grid;
        interaction_pass(ps, grid, ctx, 1.0f / 60.0f, iterations, interaction_options(settings()));
        EXPECT_EQ(grid.generation(), generation_before + iterations);
        if (iterations == 0) {
            EXPECT_EQ(ps[1].position.x, 504.0f);
        } else {
            EXPECT_GE(testing::distance(ps[0], ps[1], ctx), contact_distance(ps[0], ps[1]) - 1e-4f);
        }
    }
}

}  // namespace
}  // namespace graincove

namespace graincove {
namespace {

// Perfect elasticity makes cold solids bounce, but not liquids or gases: a
// bounce inside their soft repulsion would feed them energy for ever. Liquid
// pairs also lose relative speed to viscosity; gases do not.
TEST_F(InteractionsTest, OnlyColdSolidsCollideElastically) {
    struct Case {
        Element e;
        float temperature;
        bool elastic_differs;
    };
    const Case cases[] = {
        {el::Sand, 22.0f, true},     // cold solids bounce under elasticity
        {el::Sand, 80.0f, false},    // hot solids push apart softly instead
        {el::Water, 22.0f, false},   // liquids never bounce
        {el::CO2, 22.0f, false},     // nor gases
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(element_name(k.e));
        const Particle p = at_rest(k.e, 0, 0, k.temperature);
        const float c = contact_distance(p, p);
        std::vector<Particle> results[2];
        for (int elastic = 0; elastic < 2; ++elastic) {
            std::vector<Particle> ps = pair_at(p, p, 0.9f * c);
            ps[0].velocity = {30.0f, 0.0f};
            ps[1].velocity = {-30.0f, 0.0f};
            PairContext c2 = ctx;
            c2.restitution = elastic ? 1.0f : 0.0f;
            interact_pair(ps, 0, 1, c2, kScale, interaction_options(settings()));
            results[elastic] = ps;
        }
        const bool differs = results[0][0].velocity != results[1][0].velocity;
        EXPECT_EQ(differs, k.elastic_differs);
    }
}

TEST_F(InteractionsTest, LiquidsAreViscousGasesAreNot) {
    // Two particles separating at 40 units/s, beyond every other force's
    // reach but inside the pressure reach: only viscosity can slow them.
    for (const auto& [e, damped] : {std::pair{el::Water, true}, std::pair{el::CO2, false}}) {
        SCOPED_TRACE(element_name(e));
        const Particle p = at_rest(e, 0, 0, 22.0f);
        const float c = contact_distance(p, p);
        std::vector<Particle> ps = pair_at(p, p, 1.42f * c);
        std::vector<Particle> still = ps;
        ps[0].velocity = {-20.0f, 0.0f};
        ps[1].velocity = {20.0f, 0.0f};
        interact_pair(ps, 0, 1, ctx, kScale, interaction_options(settings()));
        interact_pair(still, 0, 1, ctx, kScale, interaction_options(settings()));
        // What the other forces gave the pair at rest, removed:
        const float pushed = testing::normal_speed(ps[0], ps[1], ctx) - testing::normal_speed(still[0], still[1], ctx);
        if (damped) {
            EXPECT_NEAR(pushed, 40.0f * (1.0f - 20.0f * kScale), 0.05f);
        } else {
            EXPECT_NEAR(pushed, 40.0f, 1e-3f);
        }
    }
}

TEST_F(InteractionsTest, LightPairsArePushedNoHarderThanTwoWaterParticles) {
    // Two CO2 particles at rest inside their near-field and pressure reaches,
    // made lighter and lighter: the relative speed the pushes give grows with
    // the pair's inverse mass W up to W = 40 (two water particles) and no
    // further, so the explicit step can follow it; momentum is kept.
    struct Case {
        float mass;        // of each particle
        float relative;    // speed gained, in units of what W = 40 gains
    };
    const Case cases[] = {{0.1f, 0.5f}, {0.05f, 1.0f}, {0.02f, 1.0f}, {0.01f, 1.0f}};
    const Particle gas = at_rest(el::CO2, 0, 0, 22.0f);
    const float c = contact_distance(gas, gas);
    auto gained = [&](float mass) {
        Particle p = gas;
        p.mass = mass;
        std::vector<Particle> ps = pair_at(p, p, 1.1f * c);
        interact_pair(ps, 0, 1, ctx, kScale, interaction_options(settings()));
        EXPECT_NEAR(ps[0].velocity.x * ps[0].mass + ps[1].velocity.x * ps[1].mass, 0.0f, 1e-6f) << mass;
        return testing::normal_speed(ps[0], ps[1], ctx);
    };
    // The same pair as the substep's pass over bodies sees it.
    auto gained_by_bodies = [&](float mass) {
        Particle p = gas;
        p.mass = mass;
        std::vector<Particle> ps = pair_at(p, p, 1.1f * c);
        std::vector<Body> bodies;
        load_bodies(ps, bodies);
        SpatialGrid grid;
        interaction_pass(std::span<Body>(bodies), std::span<Particle>(ps), grid, ctx, kScale, 1,
                         interaction_options(settings()));
        store_bodies(bodies, ps);
        return testing::normal_speed(ps[0], ps[1], ctx);
    };
    const float reference = gained(0.05f);
    ASSERT_GT(reference, 0.0f);
    for (const Case& k : cases) {
        EXPECT_NEAR(gained(k.mass) / reference, k.relative, 1e-4f) << k.mass;
        EXPECT_NEAR(gained_by_bodies(k.mass) / reference, k.relative, 1e-4f) << k.mass << " (bodies)";
    }

    // A light particle against a heavy one: momentum kept as well.
    Particle heavy = gas;
    heavy.mass = 0.3f;
    std::vector<Particle> ps = pair_at(gas, heavy, 1.1f * c);
    interact_pair(ps, 0, 1, ctx, kScale, interaction_options(settings()));
    EXPECT_GT(testing::normal_speed(ps[0], ps[1], ctx), 0.0f);
    EXPECT_NEAR(ps[0].velocity.x * ps[0].mass + ps[1].velocity.x * ps[1].mass, 0.0f, 1e-6f);
}

}  // namespace
}  // namespace graincove
