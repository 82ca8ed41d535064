// Rest is rest: a scene that nothing pushes stays where it is. Blocks poured
// with the brush land and then keep still on the floor, and every scene
// steps as the mirror image of its mirror image: the order in which the
// sweeps visit pairs pushes nothing sideways.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <unordered_map>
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

// A heap of grains seen from the side: the height of its top above the
// floor and the slope of each flank, in degrees, fitted to the heap's outline
// between a fifth and four fifths of its height.
struct Heap {
    float top = 0.0f;
    float left = 0.0f;
    float right = 0.0f;
};

Heap measure_heap(const Simulation& sim) {
    constexpr float kColumn = 5.0f;
    std::vector<float> outline(static_cast<std::size_t>(sim.world.w / kColumn) + 1, 0.0f);
    for (const Particle& p : sim.particles) {
        const auto c = static_cast<std::size_t>(std::clamp(p.position.x / kColumn, 0.0f, sim.world.w / kColumn));
        outline[c] = std::max(outline[c], sim.world.h - p.position.y);
    }
    const std::size_t peak = static_cast<std::size_t>(std::max_element(outline.begin(), outline.end()) - outline.begin());
    Heap heap;
    heap.top = outline[peak];
    auto flank = [&](std::size_t from, std::size_t to) {
        double sx = 0.0, sy = 0.0, sxx = 0.0, sxy = 0.0;
        int n = 0;
        for (std::size_t c = from; c < to; ++c) {
            const double h = outline[c];
            if (h < 0.2 * heap.top || h > 0.8 * heap.top) continue;
            const double x = (static_cast<double>(c) + 0.5) * kColumn;
            sx += x, sy += h, sxx += x * x, sxy += x * h;
            ++n;
        }
        if (n < 2) return 90.0f;
        const double slope = (n * sxy - sx * sy) / (n * sxx - sx * sx);
        return static_cast<float>(std::atan(std::fabs(slope)) * 180.0 / 3.14159265358979);
    };
    heap.left = flank(0, peak);
    heap.right = flank(peak + 1, outline.size());
    return heap;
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

// Sand poured for half a minute from a brush held still forms a heap that
// comes to rest within 30 s of the pour's end, its flanks at the angle of
// repose of dry sand, and then keeps still: no grain creeps.
TEST_F(Rest, APileOfSandComesToRest) {
    pour("Sand", el::Sand, {640.0f, 450.0f}, 30.0f);
    const Heap poured = measure_heap(sim);
    run(30.0f);
    const Heap settled = measure_heap(sim);
    std::vector<Vec2> at_rest;
    for (const Particle& p : sim.particles) at_rest.push_back(p.position);
    run(30.0f);
    const Heap later = measure_heap(sim);
    ASSERT_EQ(sim.count(), at_rest.size());
    float farthest = 0.0f;
    for (std::size_t i = 0; i < sim.count(); ++i) {
        farthest = std::max(farthest, (sim.particles[i].position - at_rest[i]).length());
    }
    std::printf("%zu grains: top %.1f, flanks %.1f and %.1f degrees when the pour stops; 30 s later top %.1f, flanks "
                "%.1f and %.1f; 60 s later top %.1f, flanks %.1f and %.1f; no grain moved more than %.3f in the last "
                "30 s\n",
                sim.count(), poured.top, poured.left, poured.right, settled.top, settled.left, settled.right, later.top,
                later.left, later.right, farthest);
    EXPECT_GT(settled.top, 100.0f) << "not a heap";
    EXPECT_LT(std::fabs(later.top - settled.top), 1.0f);
    EXPECT_LT(farthest, 1.0f);
    for (const float angle : {settled.left, settled.right, later.left, later.right}) {
        EXPECT_GE(angle, 25.0f);
        EXPECT_LE(angle, 40.0f);
    }
}

// Water poured on the top of a heap of sand runs down its sides: after 10 s
// at most a fifth of it is left on the heap's upper half, a drop or two on
// each level ledge. (Dragged to rest by every resting grain it touched, it
// used to stay perched all over the heap as a film.)
TEST_F(Rest, WaterPouredOnASandHeapRunsDownItsSides) {
    pour("Sand", el::Sand, {640.0f, 450.0f}, 30.0f);
    run(10.0f);
    const Heap heap = measure_heap(sim);
    ASSERT_GT(heap.top, 100.0f) << "not a heap";
    const Particle* top = &sim.particles.front();
    for (const Particle& p : sim.particles) {
        if (p.position.y < top->position.y) top = &p;
    }
    pour("Water", el::Water, top->position - Vec2{0.0f, 30.0f}, 2.0f, 20.0f);
    run(10.0f);
    const float half = sim.world.h - 0.5f * heap.top;
    std::size_t water = 0, high = 0;
    for (const Particle& p : sim.particles) {
        if (p.element != el::Water) continue;
        ++water;
        if (p.position.y < half) ++high;
    }
    std::printf("%zu water particles on a heap %.1f high: %zu still on its upper half 10 s later\n", water,
                heap.top, high);
    ASSERT_GT(water, 20u);
    EXPECT_LE(high * 5, water);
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
        // Matched by identity: each simulation orders its array by its own cells.
        std::unordered_map<std::uint64_t, Vec2> mirrored;
        for (const Particle& p : mirror.particles) mirrored[p.id] = p.position;
        ASSERT_EQ(mirrored.size(), sim.count());
        double apart = 0.0;
        for (const Particle& p : sim.particles) {
            const Vec2 a = p.position;
            const Vec2 b = mirrored.at(p.id);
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
