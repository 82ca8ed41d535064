// Whole-step behaviour with the real solver: piles come to rest, liquids
// spread, water freezes, and a step is deterministic.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "core/create.h"
#include "core/random.h"
#include "core/settings.h"
#include "elements/element.h"
#include "physics/gravity.h"
#include "simulation/quality.h"
#include "simulation/simulation.h"
#include "simulation/step.h"
#include "solver/contact.h"
#include "step_behaviour.h"

namespace graincove {
namespace {

using testing::kDt;
using testing::StepBehaviour;

// Sand poured onto one spot, with elastic and with inelastic contacts: it
// comes to rest as a heap, not compressed and not heating itself.
TEST_F(StepBehaviour, PouredSandComesToRestAsAPile) {
    for (const bool elastic : {true, false}) {
        SCOPED_TRACE(elastic ? "perfect elasticity on" : "perfect elasticity off");
        SetUp();
        sim = Simulation{};
        settings().perfect_elasticity = elastic;
        sim.world = {0.0f, 0.0f, 1000.0f, 360.0f};
        int steps = 0;
        while (sim.count() < 2000) {  // a row of 20 grains every 4 steps
            if (steps % 4 == 0) {
                for (int k = 0; k < 20; ++k) add(el::Sand, {405.0f + static_cast<float>(k) * 10.0f, 10.0f});
            }
            choose_quality_and_step(sim, sim.world, kDt);
            ++steps;
        }
        run(8.0f);  // the last avalanches of an inelastic heap take a few seconds
        // By identity: the step may reorder the array.
        std::unordered_map<std::uint64_t, Vec2> before;
        for (const Particle& p : sim.particles) before[p.id] = p.position;
        run(1.0f);
        double moved = 0.0;
        float hottest = -300.0f;
        float centre_top = sim.world.h;  // highest grain over the middle fifth
        float edge_top = sim.world.h;    // highest grain over the outer tenths
        for (std::size_t i = 0; i < sim.count(); ++i) {
            const Particle& p = sim.particles[i];
            moved += (p.position - before.at(p.id)).length();
            hottest = std::max(hottest, p.temperature);
            if (std::fabs(p.position.x - 500.0f) < 100.0f) centre_top = std::min(centre_top, p.position.y);
            if (p.position.x < 100.0f || p.position.x > 900.0f) edge_top = std::min(edge_top, p.position.y);
        }
        moved /= static_cast<double>(sim.count());
        const float overlap = worst_overlap();
        ASSERT_EQ(sim.count(), 2000u);
        EXPECT_TRUE(all_inside());
        EXPECT_LT(moved, 3.0);          // units per grain over the last second
        EXPECT_LT(mean_speed(), 3.0);   // no speed stored against the floor
        EXPECT_LT(overlap, 0.12f);
        EXPECT_LT(hottest, 40.0f);      // compression does not heat a resting pile
        EXPECT_LT(centre_top + 100.0f, edge_top);  // a heap: much higher in the middle
        std::printf("sand pile: moved %.2f units in the last second, worst overlap %.3f, mean speed %.2f, "
                    "heights %.1f / %.1f, hottest %.1f\n", moved, overlap, mean_speed(), sim.world.h - centre_top,
                    sim.world.h - edge_top, hottest);
    }
}

TEST_F(StepBehaviour, WaterSpreadsOverTheFloor) {
    sim.world = {0.0f, 0.0f, 640.0f, 360.0f};
    for (int i = 0; i < 400; ++i) {
        add(el::Water, {300.0f + static_cast<float>(i % 5) * 9.0f, 340.0f - static_cast<float>(i / 5) * 9.0f});
    }
    run(6.0f);
    EXPECT_LT(mean_speed(), 15.0);  // settling, not boiling
    float left = sim.world.w;
    float right = 0.0f;
    std::vector<float> heights;
    for (const Particle& p : sim.particles) {
        left = std::min(left, p.position.x);
        right = std::max(right, p.position.x);
        heights.push_back(sim.world.h - p.position.y);
        EXPECT_EQ(p.state, MatterState::Molten);
    }
    std::sort(heights.begin(), heights.end());
    const float median = heights[heights.size() / 2];
    EXPECT_TRUE(all_inside());
    EXPECT_GT(right - left, 0.9f * sim.world.w);
    EXPECT_LT(median, 60.0f);  // the 720-unit column lies a few rows deep
    std::printf("water: %.1f wide, median height %.1f\n", right - left, median);
}

// A layer of sand laid on a pool of water ends under it: the heavier grains
// trade places with the water below them.
TEST_F(StepBehaviour, SandSinksThroughWater) {
    sim.world = {0.0f, 0.0f, 240.0f, 240.0f};
    for (int i = 0; i < 600; ++i) {  // water in the lower rows, sand in the two rows above
        const Element e = i < 480 ? el::Water : el::Sand;
        add(e, {6.0f + static_cast<float>(i % 30) * 7.6f, 234.0f - static_cast<float>(i / 30) * 7.6f});
    }
    const auto mean_height = [&](Element e) {
        double sum = 0.0;
        int count = 0;
        for (const Particle& p : sim.particles) {
            if (p.element != e) continue;
            sum += sim.world.h - p.position.y;
            ++count;
        }
        return sum / count;
    };
    const double sand_before = mean_height(el::Sand);
    const double water_before = mean_height(el::Water);
    run(3.0f);
    const double sand = mean_height(el::Sand);
    const double water = mean_height(el::Water);
    EXPECT_TRUE(all_inside());
    EXPECT_GT(sand_before, water_before + 60.0);
    EXPECT_LT(sand + 20.0, water);  // most grains lie under the water
    std::printf("sand through water: sand mean height %.1f (from %.1f), water %.1f\n", sand, sand_before, water);
}

TEST_F(StepBehaviour, WaterFreezesUnderDeepCold) {
    sim.world = {0.0f, 0.0f, 320.0f, 240.0f};
    settings().ambient_temperature = -270.0f;
    add(el::Water, {160.0f, 236.0f});
    int steps = 0;
    while (sim.particles[0].state != MatterState::Solid && steps < 1200) {
        choose_quality_and_step(sim, sim.world, kDt);
        ++steps;
    }
    EXPECT_EQ(sim.particles[0].state, MatterState::Solid);
    EXPECT_LT(sim.particles[0].temperature, 0.0f);
    // 22 degrees at 0.012 x ~280 degrees per second: about 6.6 s.
    EXPECT_NEAR(steps * kDt, 6.6, 0.7);
}

std::uint64_t state_hash(const Simulation& sim) {
    std::uint64_t h = 1469598103934665603ull;
    auto mix = [&h](const void* data, std::size_t size) {
        const auto* bytes = static_cast<const unsigned char*>(data);
        for (std::size_t k = 0; k < size; ++k) h = (h ^ bytes[k]) * 1099511628211ull;
    };
    for (const Particle& p : sim.particles) {
        mix(&p.id, sizeof p.id);
        mix(&p.position, sizeof p.position);
        mix(&p.velocity, sizeof p.velocity);
        mix(&p.temperature, sizeof p.temperature);
        mix(&p.element, sizeof p.element);
        mix(&p.state, sizeof p.state);
        mix(&p.pressure, sizeof p.pressure);
        mix(&p.gravity_scale, sizeof p.gravity_scale);
        for (const Bond& b : sim.bonds.of(p)) {
            mix(&b.partner_id, sizeof b.partner_id);
            mix(&b.rest_length, sizeof b.rest_length);
        }
    }
    return h;
}

TEST_F(StepBehaviour, AStepIsDeterministic) {
    auto run_scene = [this]() {
        SetUp();
        sim = Simulation{};
        sim.world = {0.0f, 0.0f, 480.0f, 320.0f};
        settings().particle_gravity = 2;
        const Element pattern[] = {el::Sand, el::Water, el::Iron, el::Uranium, el::Salt, el::Oil};
        for (int i = 0; i < 900; ++i) {
            add(pattern[i % 6], {40.0f + static_cast<float>(i % 40) * 10.0f, 40.0f + static_cast<float>(i / 40) * 10.0f});
        }
        run(1.0f);
        return std::pair{state_hash(sim), sim.count()};
    };
    const auto first = run_scene();
    const auto second = run_scene();
    EXPECT_EQ(first.first, second.first);
    EXPECT_EQ(first.second, second.second);
}

}  // namespace
}  // namespace graincove
