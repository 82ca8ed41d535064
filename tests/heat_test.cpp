/*
 * Checks the particle heat rules one at a time: conduction between two particles, ambient exchange
 * and freezing, the run-up past boiling, per-element self-heating, cooling and limits, the
 * stardust reaction timer, thermal agitation, and the loss of bonds when a solid melts. Each test
 * builds particles through the fixture's make. It then calls conduct, update_temperature, or the
 * separate steps limit_temperature, cool_flames and finish_temperature, and compares the result
 * with values worked out by hand. SetUp resets the process state and the random generator before
 * every test so those values repeat.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/create.h"
#include "core/random.h"
#include "core/settings.h"
#include "elements/element.h"
#include "physics/heat.h"

namespace graincove {
namespace {

// One substep at 60 per second, so a rate of r degrees per second moves a particle r/60 degrees
// per call.
constexpr float kDt = 1.0f / 60.0f;

class Heat : public ::testing::Test {
protected:
    // Bond table passed to update_temperature in the bond test; gtest builds a fresh fixture, and
    // so an empty table, for every test.
    BondTable bonds;
    void SetUp() override {
        reset_process_state();
        reset_random();
    }
    // Zeroes the velocity so that, in the agitation test, any velocity seen afterwards is the kick
    // alone.
    static Particle make(Element e, float temperature) {
        Particle p = create_particle(e, 100.0f, 100.0f, temperature);
        p.velocity = {};
        return p;
    }
};

TEST_F(Heat, ConductionIsSymmetricAndScaledByConductivities) {
    Particle water = make(el::Water, 0.0f);  // conductivity 0.7
    Particle iron = make(el::Iron, 100.0f);  // conductivity 1.35
    // A contact weight of 0.01 moves heat from iron to water; whatever water gains iron loses, so
    // the sum stays at 100.
    conduct(water, iron, 0.01f);
    EXPECT_NEAR(water.temperature, 0.056375f, 1e-6f);
    EXPECT_NEAR(iron.temperature, 100.0f - 0.056375f, 1e-5f);
    EXPECT_FLOAT_EQ(water.temperature + iron.temperature, 100.0f);

    conduct(iron, water, 0.0f);  // no contact weight, no exchange
    EXPECT_NEAR(water.temperature, 0.056375f, 1e-6f);
}

TEST_F(Heat, ConductionNeverHeatsPastTheCap) {
    // Stardust just under its 200-degree cap beside 760-degree Iron: the
    // exchange would lift it past the cap until the next temperature update.
    Particle stardust = make(el::Stardust, 199.99f);
    Particle iron = make(el::Iron, 760.0f);
    // A weight of 1/60 across a 560-degree gap would lift the stardust well past 200; conduct
    // itself is expected to clamp it at the cap while iron still cools.
    conduct(stardust, iron, 1.0f / 60.0f);
    EXPECT_EQ(stardust.temperature, 200.0f);
    EXPECT_LT(iron.temperature, 760.0f);
}

TEST_F(Heat, AmbientExchangeCoolsWaterUntilItFreezes) {
    Particle p = make(el::Water, 22.0f);
    // With ambient equal to the particle's temperature there is nothing to exchange; liquid water
    // reports MatterState::Molten.
    update_temperature(p, kDt, 22.0f);
    EXPECT_FLOAT_EQ(p.temperature, 22.0f);
    EXPECT_EQ(p.state, MatterState::Molten);

    update_temperature(p, kDt, -270.0f);
    // The exchange is 0.012 per second per degree of difference: 292 degrees apart over 1/60 s
    // gives a drop of about 0.058.
    EXPECT_NEAR(p.temperature, 22.0f - 0.012f * 292.0f * kDt, 1e-5f);

    int substeps = 1;
    // The 100000 cap keeps a stalled freeze from looping forever; while still liquid, the water
    // must not go below 0.
    while (p.state != MatterState::Solid && substeps < 100000) {
        update_temperature(p, kDt, -270.0f);
        ++substeps;
        if (p.state != MatterState::Solid) {
            EXPECT_GE(p.temperature, 0.0f);
        }
    }
    EXPECT_EQ(p.state, MatterState::Solid);
    EXPECT_LT(p.temperature, 0.0f);
    // 22 degrees over 0.012 x ~280 per second take about 6.6 s (~400 substeps).
    EXPECT_NEAR(substeps, 400, 40);
}

TEST_F(Heat, BoilingRunUpReachesJustPastBoiling) {
    struct Case {
        Element element;
        float start;          // just past the hot threshold
        float rate;           // (B - H) / 0.45 degrees per second
        float final_temperature;
        MatterState final_state;
        std::uint8_t final_flag;  // only a Molten particle past boiling clears it
    } cases[] = {
        {el::Water, 90.0f, 40.0f, 100.5f, MatterState::Vapour, 1},
        {el::Iron, 396.0f, 0.18f * 275.0f / 0.45f, 445.5f, MatterState::Molten, 0},
    };
    // For water, the rate 40 means B - H is 18; from 90 at 40 per second it reaches 100.5 in about
    // 0.26 s, some 16 substeps, and turns to vapour.
    for (const Case& c : cases) {
        SCOPED_TRACE(element_name(c.element));
        Particle p = make(c.element, c.start);
        // Ambient equal to the temperature: the first substep shows the pure run-up.
        update_temperature(p, kDt, c.start);
        // flag_a must be raised by the very first substep taken above the hot threshold.
        EXPECT_EQ(p.flag_a, 1);
        EXPECT_NEAR(p.temperature, c.start + c.rate * kDt, 1e-3f);
        // Stops once the target is reached within 1e-3; 2000 substeps bound the loop if the run-up
        // stalls.
        for (int i = 0; i < 2000 && p.temperature < c.final_temperature - 1e-3f; ++i) {
            update_temperature(p, kDt, c.start);
        }
        EXPECT_FLOAT_EQ(p.temperature, c.final_temperature);
        EXPECT_EQ(p.state, c.final_state);
        EXPECT_EQ(p.flag_a, c.final_flag);
    }
}

TEST_F(Heat, BelowTheHotThresholdNoRunUp) {
    // 80 degrees is below water's hot threshold, so with ambient equal neither flag_a nor the
    // temperature changes.
    Particle p = make(el::Water, 80.0f);
    update_temperature(p, kDt, 80.0f);
    EXPECT_EQ(p.flag_a, 0);
    EXPECT_FLOAT_EQ(p.temperature, 80.0f);
}

TEST_F(Heat, SelfEffectsAndLimits) {
    struct Case {
        const char* name;
        Element element;
        float start;
        bool reacted;
        float want;
    } cases[] = {
        {"fire cools 72/s", el::Fire, 500.0f, false, 500.0f - 72.0f * kDt},
        {"plasma cools 48/s", el::Plasma, 600.0f, false, 600.0f - 48.0f * kDt},
        {"uranium heats", el::Uranium, 22.0f, false, 22.0f + 0.45f * kDt},
        {"plutonium heats", el::Plutonium, 22.0f, false, 22.0f + 0.45f * kDt},
        {"refrigerant cools", el::Refrigerant, 22.0f, false, 22.0f - 10.0f * kDt},
        {"reacted uranium does not heat", el::Uranium, 22.0f, true, 22.0f},
        {"reacted refrigerant does not cool", el::Refrigerant, 22.0f, true, 22.0f},
        {"cap 760", el::Iron, 900.0f, false, 760.0f},
        {"stardust cap 200", el::Stardust, 200.0f, false, 200.0f},
        {"floor", el::Oxygen, -400.0f, false, -273.15f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Particle p = make(c.element, 22.0f);
        p.temperature = c.start;
        // Ambient at the element's temperature so that only the rule under test acts.
        const float ambient = c.start;
        // Taken before the steps run, since finish_temperature is given the state from before this
        // update.
        const bool was_solid = p.state == MatterState::Solid;
        // The steps run in this order (limit, flame cooling, finish), with reacted set per case;
        // the reacted rows expect uranium's heating and refrigerant's cooling to be skipped.
        limit_temperature(p);
        cool_flames(p, kDt);
        finish_temperature(p, kDt, ambient, c.reacted, was_solid, nullptr);
        // Fire at 500 ends at 500 - 72/60 = 498.8; iron at 900 is pulled down to 760 and oxygen at
        // -400 up to -273.15.
        EXPECT_NEAR(p.temperature, c.want, 2e-3f);
    }
}

TEST_F(Heat, StardustTimerRaisesFlagWhenHot) {
    Particle p = make(el::Stardust, 190.0f);
    // A timer about to run out at 190 degrees: one substep should raise flag_b and restart the
    // timer somewhere in [1, 2).
    p.reaction_timer = 0.01f;
    update_temperature(p, kDt, 190.0f);
    EXPECT_EQ(p.flag_b, 1);
    EXPECT_GE(p.reaction_timer, 1.0f);
    EXPECT_LT(p.reaction_timer, 2.0f);

    Particle cold = make(el::Stardust, 100.0f);
    update_temperature(cold, kDt, 100.0f);
    EXPECT_EQ(cold.flag_b, 0);
    EXPECT_EQ(cold.reaction_timer, 0.0f);

    Particle reacted = make(el::Stardust, 190.0f);
    // Calling finish_temperature directly with reacted set shows that a reacted particle does not
    // raise flag_b.
    finish_temperature(reacted, kDt, 190.0f, true, false, nullptr);
    EXPECT_EQ(reacted.flag_b, 0);
}

TEST_F(Heat, AgitationOnlyAboveOnsetAndNeverOnVapourOrStardust) {
    struct Case {
        const char* name;
        Element element;
        float temperature;
        float dt;
        bool agitated;
    } cases[] = {
        {"iron well above onset", el::Iron, 300.0f, kDt, true},
        {"water at room temperature", el::Water, 22.0f, kDt, true},
        {"water below onset", el::Water, 11.0f, kDt, false},
        {"vapour", el::Water, 150.0f, kDt, false},
        {"stardust", el::Stardust, 150.0f, kDt, false},
        {"solid iron", el::Iron, 100.0f, kDt, false},
        {"zero dt", el::Iron, 300.0f, 0.0f, false},
        {"negative dt", el::Iron, 300.0f, -kDt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Particle p = make(c.element, c.temperature);
        // Kept so the non-agitated cases can show that no random draw was taken.
        const std::uint32_t seed = p.seed;
        update_temperature(p, c.dt, c.temperature);
        if (!c.agitated) {
            EXPECT_EQ(p.velocity, Vec2{});
            EXPECT_EQ(p.seed, seed);
            continue;
        }
        // Two LCG steps from the particle's own seed drive the kick.
        std::uint32_t s = seed * 1664525u + 1013904223u;
        // The top 24 bits of the LCG state, scaled to [-1, 1).
        const float r1 = 2.0f * static_cast<float>(s >> 8) / 16777216.0f - 1.0f;
        s = s * 1664525u + 1013904223u;
        const float r2 = 2.0f * static_cast<float>(s >> 8) / 16777216.0f - 1.0f;
        EXPECT_EQ(p.seed, s);
        const ElementProperties& props = properties(c.element);
        // x places the temperature between melting (0) and boiling (1); the kick starts at x =
        // 0.12 and grows with y squared, so at x = 1 it is 1400 * dt, about 23.3 per substep,
        // times r.
        const float x = (c.temperature - props.melting_point) / (props.boiling_point - props.melting_point);
        const float y = (x - 0.12f) / 0.88f;
        EXPECT_NEAR(p.velocity.x, c.dt * 1400.0f * y * y * r1, 1e-4f);
        EXPECT_NEAR(p.velocity.y, c.dt * 1400.0f * y * y * r2, 1e-4f);
        EXPECT_GT(p.velocity.length(), 0.0f);
    }
}

TEST_F(Heat, LeavingSolidDropsEveryBond) {
    Particle p = make(el::Iron, 22.0f);
    bonds.writable(p)[0] = {42, 9.0f};
    bonds.writable(p)[5] = {43, 9.5f};
    p.temperature = 171.0f;  // heated past melting by a neighbour since the last update
    // Passing the table lets update_temperature see the change from solid to molten and clear
    // every slot, not only the two filled ones.
    update_temperature(p, kDt, 22.0f, &bonds);
    EXPECT_EQ(p.state, MatterState::Molten);
    EXPECT_FALSE(bonds.has_bond(p));

    Particle cold = make(el::Iron, 22.0f);
    bonds.writable(cold)[0] = {42, 9.0f};
    // Still solid at 22 degrees, so its bond stays.
    update_temperature(cold, kDt, 22.0f, &bonds);
    EXPECT_TRUE(bonds.has_bond(cold));
}

}  // namespace
}  // namespace graincove
