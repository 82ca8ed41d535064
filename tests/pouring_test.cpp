// Scenes poured with the brush, as a user makes them, stepped with the real
// solver: a brush held still pours without packing, a closed box left alone
// comes to rest, and a gas keeps a steady jitter.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "controls/brush.h"
#include "core/settings.h"
#include "elements/element.h"
#include "elements/traits.h"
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
    // Left alone for 12 s, the box stays below 0.5 of kinetic energy per
    // particle over the next 3 s.
    void expect_rest(const char* what) {
        run(12.0f);
        const double most = liveliest(3.0f);
        EXPECT_LT(most, 0.5);
        std::printf("%s: %zu particles, kinetic energy per particle at most %.3f\n", what, sim.count(), most);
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
    expect_rest("water on soil");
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
    expect_rest("sand pile");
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
    expect_rest("iron in water");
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

// A 40 x 4 iron beam laid on iron supports (as the brush lays iron: a
// triangular lattice at 1.2 contact distances) and left for 30 s. The
// structure pass pulls bonds towards their rest lengths a little each step,
// so under gravity they settle about 1 % off it, top against bottom, and a
// beam this long bends 8 to 10 units (under a lattice spacing). What must not
// happen is the beam coming apart, or its bonds drifting from their rest
// lengths, while nothing melted.
class IronBeam : public StepBehaviour {
protected:
    void SetUp() override {
        StepBehaviour::SetUp();
        sim.world = {0.0f, 0.0f, 640.0f, 360.0f};
    }
    // Rows of `columns` iron particles, the lowest row's centres at `bottom`,
    // the first row starting at `left`; returns the ids laid.
    std::vector<std::uint64_t> lay(float left, float bottom, int columns, int rows) {
        const Particle proto = create_particle(el::Iron, 0.0f, 0.0f, 22.0f);
        const float u = lattice_spacing(proto);
        const float h = u * std::sqrt(3.0f) / 2.0f;
        std::vector<std::uint64_t> ids;
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < columns; ++c) {
                add(el::Iron, {left + (static_cast<float>(c) + (r % 2 != 0 ? 0.5f : 0.0f)) * u,
                               bottom - static_cast<float>(r) * h});
                ids.push_back(sim.particles.back().id);
            }
        }
        return ids;
    }
    std::vector<Vec2> positions_of(const std::vector<std::uint64_t>& ids) const {
        std::vector<Vec2> out;
        for (std::uint64_t id : ids) {
            for (const Particle& p : sim.particles) {
                if (p.id == id) out.push_back(p.position);
            }
        }
        return out;
    }
    // Largest distance of a particle from where the laid shape, moved and
    // turned as one rigid body to fit best, would put it.
    static float shape_deviation(const std::vector<Vec2>& before, const std::vector<Vec2>& after) {
        Vec2 c0{}, c1{};
        for (std::size_t i = 0; i < before.size(); ++i) {
            c0 = c0 + before[i];
            c1 = c1 + after[i];
        }
        const float n = static_cast<float>(before.size());
        c0 = c0 * (1.0f / n);
        c1 = c1 * (1.0f / n);
        double dot = 0.0, cross = 0.0;
        for (std::size_t i = 0; i < before.size(); ++i) {
            const Vec2 a = before[i] - c0;
            const Vec2 b = after[i] - c1;
            dot += a.x * b.x + a.y * b.y;
            cross += a.x * b.y - a.y * b.x;
        }
        const float angle = static_cast<float>(std::atan2(cross, dot));
        const float cs = std::cos(angle), sn = std::sin(angle);
        float worst = 0.0f;
        for (std::size_t i = 0; i < before.size(); ++i) {
            const Vec2 a = before[i] - c0;
            const Vec2 fitted{c1.x + cs * a.x - sn * a.y, c1.y + sn * a.x + cs * a.y};
            worst = std::max(worst, (after[i] - fitted).length());
        }
        return worst;
    }
    // The bonds of `ids`, each as (particle id, partner id).
    std::vector<std::pair<std::uint64_t, std::uint64_t>> bonds_of(const std::vector<std::uint64_t>& ids) const {
        std::vector<std::pair<std::uint64_t, std::uint64_t>> out;
        for (const Particle& p : sim.particles) {
            if (std::find(ids.begin(), ids.end(), p.id) == ids.end()) continue;
            for (const Bond& b : sim.bonds.of(p)) {
                if (b.partner_id != 0) out.emplace_back(p.id, b.partner_id);
            }
        }
        std::sort(out.begin(), out.end());
        return out;
    }
    // Largest |length - rest length| / rest length over the bonds of `ids`.
    float worst_bond_strain(const std::vector<std::uint64_t>& ids) const {
        float worst = 0.0f;
        for (const Particle& p : sim.particles) {
            if (std::find(ids.begin(), ids.end(), p.id) == ids.end()) continue;
            for (const Bond& b : sim.bonds.of(p)) {
                if (b.partner_id == 0 || !(b.rest_length > 0.0f)) continue;
                for (const Particle& q : sim.particles) {
                    if (q.id != b.partner_id) continue;
                    const float length = (q.position - p.position).length();
                    worst = std::max(worst, std::fabs(length - b.rest_length) / b.rest_length);
                }
            }
        }
        return worst;
    }
    struct Outcome {
        float sag;        // from the shape as laid
        float creep;      // over the last 15 s
        float strain;
        std::size_t bonds_settled;
        std::size_t bonds_lost;
        float hottest;
    };
    // Supports already bonded and at rest; the beam laid just above them.
    Outcome rest_beam_on(const std::vector<float>& support_lefts) {
        const float u = lattice_spacing(create_particle(el::Iron, 0.0f, 0.0f, 22.0f));
        const float h = u * std::sqrt(3.0f) / 2.0f;
        const float floor_row = sim.world.h - 6.0f;
        for (float left : support_lefts) lay(left, floor_row, 4, 6);
        run(1.0f);
        const std::vector<std::uint64_t> beam = lay(100.0f, floor_row - 6.0f * h - 0.2f * u, 40, 4);
        const std::vector<Vec2> laid = positions_of(beam);
        run(1.0f);
        const auto bonds_settled = bonds_of(beam);
        run(15.0f);
        const std::vector<Vec2> halfway = positions_of(beam);
        run(15.0f);
        const std::vector<Vec2> last = positions_of(beam);
        float hottest = -300.0f;
        for (const Particle& p : sim.particles) hottest = std::max(hottest, p.temperature);
        const auto bonds_after = bonds_of(beam);
        std::vector<std::pair<std::uint64_t, std::uint64_t>> lost;
        std::set_difference(bonds_settled.begin(), bonds_settled.end(), bonds_after.begin(), bonds_after.end(),
                            std::back_inserter(lost));
        return {shape_deviation(laid, last), shape_deviation(halfway, last), worst_bond_strain(beam),
                bonds_settled.size(), lost.size(), hottest};
    }
};

