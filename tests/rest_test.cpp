// Rest is rest: a scene that nothing pushes stays where it is. Blocks poured
// with the brush land and then keep still on the floor, and every scene
// steps as the mirror image of its mirror image: the order in which the
// sweeps visit pairs pushes nothing sideways.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "controls/brush.h"
#include "core/create.h"
#include "elements/element.h"
#include "simulation/quality.h"
#include "step_behaviour.h"

namespace graincove {
namespace {

using testing::kDt;
using testing::StepBehaviour;

constexpr Rect k720pWorld{0.0f, 0.0f, 1280.0f, 624.0f};

Vec2 centroid(const Simulation& sim) {
    double x = 0.0, y = 0.0;
    for (const Particle& p : sim.particles) {
        x += p.position.x;
        y += p.position.y;
    }
    const double n = static_cast<double>(sim.count());
    return {static_cast<float>(x / n), static_cast<float>(y / n)};
}

// Mass-weighted mean velocity along x.
double drift_speed(const Simulation& sim) {
    double momentum = 0.0, mass = 0.0;
    for (const Particle& p : sim.particles) {
        momentum += static_cast<double>(p.mass) * p.velocity.x;
        mass += p.mass;
    }
    return momentum / mass;
}

// The helpers are public: the cases' builders below take the fixture.
class Rest : public StepBehaviour {
public:
    using StepBehaviour::add;
    using StepBehaviour::run;
    using StepBehaviour::sim;
    void SetUp() override {
        StepBehaviour::SetUp();
        sim.world = k720pWorld;
    }
    // The brush held still at `at` for `seconds`, as a user pours.
    void pour(const char* label, Element e, Vec2 at, float seconds, float radius = 26.0f) {
        BrushInput brush;
        brush.area = sim.world;
        brush.entry = {label, 22.0f, e, kNoTool};
        brush.pointer = at;
        brush.radius = radius;
        brush.left_down = true;
        for (int k = 0; k < static_cast<int>(std::lround(seconds / kDt)); ++k) {
            apply_brush(sim.particles, sim.bonds, brush);
            choose_quality_and_step(sim, sim.world, kDt);
        }
    }
};

// Held 2 s in mid-air, the brush pours a block that falls, lands, and then
// stays put for a minute: no sideways creep and no momentum from nowhere.
TEST_F(Rest, APouredBlockKeepsStillOnTheFloor) {
    struct Case {
        const char* label;
        Element element;
        float x;
    };
    const Case cases[] = {
        {"Iron", el::Iron, 640.0f}, {"Iron", el::Iron, 300.0f}, {"Iron", el::Iron, 980.0f}, {"Granite", el::Granite, 640.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.label) + " at x " + std::to_string(static_cast<int>(c.x)));
        SetUp();
        sim = Simulation{};
        sim.world = k720pWorld;
        pour(c.label, c.element, {c.x, 200.0f}, 2.0f);
        run(10.0f);  // falls and lands
        const Vec2 landed = centroid(sim);
        ASSERT_GT(landed.y, 540.0f) << "the block has not landed";
        run(60.0f);
        const Vec2 after = centroid(sim);
        const double speed = drift_speed(sim);
        std::printf("%s block of %zu at x %.0f: centroid x %.3f after landing, %.3f a minute later; drift speed %.5f\n",
                    c.label, sim.count(), c.x, landed.x, after.x, speed);
        EXPECT_LT(std::fabs(after.x - landed.x), 1.0f);
        EXPECT_LT(std::fabs(after.y - landed.y), 1.0f);
        // Left alone it would creep 0.6 units a minute at this speed.
        EXPECT_LT(std::fabs(speed), 0.01);
    }
}

// A scene and its mirror image (x -> width - x, velocities mirrored) step
// 10 s. They stay each other's mirror image, so whatever moves sideways
// moves the other way in the mirror: what is left over depends on the scene,
// not on the order in which the sweeps took it. Scenes at rest also keep
// their place; a pool still sloshes from its pouring.
TEST_F(Rest, ASceneAndItsMirrorImageStepAlike) {
    struct Case {
        const char* label;
        float settle;  // seconds before the comparison starts
        bool at_rest;
        void (*build)(Rest&);
    };
    const Case cases[] = {
        {"iron block", 10.0f, true, [](Rest& t) { t.pour("Iron", el::Iron, {640.0f, 560.0f}, 1.0f, 20.0f); }},
        {"sand pile", 10.0f, true, [](Rest& t) { t.pour("Sand", el::Sand, {500.0f, 520.0f}, 8.0f); }},
        {"water pool", 30.0f, false,
         [](Rest& t) {
             // From the middle outwards, a side at a time: a pool poured from
             // one end sloshes for a long while.
             for (float dx = 20.0f; dx <= 620.0f; dx += 40.0f) {
                 t.pour("Water", el::Water, {640.0f - dx, 580.0f}, 0.1f);
                 t.pour("Water", el::Water, {640.0f + dx, 580.0f}, 0.1f);
             }
         }},
        {"iron beam on two supports", 10.0f, true,
         [](Rest& t) {
             const float u = lattice_spacing(create_particle(el::Iron, 0.0f, 0.0f, 22.0f));
             const float h = u * std::sqrt(3.0f) / 2.0f;
             const float floor_row = t.sim.world.h - 6.0f;
             auto lay = [&](float left, float bottom, int columns, int rows) {
                 for (int r = 0; r < rows; ++r) {
                     for (int c = 0; c < columns; ++c) {
                         t.add(el::Iron, {left + (static_cast<float>(c) + (r % 2 != 0 ? 0.5f : 0.0f)) * u,
                                          bottom - static_cast<float>(r) * h});
                     }
                 }
             };
             lay(400.0f, floor_row, 4, 6);
             lay(400.0f + 30.0f * u, floor_row, 4, 6);
             t.run(1.0f);
             lay(400.0f, floor_row - 6.0f * h - 0.2f * u, 34, 3);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        SetUp();
        sim = Simulation{};
        sim.world = k720pWorld;
        c.build(*this);
        run(c.settle);  // comes to rest
        Simulation mirror = sim;
        for (Particle& p : mirror.particles) {
            p.position.x = sim.world.w - p.position.x;
            p.velocity.x = -p.velocity.x;
        }
        const Vec2 start = centroid(sim);
        const Vec2 mirror_start = centroid(mirror);
        for (int k = 0; k < 600; ++k) {
            choose_quality_and_step(sim, sim.world, kDt);
            choose_quality_and_step(mirror, mirror.world, kDt);
        }
        ASSERT_EQ(sim.count(), mirror.count());
        double apart = 0.0;
        for (std::size_t i = 0; i < sim.count(); ++i) {
            const Vec2 a = sim.particles[i].position;
            const Vec2 b = mirror.particles[i].position;
            apart += std::hypot(a.x - (sim.world.w - b.x), a.y - b.y);
        }
        apart /= static_cast<double>(sim.count());
        const float moved = centroid(sim).x - start.x;
        const float mirror_moved = centroid(mirror).x - mirror_start.x;
        std::printf("%s, %zu particles: centroid moved %.3f sideways (%.3f down), its mirror's %.3f; %.3f apart from "
                    "mirror images on average\n",
                    c.label, sim.count(), moved, centroid(sim).y - start.y, mirror_moved, apart);
        EXPECT_LT(std::fabs(moved + mirror_moved), 0.25f);
        EXPECT_LT(apart, 1.0);
        if (c.at_rest) {
            EXPECT_LT(std::fabs(moved), 1.0f);
        }
    }
}

}  // namespace
}  // namespace graincove
