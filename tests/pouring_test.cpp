// Scenes poured with the brush, as a user makes them, stepped with the real
// solver: a brush held still pours without packing, a closed box left alone
// comes to rest, and a gas keeps a steady jitter.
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

// Strokes of the brush across a 640 x 360 box, as a user pours.
class ClosedBox : public StepBehaviour {
protected:
    void SetUp() override {
        StepBehaviour::SetUp();
        sim.world = {0.0f, 0.0f, 640.0f, 360.0f};
    }
    void stroke(const char* label, Element e, float y, float x0, float x1, float radius = 26.0f) {
        BrushInput brush;
        brush.area = sim.world;
        brush.entry = {label, 22.0f, e, kNoTool};
        brush.radius = radius;
        brush.left_down = true;
        for (float x = x0; x <= x1; x += 8.0f) {
            brush.pointer = {x, y};
            apply_brush(sim.particles, sim.bonds, brush);
            choose_quality_and_step(sim, sim.world, kDt);
        }
    }
    double kinetic_energy() const {
        double e = 0.0;
        for (const Particle& p : sim.particles) e += 0.5 * p.mass * p.velocity.length_squared();
        return e;
    }
    // Largest kinetic energy per particle over `seconds` of steps.
    double liveliest(float seconds) {
        double most = 0.0;
        for (int k = 0; k < static_cast<int>(std::lround(seconds / kDt)); ++k) {
            choose_quality_and_step(sim, sim.world, kDt);
            most = std::max(most, kinetic_energy() / static_cast<double>(sim.count()));
        }
        return most;
    }
};

// Left alone, a closed box with the default settings (walls, perfect
// elasticity, gravity) loses the energy of the pour: 12 s after it the
// kinetic energy per particle stays below 0.5 (a water particle at 4.5
// units/s, a sand grain at 1.1 units/s).
TEST_F(ClosedBox, WaterPouredOnLooseSoilComesToRest) {
    for (int row = 0; row < 3; ++row) stroke("Soil", el::Dirt, 330.0f - 30.0f * row, 160, 480);
    run(2.0f);
    for (int row = 0; row < 2; ++row) stroke("Water", el::Water, 100.0f + 30.0f * row, 200, 440);
    run(12.0f);
    const double most = liveliest(3.0f);
    EXPECT_LT(most, 0.5);
    std::printf("water on soil: %zu particles, kinetic energy per particle at most %.3f\n", sim.count(), most);
}

TEST_F(ClosedBox, ASandPileComesToRest) {
    // A bed first: a lone grain on the floor bounces for ever under perfect
    // elasticity, as a perfectly elastic ball would.
    for (int row = 0; row < 2; ++row) stroke("Sand", el::Sand, 345.0f - 20.0f * row, 10, 630);
    BrushInput brush;
    brush.area = sim.world;
    brush.entry = {"Sand", 22.0f, el::Sand, kNoTool};
    brush.pointer = {320.0f, 250.0f};
    brush.left_down = true;
    for (int k = 0; k < 150; ++k) {
        apply_brush(sim.particles, sim.bonds, brush);
        run(2.0f * kDt);
    }
    run(12.0f);
    const double most = liveliest(3.0f);
    EXPECT_LT(most, 0.5);
    std::printf("sand pile: %zu particles, kinetic energy per particle at most %.3f\n", sim.count(), most);
}

TEST_F(ClosedBox, AnIronBlockInWaterComesToRest) {
    for (int row = 0; row < 4; ++row) stroke("Water", el::Water, 330.0f - 30.0f * row, 40, 600);
    run(1.0f);
    BrushInput brush;
    brush.area = sim.world;
    brush.entry = {"Iron", 22.0f, el::Iron, kNoTool};
    brush.pointer = {320.0f, 200.0f};
    brush.radius = 30.0f;
    brush.left_down = true;
    apply_brush(sim.particles, sim.bonds, brush);
    run(12.0f);
    const double most = liveliest(3.0f);
    EXPECT_LT(most, 0.5);
    std::printf("iron in water: %zu particles, kinetic energy per particle at most %.3f\n", sim.count(), most);
}

// A gas never rests: at room temperature it is far above its boiling point
// and thermal agitation kicks every particle at up to 1400 units/s^2. What
// must not happen is that its soft pushes, too strong for particles this
// light, outrun the step and drive it ever faster and hotter: it keeps a
// steady jitter (kinetic energy per particle about 25, 70 units/s for a
// particle of mass 0.01) at the ambient temperature.
TEST_F(ClosedBox, AGasInABoxKeepsASteadyJitter) {
    for (int row = 0; row < 4; ++row) stroke("CO2", el::CO2, 80.0f + 60.0f * row, 40, 600);
    run(12.0f);
    const double most = liveliest(3.0f);
    float hottest = -300.0f;
    for (const Particle& p : sim.particles) hottest = std::max(hottest, p.temperature);
    EXPECT_LT(most, 50.0);
    EXPECT_LT(hottest, 23.0f);
    std::printf("gas: %zu particles, kinetic energy per particle at most %.1f, hottest %.1f\n", sim.count(), most,
                hottest);
}

}  // namespace
}  // namespace graincove