TEST_F(IronBeam, RestingOnTwoSupportsOrOneItHoldsTogether) {
    struct Case {
        const char* label;
        std::vector<float> support_lefts;
        float sag_bound;
    };
    const float u = lattice_spacing(create_particle(el::Iron, 0.0f, 0.0f, 22.0f));
    const Case cases[] = {
        {"two supports at its ends", {100.0f, 100.0f + 36.0f * u}, 16.0f},
        {"one support at its middle", {100.0f + 18.0f * u}, 20.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        SetUp();
        sim = Simulation{};
        sim.world = {0.0f, 0.0f, 640.0f, 360.0f};
        const Outcome o = rest_beam_on(c.support_lefts);
        std::printf("iron beam on %s, after 31 s: shape deviates %.2f units from as laid (%.2f lattice spacings), "
                    "%.2f over the last 15 s; worst bond strain %.4f; "
                    "beam bonds %zu settled, %zu of them lost; hottest %.1f\n",
                    c.label, o.sag, o.sag / u, o.creep, o.strain, o.bonds_settled, o.bonds_lost,
                    o.hottest);
        EXPECT_LT(o.hottest, traits(el::Iron).melting_point);
        EXPECT_GT(o.bonds_settled, 0u);
        EXPECT_EQ(o.bonds_lost, 0u) << "bonds lost though nothing melted";
        EXPECT_LT(o.strain, 0.1f);
        EXPECT_LT(o.sag, c.sag_bound);
    }
}

}  // namespace
}  // namespace graincove
