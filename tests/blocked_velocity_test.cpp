// The velocity a substep's contacts had to undo is dropped afterwards.

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "core/create.h"
#include "core/random.h"
#include "core/settings.h"
#include "elements/element.h"
#include "physics/blocked_velocity.h"
#include "physics/border.h"
#include "physics/gravity.h"
#include "simulation/stages.h"

namespace graincove {
namespace {

TEST(BlockedVelocity, DropsOnlyWhatTheCorrectionsUndid) {
    reset_process_state();
    const float substep_dt = 0.01f;
    BorderOperation border{{0, 0, 100, 100}, kBorderVoid, false};
    struct Case {
        const char* what;
        Vec2 correction;
        Vec2 velocity;
        Vec2 expected;
        bool wrap = false;
    };
    const Case cases[] = {
        {"pushed up while falling: loses correction / dt of its fall", {0, -0.05f}, {3, 10}, {3, 5}},
        {"a small fall is cancelled, not reversed", {0, -0.5f}, {0, 10}, {0, 0}},
        {"moving along the correction is left alone (a bounce)", {0, -0.05f}, {0, -10}, {0, -10}},
        {"no correction, no change", {0, 0}, {7, 7}, {7, 7}},
        {"a jump across the wrap seam is no correction", {-99.0f, 0}, {20, 0}, {20, 0}, true},
        {"a real correction under wrap still counts", {-0.1f, 0}, {20, 0}, {10, 0}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        border.mode = c.wrap ? kBorderWrap : kBorderVoid;
        std::vector<Particle> ps{create_particle(el::Sand, 50, 50, 22)};
        ps[0].velocity = c.velocity;
        std::vector<Vec2> start;
        record_positions(ps, start);
        ps[0].position += c.correction;
        drop_blocked_velocity(ps, start, substep_dt, border);
        EXPECT_NEAR(ps[0].velocity.x, c.expected.x, 1e-3f);
        EXPECT_NEAR(ps[0].velocity.y, c.expected.y, 1e-3f);
    }
}

// A grain whose motion over the substep is small beside the correction that
// held it goes back to where the substep found it and stops; a grain
// already held stays held up to a larger share.
TEST(GrainHold, HoldsGrainsThatTheirContactsKeptInPlace) {
    reset_process_state();
    const GrainHold hold(BorderOperation{{0, 0, 100, 100}, kBorderVoid, false});
    const Vec2 origin{50.0f, 50.0f};
    const Vec2 fallen{50.0f, 50.01f};  // where the substep's motion took it
    struct Case {
        const char* what;
        Element element;
        Vec2 end;  // after the contacts
        Vec2 velocity;
        bool held_before;
        bool held;
    };
    const Case cases[] = {
        {"pushed back to where it was", el::Sand, origin, {0.0f, 0.3f}, false, true},
        {"slid a tenth of its correction", el::Sand, {50.001f, 50.0f}, {0.1f, 0.0f}, false, true},
        {"slid a third of its correction", el::Sand, {50.0033f, 50.0f}, {0.3f, 0.0f}, false, false},
        {"slid a third, held before", el::Sand, {50.0033f, 50.0f}, {0.3f, 0.0f}, true, true},
        {"pushed aside, held before", el::Sand, {50.05f, 50.01f}, {0.3f, 0.0f}, true, false},
        {"falling freely", el::Sand, fallen, {0.0f, 0.5f}, true, false},
        {"moving fast", el::Sand, origin, {0.0f, 5.0f}, true, false},
        {"a liquid", el::Water, origin, {0.0f, 0.3f}, true, false},
        {"a rigid solid", el::Iron, origin, {0.0f, 0.3f}, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Particle p = create_particle(c.element, c.end.x, c.end.y, 22.0f);
        p.velocity = c.velocity;
        hold.apply(p, origin, fallen, c.held_before);
        EXPECT_EQ(p.position == origin && p.velocity == Vec2{}, c.held);
        if (!c.held) {
            EXPECT_EQ(p.position, c.end);
        }
    }

    // A grain added beyond the walls, flung against them and stopped there:
    // held, it stays inside them.
    const BorderOperation walls{{0, 0, 100, 100}, kBorderWall, false};
    const GrainHold walled(walls);
    const Vec2 outside{50.0f, -0.5f};
    const Vec2 flung{50.0f, -60.0f};
    Particle p = create_particle(el::Sand, flung.x, flung.y, 22.0f);
    p.velocity = {0.0f, -600.0f};
    apply_border(p, walls);
    ASSERT_EQ(p.velocity, Vec2{});
    walled.apply(p, outside, flung, false);
    EXPECT_EQ(p.position, (Vec2{50.0f, p.radius}));
    EXPECT_TRUE(walls.world.contains(p.position));
}

// The substep's walks do several things at once: integrate also loads the
// bodies and records the positions it leaves, the last border pass drops
// blocked velocity on the way (and over bodies also stores them). Each must
// equal the passes in a row, bit for bit, under every border mode.
TEST(BlockedVelocity, FusedPassesEqualThePassesInARow) {
    const Element kinds[] = {el::Sand, el::Water, el::Iron, el::Photon, el::Oil, el::Neutron};
    for (const std::uint32_t border : {kBorderVoid, kBorderWrap, kBorderWall}) {
        for (const bool bounce : {false, true}) {
            SCOPED_TRACE(::testing::Message() << "border " << border << " bounce " << bounce);
            reset_process_state();
            reset_random();
            StepParams params;
            params.substep_dt = 1.0f / 60.0f;
            params.pair = {Rect{0, 0, 200, 120}, bounce ? 1.0f : 0.0f, border == kBorderWrap};
            params.radial_centre = params.pair.world.centre();
            params.border = {params.pair.world, border, bounce};
            std::mt19937 rng(7 + border);
            std::uniform_real_distribution<float> x(-20.0f, 220.0f), y(-20.0f, 140.0f), v(-300.0f, 300.0f);
            std::uniform_int_distribution<int> kind(0, 5);
            std::vector<Particle> ps;
            for (int i = 0; i < 300; ++i) {
                ps.push_back(create_particle(kinds[kind(rng)], x(rng), y(rng), 22.0f));
                ps.back().velocity = {v(rng), v(rng)};
            }
            std::vector<Particle> fused = ps;
            std::vector<Particle> substep = ps;

            BondTable bonds;
            std::vector<Vec2> start_plain, start_fused;
            std::vector<SubstepStart> start_substep;
            std::vector<Body> bodies;
            const std::vector<Particle> origin = ps;
            reset_random();
            integrate_stage(ps, bonds, params);
            record_positions(ps, start_plain);
            reset_random();
            integrate_stage(fused, bonds, params);
            record_positions(fused, start_fused);
            reset_random();
            integrate_and_load(substep, bonds, params, bodies, start_substep);
            ASSERT_EQ(start_substep.size(), ps.size());
            for (std::size_t i = 0; i < ps.size(); ++i) {
                ASSERT_EQ(start_substep[i].origin, origin[i].position) << i;
                // The walls moved it after its own motion, or nothing did.
                Particle unbordered = ps[i];
                unbordered.position = start_substep[i].moved;
                apply_border(unbordered, params.border);
                ASSERT_EQ(unbordered.position, ps[i].position) << i;
            }
            // The substep's closing walk measures the walls' push as well.
            std::vector<Particle> walked = ps;

            // Corrections as contacts would make them, the same on every copy
            // (on the bodies, which the substep's passes move).
            for (std::size_t i = 0; i < ps.size(); ++i) {
                const Vec2 push{v(rng) * 0.01f, v(rng) * 0.01f};
                ps[i].position += push;
                fused[i].position += push;
                bodies[i].position += push;
                walked[i].position += push;
            }
            const ParticleTally plain_tally = border_pass(ps, params.border);
            drop_blocked_velocity(ps, start_plain, params.substep_dt, params.border);
            const ParticleTally fused_tally = border_and_drop_pass(fused, start_fused, params.substep_dt, params.border);
            const ParticleTally substep_tally = finish_substep(bodies, substep, start_substep, params);
            border_pass(walked, params.border);
            const BlockedDrop drop(params.substep_dt, params.border);
            const GrainHold hold(params.border);
            for (std::size_t i = 0; i < ps.size(); ++i) {
                drop.apply(walked[i], start_substep[i].moved);
                hold.apply(walked[i], start_substep[i].origin, start_substep[i].moved, false);
            }
            for (std::size_t i = 0; i < ps.size(); ++i) {
                ASSERT_EQ(fused[i].position, ps[i].position) << i;
                ASSERT_EQ(fused[i].velocity, ps[i].velocity) << i;
                ASSERT_EQ(std::memcmp(&substep[i], &walked[i], sizeof(Particle)), 0) << i;
            }
            EXPECT_EQ(fused_tally.known, plain_tally.known);
            EXPECT_EQ(fused_tally.live_photons, plain_tally.live_photons);
            EXPECT_TRUE(substep_tally.known);
            EXPECT_EQ(substep_tally.live_photons, tally_particles(ps).live_photons);
            EXPECT_EQ(substep_tally.any_expired, tally_particles(ps).any_expired);
        }
    }
}

}  // namespace
}  // namespace graincove
