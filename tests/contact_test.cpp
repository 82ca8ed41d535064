/*
 * Tests how particle pairs are pushed apart and held together: contact distances, the inverse-mass
 * floor, separation of coincident pairs, restitution, wall bracing, the cohesion band, bond rest
 * lengths, pairs that are skipped, hard-impact stress, NaN containment, and the ratio contact_pass
 * returns. Each case builds particles with at_rest at chosen positions, runs resolve_pair or a
 * whole pass, and then checks positions, velocities, the returned ratio or impact_stress. The
 * fixture's BondTable is the one bond store that resolve_pair, cohesion_distance and the passes
 * read. Tests fill it through writable() before the call under test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "core/settings.h"
#include "simulation/simulation.h"
#include "solver/bonds.h"
#include "solver/contact.h"
#include "solver/interactions.h"
#include "solver_test_util.h"

namespace graincove {
namespace {

using testing::at_rest;
using testing::in_state;

// gtest builds a new fixture for each TEST_F, so bonds starts empty in every test. SetUp then
// resets process state and the random generator, so particle ids and random draws begin the same
// way each time.
class ContactTest : public ::testing::Test {
protected:
    // Passed by reference to every resolve_pair and pass call, so bonds written in a test are what
    // those calls see.
    BondTable bonds;
    void SetUp() override {
        reset_process_state();
        reset_random();
    }
};

// One expected contact distance per named pair, checked with the pair in both orders.
struct DistanceCase {
    const char* name;
    Particle a;
    Particle b;
    float expected;
};

TEST_F(ContactTest, ContactDistances) {
    reset_process_state();
    Particle small_sand = at_rest(el::Sand, 0, 0);
    small_sand.radius = 2.0f;
    Particle wet_sand = at_rest(el::Sand, 0, 0);
    wet_sand.level_a = 1.0f;
    const Particle iron = at_rest(el::Iron, 0, 0);
    const Particle molten_iron = in_state(iron, MatterState::Molten);
    // Expected values are a factor times 8 (two default radii of 4) or a per-state factor on each
    // radius. For example, the fire pair gives 2 x 4 x 1.44 = 11.52.
    const DistanceCase cases[] = {
        // max(1.2 x 4, 2 x 2 x 1.06)
        {"sand r2 pair", small_sand, small_sand, 4.8f},
        {"solid iron vs molten iron", iron, molten_iron, 1.55f * 8.0f},
        {"two solid iron: floor beats 1.16 S", iron, iron, 1.2f * 8.0f},
        {"solid iron vs solid sand", iron, at_rest(el::Sand, 0, 0), 1.24f * 8.0f},
        {"molten iron pair: effective radii", molten_iron, molten_iron, 2.0f * 4.0f * 1.16f},
        {"water pair: effective radii", at_rest(el::Water, 0, 0), at_rest(el::Water, 0, 0), 2.0f * 4.0f * 1.04f},
        {"solid stone vs water", at_rest(el::Stone, 0, 0), at_rest(el::Water, 0, 0), 1.48f * 8.0f},
        {"water vs solid diamond (order does not matter)", at_rest(el::Water, 0, 0), at_rest(el::Diamond, 0, 0),
         1.57f * 8.0f},
        {"one solid: 1.08 S floor", at_rest(el::Sand, 0, 0), at_rest(el::Water, 0, 0), 1.08f * 8.0f},
        {"fire pair", at_rest(el::Fire, 0, 0, 500), at_rest(el::Fire, 0, 0, 500), 2.0f * 4.0f * 1.44f},
    };
    // contact_distance must be symmetric, otherwise resolving (a, b) and (b, a) would separate the
    // pair to different distances.
    for (const DistanceCase& c : cases) {
        EXPECT_NEAR(contact_distance(c.a, c.b), c.expected, 1e-4f) << c.name;
        EXPECT_NEAR(contact_distance(c.b, c.a), c.expected, 1e-4f) << c.name << " (swapped)";
    }
    // A level_a of 1 widens Sand's effective radius by 1%, from 4 to 4.04.
    EXPECT_NEAR(effective_radius(wet_sand), 4.0f * 1.01f, 1e-5f);
}

TEST_F(ContactTest, InverseMassHasAFloor) {
    // NaN, zero, negative and 0.01 masses all give 100, so the mass is treated as at least 0.01
    // and the inverse never exceeds 100. A mass of 2 gives 0.5.
    const float cases[][2] = {
        {std::numeric_limits<float>::quiet_NaN(), 100.0f}, {0.0f, 100.0f}, {-3.0f, 100.0f}, {0.01f, 100.0f}, {2.0f, 0.5f},
    };
    for (const auto& c : cases) EXPECT_FLOAT_EQ(inverse_mass(c[0]), c[1]) << c[0];
}

TEST_F(ContactTest, CoincidentPairSeparatesAlongAnIdentityFixedDirection) {
    const PairContext ctx = testing::open_world();
    // The direction comes from the two ids alone: unit length, negated when the order is swapped,
    // and different for another pair.
    const Vec2 n12 = coincident_direction(1, 2);
    EXPECT_NEAR(n12.length(), 1.0f, 1e-6f);
    EXPECT_EQ(coincident_direction(2, 1), -n12);
    EXPECT_NE(coincident_direction(1, 3), n12);

    // Both particles sit on the same point, so no geometric normal exists and the id-fixed
    // direction must decide the push.
    std::vector<Particle> forward{at_rest(el::Sand, 500, 500), at_rest(el::Sand, 500, 500)};
    std::vector<Particle> backward = forward;
    EXPECT_GT(resolve_pair(forward, bonds, 0, 1, ctx), 0.0f);
    // Resolving in the reverse order must give bit-identical positions and velocities, or results
    // would depend on iteration order.
    resolve_pair(backward, bonds, 1, 0, ctx);
    for (int k = 0; k < 2; ++k) {
        EXPECT_EQ(forward[k].position, backward[k].position);
        EXPECT_EQ(forward[k].velocity, backward[k].velocity);
    }
    const Vec2 d = forward[1].position - forward[0].position;
    EXPECT_NEAR(d.length(), 9.6f - 0.001f, 1e-3f);  // from 0.001 apart to the contact distance
    EXPECT_NEAR(d.dot(n12) / d.length(), 1.0f, 1e-5f);
}

TEST_F(ContactTest, RestitutionActsOnlyOnApproachingPairs) {
    struct Case {
        float e;
        float approach;  // relative normal speed, negative when closing
        float after;
    };
    // With e = 0 a pair closing at 30 ends at relative normal speed 0, and with e = 1 it leaves at
    // +30. Pairs already separating at 30 keep that speed whatever e is.
    const Case cases[] = {{0.0f, -30.0f, 0.0f}, {1.0f, -30.0f, 30.0f}, {0.0f, 30.0f, 30.0f}, {1.0f, 30.0f, 30.0f}};
    for (const Case& c : cases) {
        const PairContext ctx = testing::open_world(c.e);
        // 7 apart against a water contact distance of 8.32 (2 x 4 x 1.04), an overlap of 1.32.
        std::vector<Particle> ps{at_rest(el::Water, 500, 500), at_rest(el::Water, 507, 500)};  // contact 8.32
        ps[0].velocity = {-0.5f * c.approach, 0.0f};
        ps[1].velocity = {0.5f * c.approach, 0.0f};
        EXPECT_GT(resolve_pair(ps, bonds, 0, 1, ctx), 0.0f);
        EXPECT_NEAR(testing::normal_speed(ps[0], ps[1], ctx), c.after, 1e-3f) << "e=" << c.e << " vn=" << c.approach;
        EXPECT_NEAR(ps[0].velocity.x + ps[1].velocity.x, 0.0f, 1e-3f);  // equal masses: momentum kept
    }
}

TEST_F(ContactTest, WallBracingShiftsTheCorrectionToTheFreeParticle) {
    // Sand resting on the floor (y = 624 - 4) pressed by another from above;
    // then the same against the left wall, and away from any wall.
    struct Case {
        const char* name;
        Vec2 lower;
        Vec2 upper;
        bool wrap;
        float lower_share;
    };
    // About 0.074, so the braced particle takes roughly 7.4% of the 1.6 correction and the free
    // one takes the rest.
    const float braced = 0.08f / 1.08f;
    const Case cases[] = {
        {"floor", {300, 620}, {300, 612}, false, braced},
        {"left wall", {4, 300}, {12, 300}, false, braced},
        {"floor under wrap", {300, 620}, {300, 612}, true, 0.5f},
        {"open space", {300, 300}, {300, 292}, false, 0.5f},
    };
    for (const Case& c : cases) {
        // The world is 1280 x 624, so a Sand particle of radius 4 at y = 620 or x = 4 touches the
        // floor or the left wall. With wrap on, the floor no longer braces it and the split
        // returns to half and half.
        const PairContext ctx{Rect{0, 0, 1280, 624}, 0.0f, c.wrap};
        std::vector<Particle> ps{at_rest(el::Sand, c.lower.x, c.lower.y), at_rest(el::Sand, c.upper.x, c.upper.y)};
        resolve_pair(ps, bonds, 0, 1, ctx);
        const float moved_lower = (ps[0].position - c.lower).length();
        const float moved_upper = (ps[1].position - c.upper).length();
        // Sand contact distance 9.6 minus the starting gap of 8 gives a total correction of 1.6,
        // however it is shared.
        EXPECT_NEAR(moved_lower + moved_upper, 9.6f - 8.0f, 1e-4f) << c.name;
        EXPECT_NEAR(moved_lower / (moved_lower + moved_upper), c.lower_share, 1e-4f) << c.name;
    }
}

TEST_F(ContactTest, BondablePairsAreDrawnToTheirLatticeSpacing) {
    // At 1.1 C two solid Stone particles sit in the cohesion band and are
    // pushed toward 1.2 C with stiffness 0.985; Sand there is left alone.
    const PairContext ctx = testing::open_world();
    for (const Element e : {el::Stone, el::Sand}) {
        std::vector<Particle> ps{at_rest(e, 500, 500), at_rest(e, 500, 500)};
        const float c = contact_distance(ps[0], ps[1]);
        ps[1].position.x += 1.1f * c;
        // At 1.1 C Stone is moved 98.5% of the way to 1.2 C: 1.1 C + 0.985 x 0.1 C = 1.1985 C. The
        // returned ratio is the band error over the target, 0.1 / 1.2, about 0.083.
        const float ratio = resolve_pair(ps, bonds, 0, 1, ctx);
        const float after = testing::distance(ps[0], ps[1], ctx);
        if (e == el::Stone) {
            EXPECT_NEAR(after, 1.1f * c + 0.985f * 0.1f * c, 1e-4f);
            EXPECT_NEAR(ratio, 0.1f / 1.2f, 1e-5f);
        } else {
            EXPECT_EQ(ratio, 0.0f);
            EXPECT_FLOAT_EQ(after, 1.1f * c);
        }
    }
}

TEST_F(ContactTest, BondRestLengthSetsTheBandTarget) {
    std::vector<Particle> ps{at_rest(el::Stone, 500, 500), at_rest(el::Stone, 510, 500)};
    const float c = contact_distance(ps[0], ps[1]);
    EXPECT_FLOAT_EQ(cohesion_distance(ps[0], ps[1], bonds, c), 1.2f * c);
    // Slot 2 of the first particle's bond list points at the second. 1.25 C is 1.042 times 1.2 C,
    // inside the accepted 0.84..1.08 range, so it becomes the target.
    bonds.writable(ps[0])[2] = {ps[1].id, 1.25f * c};  // within 0.84..1.08 of 1.2 C
    EXPECT_FLOAT_EQ(cohesion_distance(ps[0], ps[1], bonds, c), 1.25f * c);
    // 1.4 C is 1.167 times the lattice spacing, outside the range, so the bond's rest length is
    // ignored.
    bonds.writable(ps[0])[2].rest_length = 1.4f * c;  // implausible: lattice spacing again
    EXPECT_FLOAT_EQ(cohesion_distance(ps[0], ps[1], bonds, c), 1.2f * c);
    // Stone with Sand is not a bondable pair, so the target is just the contact distance.
    EXPECT_FLOAT_EQ(cohesion_distance(ps[0], at_rest(el::Sand, 0, 0), bonds, c), c);
}

TEST_F(ContactTest, PairsThatNeverResolve) {
    const PairContext ctx = testing::open_world();
    struct Case {
        const char* name;
        Particle a;
        Particle b;
    };
    // Photons, neutrons and vapour (water at 150) are skipped by kind. A gap of 13 is beyond
    // reach, and 9.7 is just past Sand's 9.6 contact distance.
    const Case cases[] = {
        {"photon", at_rest(el::Photon, 500, 500), at_rest(el::Sand, 503, 500)},
        {"neutron", at_rest(el::Sand, 500, 500), at_rest(el::Neutron, 503, 500)},
        {"vapour", at_rest(el::Water, 500, 500, 150), at_rest(el::Water, 503, 500)},
        {"beyond reach", at_rest(el::Sand, 500, 500), at_rest(el::Sand, 513, 500)},
        {"touching, not overlapping", at_rest(el::Sand, 500, 500), at_rest(el::Sand, 509.7f, 500)},
    };
    for (const Case& c : cases) {
        std::vector<Particle> ps{c.a, c.b};
        ps[0].velocity = {5, 0};
        // A skipped pair must report 0 and leave positions, the velocity of 5 and impact_stress
        // exactly as they were.
        EXPECT_EQ(resolve_pair(ps, bonds, 0, 1, ctx), 0.0f) << c.name;
        EXPECT_EQ(ps[0].position, c.a.position) << c.name;
        EXPECT_EQ(ps[1].position, c.b.position) << c.name;
        EXPECT_EQ(ps[0].velocity, (Vec2{5, 0})) << c.name;
        EXPECT_EQ(ps[0].impact_stress, 0.0f) << c.name;
    }
}

TEST_F(ContactTest, HardImpactsAndStress) {
    const PairContext ctx = testing::open_world();
    // A fast head-on hit with a tiny overlap still reports 0.08.
    std::vector<Particle> ps{at_rest(el::Sand, 500, 500), at_rest(el::Sand, 509.5f, 500)};
    ps[1].velocity = {-60, 0};
    // The overlap of 0.1 alone would give about 0.0104 (0.1 / 9.6), but a closing speed of 60
    // makes the hit hard and the reported ratio becomes 0.08.
    EXPECT_FLOAT_EQ(resolve_pair(ps, bonds, 0, 1, ctx), 0.08f);
    EXPECT_GT(ps[0].impact_stress, 0.0f);
    EXPECT_EQ(ps[0].impact_stress, ps[1].impact_stress);

    // Liquids never count as hard, whatever the speed.
    std::vector<Particle> water{at_rest(el::Water, 500, 500), at_rest(el::Water, 508.2f, 500)};
    water[1].velocity = {-60, 0};
    // Water overlaps by 0.12 of 8.32, about 0.014, so the ratio stays between 0 and 0.08 despite
    // the same speed.
    const float ratio = resolve_pair(water, bonds, 0, 1, ctx);
    EXPECT_GT(ratio, 0.0f);
    EXPECT_LT(ratio, 0.08f);

    // A NaN stress is replaced; a larger one is kept.
    std::vector<Particle> again{at_rest(el::Sand, 500, 500), at_rest(el::Sand, 505, 500)};
    again[0].impact_stress = std::numeric_limits<float>::quiet_NaN();
    again[1].impact_stress = 3.9f;
    // Stress is kept as a maximum: the NaN is overwritten with the new, smaller value, while 3.9
    // is left in place and not copied to the partner.
    resolve_pair(again, bonds, 0, 1, ctx);
    EXPECT_FALSE(std::isnan(again[0].impact_stress));
    EXPECT_GT(again[0].impact_stress, 0.0f);
    EXPECT_LT(again[0].impact_stress, 3.9f);
    EXPECT_EQ(again[1].impact_stress, 3.9f);
}

TEST_F(ContactTest, NanPositionsDoNotSpread) {
    // A particle with a NaN position sits in cell (0, 0) among others; no
    // pass may hand the NaN on. Its bond to an Iron neighbour is torn.
    const PairContext ctx = testing::open_world();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    SpatialGrid grid;
    IdentityMap map;
    // Seven passes, each run on a fresh set of four particles. Index 5 is bond_pass, the one the
    // bond check below applies to.
    const std::function<void(std::vector<Particle>&)> passes[] = {
        [&](std::vector<Particle>& ps) { grid.build(ps, ctx.world, false); contact_pass(ps, bonds, grid, ctx); },
        [&](std::vector<Particle>& ps) { relax_pass(ps, grid, ctx, 0.5f); },
        [&](std::vector<Particle>& ps) { interaction_pass(ps, grid, ctx, 1.0f / 60.0f, 2, interaction_options(settings())); },
        [&](std::vector<Particle>& ps) { structure_pass(ps, grid, ctx, 0.342f); },
        [&](std::vector<Particle>& ps) { bonding_pass(ps, bonds, grid, ctx); },
        [&](std::vector<Particle>& ps) { build_identity_map(ps, map); bond_pass(ps, bonds, map, ctx, 0.342f); },
        [&](std::vector<Particle>& ps) { resolve_pair(ps, bonds, 0, 1, ctx); resolve_pair(ps, bonds, 1, 0, ctx); },
    };
    int pass_number = 0;
    for (const auto& pass : passes) {
        std::vector<Particle> ps{at_rest(el::Iron, 4, 4), at_rest(el::Iron, 8, 4), at_rest(el::Water, 6, 8),
                                 at_rest(el::Sand, 2, 10)};
        // The two Iron particles are bonded to each other in slot 0 at rest length 9.6, before
        // particle 0's position is set to NaN.
        bonds.writable(ps[0])[0] = {ps[1].id, 9.6f};
        bonds.writable(ps[1])[0] = {ps[0].id, 9.6f};
        ps[0].position = {nan, nan};
        pass(ps);
        // Particle 0 is skipped because it starts as NaN. Only its neighbours must stay finite.
        for (std::size_t k = 1; k < ps.size(); ++k) {
            EXPECT_TRUE(std::isfinite(ps[k].position.x) && std::isfinite(ps[k].position.y)) << pass_number << ":" << k;
            EXPECT_TRUE(std::isfinite(ps[k].velocity.x) && std::isfinite(ps[k].velocity.y)) << pass_number << ":" << k;
            EXPECT_TRUE(std::isfinite(ps[k].temperature)) << pass_number << ":" << k;
        }
        if (pass_number == 5) {
            // After bond_pass the finite Iron's bond to the NaN particle must be torn, which shows
            // as partner_id 0.
            EXPECT_EQ(bonds.of(ps[1])[0].partner_id, 0u);
        }
        ++pass_number;
    }
}

TEST_F(ContactTest, ContactPassReturnsTheLargestRatio) {
    // Three separate overlapping pairs; the largest ratio wins.
    const PairContext ctx = testing::open_world();
    // Overlaps of 1.32, 4.32 and 2.32 against 8.32, with pairs 200 apart so no particle touches
    // another pair. The largest ratio, 4.32 / 8.32 (about 0.519), comes from the pair at 300 and
    // 304.
    std::vector<Particle> ps{at_rest(el::Water, 100, 100), at_rest(el::Water, 107, 100),
                             at_rest(el::Water, 300, 100), at_rest(el::Water, 304, 100),
                             at_rest(el::Water, 500, 100), at_rest(el::Water, 506, 100)};
    SpatialGrid grid;
    grid.build(ps, ctx.world, false);
    EXPECT_NEAR(contact_pass(ps, bonds, grid, ctx), (8.32f - 4.0f) / 8.32f, 1e-5f);
    // Every pair ends at the contact distance, so the pass resolves all pairs, not only the one
    // whose ratio it returns.
    for (std::size_t k = 0; k < ps.size(); k += 2) EXPECT_NEAR(testing::distance(ps[k], ps[k + 1], ctx), 8.32f, 1e-4f);
}

}  // namespace
}  // namespace graincove
