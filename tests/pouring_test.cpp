// Scenes poured with the brush, as a user makes them, stepped with the real
// solver: a brush held still pours without packing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "controls/brush.h"
#include "core/settings.h"
#include "elements/element.h"
#include "simulation/quality.h"
#include "step_behaviour.h"

namespace graincove {
namespace {

using testing::kDt;
using testing::StepBehaviour;

// The brush held still over one spot for 3 s, as a user pours: what it pours
// flows away (or, in zero gravity, stays as loose as it was placed) instead of
// being packed into a disc that bursts when the button is released.
TEST_F(StepBehaviour, ABrushHeldStillPoursWithoutPacking) {
    struct Case {
        const char* label;
        Element element;
        float temperature;
        std::uint32_t gravity;
    };
    const Case cases[] = {
        {"Water", el::Water, 22, kGravityNegative},        {"Water", el::Water, 22, kGravityZero},
        {"Water Vapor", el::Water, 120, kGravityNegative}, {"Water Vapor", el::Water, 120, kGravityZero},
        {"Sand", el::Sand, 22, kGravityNegative},          {"Sand", el::Sand, 22, kGravityZero},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.label) + (c.gravity == kGravityZero ? ", zero gravity" : ", gravity"));
        SetUp();
        sim = Simulation{};
        sim.world = {0.0f, 0.0f, 1280.0f, 624.0f};  // the 720p canvas
        settings().gravity_mode = c.gravity;
        BrushInput brush;
        brush.pointer = c.gravity == kGravityZero ? Vec2{640.0f, 312.0f} : Vec2{640.0f, 540.0f};
        brush.area = sim.world;
        brush.entry = {c.label, c.temperature, c.element, kNoTool};
        brush.left_down = true;  // default radius 26
        float packed = 0.0f;
        for (int k = 0; k < 180; ++k) {
            apply_brush(sim.particles, sim.bonds, brush);
            choose_quality_and_step(sim, sim.world, kDt);
            if (k % 10 == 9) packed = std::max(packed, worst_overlap());
        }
        run(5.0f / 60.0f);
        float fastest = 0.0f;
        for (const Particle& p : sim.particles) fastest = std::max(fastest, p.velocity.length());
        EXPECT_GT(sim.count(), 15u);
        EXPECT_LT(packed, 0.1f);
        // Falling 84 units from the brush to the floor gives about 125.
        EXPECT_LT(fastest, 150.0f);
        std::printf("%s: %zu particles, worst overlap while held %.3f, fastest 5 steps after release %.1f\n",
                    c.label, sim.count(), packed, fastest);
    }
}

}  // namespace
}  // namespace graincove
