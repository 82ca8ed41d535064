#include <gtest/gtest.h>

#include "core/grid.h"
#include "core/random.h"
#include "core/settings.h"
#include "physics/elements.h"
#include "simulation_loop/stages.h"

namespace graincove {
namespace {

class DensitySwap : public ::testing::Test {
protected:
    void SetUp() override {
        reset_process_state();
        reset_random();
        particles.clear();
        params = StepParams{};
        params.gravity_mode = kGravityNegative;
        params.pair = {Rect{0.0f, 0.0f, 320.0f, 240.0f}, 1.0f, false};
        params.radial_centre = params.pair.world.centre();
    }
    Particle make(Element e, Vec2 at, float temperature = 22.0f) {
        Particle p = create_particle(e, at.x, at.y, temperature);
        p.velocity = {static_cast<float>(particles.size()) + 1.0f, 0.0f};  // tells them apart
        return p;
    }
    // Runs passes (each a new grid generation, so a new chance) until
    // particle `a` has left `from`; returns the number of passes, or 0.
    int passes_until_moved(std::size_t a, Vec2 from, int limit = 60) {
        for (int k = 1; k <= limit; ++k) {
            density_swap_pass(particles, grid, params);
            if (!(particles[a].position == from)) return k;
        }
        return 0;
    }

    std::vector<Particle> particles;
    SpatialGrid grid;
    StepParams params;
};

TEST_F(DensitySwap, HeavierSinksThroughLighterAlongGravity) {
    struct Case {
        const char* name;
        std::uint32_t mode;
        Element upper;   // sits one diameter against gravity from `lower`
        Element lower;
        float lower_temperature;
        bool swaps;
    } cases[] = {
        {"sand through water", kGravityNegative, el::Sand, el::Water, 22, true},
        {"sand through water, gravity up", kGravityPositive, el::Sand, el::Water, 22, true},
        {"water over sand stays", kGravityNegative, el::Water, el::Sand, 22, false},
        {"same liquid", kGravityNegative, el::Water, el::Water, 22, false},
        {"brine over water: inside the margin", kGravityNegative, el::Brine, el::Water, 22, false},
        {"nothing falls under zero gravity", kGravityZero, el::Sand, el::Water, 22, false},
        {"vapour takes no part", kGravityNegative, el::Sand, el::Water, 150, false},
        {"solid iron takes no part", kGravityNegative, el::Iron, el::Water, 22, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        params.gravity_mode = c.mode;
        const float dir = c.mode == kGravityPositive ? -1.0f : 1.0f;
        const Vec2 upper_at{160.0f, 120.0f};
        const Vec2 lower_at{160.0f, 120.0f + dir * 8.0f};
        particles.push_back(make(c.upper, upper_at));
        particles.push_back(make(c.lower, lower_at, c.lower_temperature));
        particles.push_back(make(el::Oil, {40.0f, 40.0f}));  // a third mass, far away
        const Vec2 upper_velocity = particles[0].velocity;
        const Vec2 lower_velocity = particles[1].velocity;
        const int k = passes_until_moved(0, upper_at);
        if (!c.swaps) {
            EXPECT_EQ(k, 0);
            continue;
        }
        ASSERT_GT(k, 0);
        EXPECT_EQ(particles[0].position, lower_at);
        EXPECT_EQ(particles[1].position, upper_at);
        EXPECT_EQ(particles[0].velocity, lower_velocity);
        EXPECT_EQ(particles[1].velocity, upper_velocity);
    }
}

TEST_F(DensitySwap, ChanceComesFromTheHashOfBothIdentities) {
    particles.push_back(make(el::Sand, {160.0f, 120.0f}));
    particles.push_back(make(el::Water, {160.0f, 128.0f}));
    particles.push_back(make(el::Oil, {40.0f, 40.0f}));
    // Predict the first generation whose hash falls under 2200 of 10000.
    const std::uint64_t ida = particles[0].id;
    const std::uint64_t idb = particles[1].id;
    int predicted = 0;
    for (int k = 1; k <= 60 && predicted == 0; ++k) {
        const std::uint64_t generation = grid.generation() + static_cast<std::uint64_t>(k);
        const std::uint64_t h = splitmix64_finalise(generation + ((ida * 31u) ^ idb) * 0x9E3779B97F4A7C15ull);
        if (h % 10000u < 2200u) predicted = k;
    }
    ASSERT_GT(predicted, 0);
    EXPECT_EQ(passes_until_moved(0, {160.0f, 120.0f}), predicted);
}

TEST_F(DensitySwap, SoftSolidsSwapRarely) {
    // Ice ("Water" below 0) is a soft solid: a grain of Sand sinks through
    // it with the smaller chance. Count swaps over many generations.
    int hard = 0;
    int soft = 0;
    for (int trial = 0; trial < 400; ++trial) {
        for (int kind = 0; kind < 2; ++kind) {
            particles.clear();
            particles.push_back(make(el::Sand, {160.0f, 120.0f}));
            particles.push_back(make(el::Water, {160.0f, 128.0f}, kind == 0 ? 22.0f : -20.0f));
            density_swap_pass(particles, grid, params);
            const bool moved = !(particles[0].position == Vec2{160.0f, 120.0f});
            (kind == 0 ? hard : soft) += moved ? 1 : 0;
        }
    }
    EXPECT_NEAR(hard / 400.0, 0.22, 0.07);
    EXPECT_NEAR(soft / 400.0, 0.04, 0.03);
}

}  // namespace
}  // namespace graincove
