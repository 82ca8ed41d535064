/*
 * Tests the bond machinery for rigid solids. Covered are the identity map that finds particles by
 * id, try_bond forming bonds only in a narrow window around 1.2 contact distances, validation
 * clearing bonds that stopped qualifying, the rigid_pair and settle_pair pair solvers, the
 * structure, relax and bond passes, pool-parallel bonding matching single-lane bonding, and a
 * placed iron block falling intact. The fixture resets process state and the random stream before
 * each test and holds an open-world context, a grid, an identity map and a bond table that the
 * tests share.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <vector>

#include "core/settings.h"
#include "simulation/simulation.h"
#include "solver/bonds.h"
#include "solver/grid.h"
#include "solver/interactions.h"
#include "solver_test_util.h"

namespace graincove {
namespace {

using testing::at_rest;
using testing::in_state;

// A slot whose partner_id is 0 is empty, so this counts the occupied slots.
int bond_count(const Particle& p, const BondTable& bonds) {
    int n = 0;
    for (const Bond& b : bonds.of(p)) n += b.partner_id != 0;
    return n;
}

// Checks only p's own slots. Whether the partner names p back is tested by a second call with the
// arguments swapped.
bool names(const Particle& p, const Particle& partner, const BondTable& bonds) {
    for (const Bond& b : bonds.of(p)) {
        if (b.partner_id == partner.id) return true;
    }
    return false;
}

class BondsTest : public ::testing::Test {
protected:
    // Resetting both before every test makes ids and random draws start identically in each test.
    void SetUp() override {
        reset_process_state();
        reset_random();
    }
    /// Two particles of `e` on a horizontal line, `factor` contact distances apart.
    static std::vector<Particle> pair_at(Element e, float factor, Element other = kNoElement) {
        // Both particles start at (500, 500), and the second is moved right by factor ×
        // contact_distance. For example, a factor of 1.2 leaves them 1.2 C apart. The second
        // particle is of element `other` when one is given, otherwise of `e`.
        std::vector<Particle> ps{at_rest(e, 500, 500), at_rest(other == kNoElement ? e : other, 500, 500)};
        ps[1].position.x += factor * contact_distance(ps[0], ps[1]);
        return ps;
    }
    PairContext ctx = testing::open_world();
    SpatialGrid grid;
    IdentityMap map;
    BondTable bonds;
};

TEST_F(BondsTest, IdentityMapFindsCurrentIndicesOnly) {
    // Consecutive identities (table indexed by identity) and scattered ones
    // (hashed); a rebuild forgets identities that left the array.
    for (const std::uint64_t stride : {1ull, 1000ull, 0x100000001ull}) {
        std::vector<Particle> ps(300);
        for (std::size_t i = 0; i < ps.size(); ++i) ps[i].id = 5 + stride * i;
        build_identity_map(ps, map);
        EXPECT_EQ(map.size(), ps.size());
        for (std::size_t i = 0; i < ps.size(); i += 7) {
            ASSERT_NE(map.find(ps[i].id), map.end()) << stride;
            EXPECT_EQ(map.find(ps[i].id)->second, i) << stride;
        }
        // Id 4 lies just below the first id and back().id + 1 just past the last, so neither may
        // be found, and at() on a missing id throws out_of_range.
        EXPECT_FALSE(map.contains(4));
        EXPECT_FALSE(map.contains(ps.back().id + 1));
        EXPECT_THROW(map.at(4), std::out_of_range);

        // After the erase, the particle that was at index 100 is at index 0. The rebuilt map must
        // point its id at 0 and forget id 5.
        ps.erase(ps.begin(), ps.begin() + 100);  // compaction: indices shift
        build_identity_map(ps, map);
        EXPECT_FALSE(map.contains(5)) << stride;
        EXPECT_EQ(map.at(ps[0].id), 0u) << stride;
        EXPECT_EQ(map.count(ps[199].id), 1u) << stride;
    }
}

TEST_F(BondsTest, BondsFormOnlyNearTheLatticeSpacing) {
    struct Case {
        const char* name;
        std::vector<Particle> ps;
        bool bonds;
    };
    // The case names give the window: 0.84 × 1.2 = 1.008 C to 1.08 × 1.2 = 1.296 C. So 1.01 and
    // 1.29 fall inside, and 0.99 and 1.35 fall outside. Mixing elements or using sand yields no
    // bond.
    const Case cases[] = {
        {"iron at 1.2 C", pair_at(el::Iron, 1.2f), true},
        {"iron at 1.01 C (just inside 0.84 x 1.2)", pair_at(el::Iron, 1.01f), true},
        {"iron at 1.29 C (just inside 1.08 x 1.2)", pair_at(el::Iron, 1.29f), true},
        {"iron at 1.35 C", pair_at(el::Iron, 1.35f), false},
        {"iron at 0.99 C", pair_at(el::Iron, 0.99f), false},
        {"stone at 1.2 C", pair_at(el::Stone, 1.2f), true},
        {"iron with tungsten", pair_at(el::Iron, 1.2f, el::Tungsten), false},
        {"sand at 1.2 C", pair_at(el::Sand, 1.2f), false},
    };
    for (const Case& c : cases) {
        std::vector<Particle> ps = c.ps;
        try_bond(ps, bonds, 0, 1, ctx);
        EXPECT_EQ(names(ps[0], ps[1], bonds), c.bonds) << c.name;
        // Checked from both ends, because a bond must be written on both particles or on neither.
        EXPECT_EQ(names(ps[1], ps[0], bonds), c.bonds) << c.name;
        if (c.bonds) {
            const float r = testing::distance(ps[0], ps[1], ctx);
            // The rest length is the distance at the moment of bonding, stored in the first free
            // slot, which is slot 0 here.
            EXPECT_FLOAT_EQ(bonds.of(ps[0])[0].rest_length, r) << c.name;
            EXPECT_FLOAT_EQ(bonds.of(ps[1])[0].rest_length, r) << c.name;
            try_bond(ps, bonds, 1, 0, ctx);  // never a second slot for the same partner
            EXPECT_EQ(bond_count(ps[0], bonds), 1) << c.name;
        }
    }
    std::vector<Particle> molten = pair_at(el::Iron, 1.2f);
    molten[1] = in_state(molten[1], MatterState::Molten);
    try_bond(molten, bonds, 0, 1, ctx);
    // No bond forms when one side is molten.
    EXPECT_EQ(bond_count(molten[0], bonds), 0);
}

TEST_F(BondsTest, AFullParticleTakesNoNinthBond) {
    std::vector<Particle> ps = pair_at(el::Iron, 1.2f);
    // Every slot is filled with partners absent from ps, so the particle has no room for the real
    // neighbour.
    for (int s = 0; s < kBondSlots; ++s) bonds.writable(ps[0])[s] = {1000u + s, 9.6f};
    try_bond(ps, bonds, 0, 1, ctx);
    try_bond(ps, bonds, 1, 0, ctx);
    EXPECT_FALSE(names(ps[0], ps[1], bonds));
    // The partner also stays bondless, because a bond that cannot be written on one side is not
    // written on either.
    EXPECT_EQ(bond_count(ps[1], bonds), 0);

    bonds.writable(ps[0])[5] = Bond{};  // one slot free again: the new bond takes it
    try_bond(ps, bonds, 0, 1, ctx);
    // The new bond takes the freed slot 5 on ps[0] and the first free slot, 0, on ps[1].
    EXPECT_EQ(bonds.of(ps[0])[5].partner_id, ps[1].id);
    EXPECT_EQ(bonds.of(ps[1])[0].partner_id, ps[0].id);
}

TEST_F(BondsTest, ValidationClearsBondsThatNoLongerQualify) {
    struct Case {
        const char* name;
        // The captureless lambdas below convert to this plain function pointer.
        void (*change)(std::vector<Particle>&, BondTable&);
        bool kept;
    };
    // The two rest-length cases place the tolerance for disagreement between +0.005, which keeps
    // the bond, and +0.02, which clears it.
    const Case cases[] = {
        {"unchanged", [](std::vector<Particle>&, BondTable&) {}, true},
        {"one side melted", [](std::vector<Particle>& ps, BondTable&) { ps[1] = in_state(ps[1], MatterState::Molten); }, false},
        {"one side converted", [](std::vector<Particle>& ps, BondTable&) { ps[0].element = el::Tungsten; }, false},
        {"partner erased", [](std::vector<Particle>& ps, BondTable&) { ps.erase(ps.begin() + 1); }, false},
        {"rest lengths disagree", [](std::vector<Particle>& ps, BondTable& bonds) { bonds.writable(ps[1])[0].rest_length += 0.02f; }, false},
        {"rest lengths within tolerance", [](std::vector<Particle>& ps, BondTable& bonds) { bonds.writable(ps[1])[0].rest_length += 0.005f; }, true},
        {"partner forgot the bond", [](std::vector<Particle>& ps, BondTable& bonds) { bonds.writable(ps[1])[0] = Bond{}; }, false},
        {"rest length beyond the band",
         [](std::vector<Particle>& ps, BondTable& bonds) {
             // Both sides agree here, but 1.5 × 9.6 lies outside the band that validation accepts.
             bonds.writable(ps[0])[0].rest_length = 1.5f * 9.6f;
             bonds.writable(ps[1])[0].rest_length = 1.5f * 9.6f;
         },
         false},
        {"slot repeats a partner",
         [](std::vector<Particle>& ps, BondTable& bonds) { bonds.writable(ps[0])[4] = bonds.of(ps[0])[0]; }, true},
    };
    for (const Case& c : cases) {
        std::vector<Particle> ps = pair_at(el::Iron, 1.2f);
        // In the "partner erased" case the water slides to index 1. A stale index would then point
        // the bond at the water rather than at a missing partner.
        ps.push_back(at_rest(el::Water, 100, 100));  // a bystander that keeps indices honest
        try_bond(ps, bonds, 0, 1, ctx);
        ASSERT_TRUE(names(ps[0], ps[1], bonds));
        c.change(ps, bonds);
        build_identity_map(ps, map);
        validate_bonds(ps, bonds, map);
        EXPECT_EQ(bonds.of(ps[0])[0].partner_id != 0, c.kept) << c.name;
        // Slot 4 is checked in every case. In the "slot repeats a partner" case, slot 0 survives
        // while its copy in slot 4 is cleared.
        EXPECT_EQ(bonds.of(ps[0])[4].partner_id, 0u) << c.name;  // a repeated partner never survives
        // ps[1]'s count is checked only when ps[1] is still the iron partner, meaning it was
        // neither erased nor converted.
        if (ps.size() == 3 && ps[1].element == el::Iron) {
            EXPECT_EQ(bond_count(ps[1], bonds), c.kept ? 1 : 0) << c.name;
        }
    }
}

TEST_F(BondsTest, RigidPairDrawsTowardTheLatticeWithinReach) {
    struct Case {
        const char* name;
        Element e;
        float factor;
        bool moved;
    };
    // A moved pair closes by stiffness × (factor − 1.2) × C. So 1.40 C becomes 1.40 − 0.342 × 0.2
    // = 1.3316 C, and 1.10 C becomes 1.1342 C, pushed outward. Iron's reach ends between 1.40 and
    // 1.45 C, diamond still moves at 1.45 C, and stone does not move at 1.43 C.
    const Case cases[] = {
        {"iron at 1.40 C", el::Iron, 1.40f, true},
        {"iron at 1.45 C", el::Iron, 1.45f, false},
        {"diamond at 1.45 C", el::Diamond, 1.45f, true},
        {"stone at 1.43 C", el::Stone, 1.43f, false},
        {"iron at 1.10 C is pushed out", el::Iron, 1.10f, true},
    };
    const float stiffness = 0.342f;
    for (const Case& c : cases) {
        std::vector<Particle> ps = pair_at(c.e, c.factor);
        const float contact = contact_distance(ps[0], ps[1]);
        rigid_pair(ps, 0, 1, ctx, stiffness);
        const float after = testing::distance(ps[0], ps[1], ctx);
        const float expected = c.moved ? c.factor * contact - stiffness * (c.factor - 1.2f) * contact : c.factor * contact;
        EXPECT_NEAR(after, expected, 1e-4f) << c.name;
        // rigid_pair moves positions only, so the velocity must stay zero.
        EXPECT_EQ(ps[0].velocity, Vec2{}) << c.name;  // positions only
    }
}

TEST_F(BondsTest, RigidPairSettlesOtherPairsWithARigidMember) {
    // Sand overlapping Iron is settled at full strength; two Sand grains are
    // not the structure pass's business.
    for (const Element other : {el::Iron, el::Sand}) {
        std::vector<Particle> ps = pair_at(el::Sand, 0.8f, other);
        const float before = testing::distance(ps[0], ps[1], ctx);
        rigid_pair(ps, 0, 1, ctx, 0.1f);
        const float after = testing::distance(ps[0], ps[1], ctx);
        if (other == el::Iron) {
            // Even with stiffness 0.1, a pair with a rigid member ends exactly at contact
            // distance.
            EXPECT_NEAR(after, contact_distance(ps[0], ps[1]), 1e-4f);
        } else {
            EXPECT_EQ(after, before);
        }
    }
}

TEST_F(BondsTest, SettlePairFrictionAndElasticSeparation) {
    // A Sand grain sliding on an Iron plate, 1 unit into it.
    const float stiffness = 0.5f;
    for (const bool elastic : {false, true}) {
        const PairContext c{ctx.world, elastic ? 1.0f : 0.0f, false};
        std::vector<Particle> ps{at_rest(el::Iron, 500, 500), at_rest(el::Sand, 500, 500)};
        const float contact = contact_distance(ps[0], ps[1]);
        const float r = contact - 1.0f;
        // The sand grain is raised by r = contact − 1, so it overlaps the plate by 1 unit and
        // slides at 20 along x, tangential to the contact.
        ps[1].position.y -= r;  // above the plate
        ps[1].velocity = {20.0f, 0.0f};
        settle_pair(ps, 0, 1, c, stiffness);
        EXPECT_NEAR(testing::distance(ps[0], ps[1], c), contact, 1e-4f);
        // Tangential: scaled by r / contact by the push, then friction.
        const float expected_slide = 20.0f * r / contact * std::exp(-kGranularFrictionRate * stiffness / 60.0f);
        EXPECT_NEAR((ps[1].velocity - ps[0].velocity).x, expected_slide, 1e-3f) << elastic;
        const float separation = testing::normal_speed(ps[0], ps[1], c);
        // The elastic separation is 3.5 × stiffness × overlap = 3.5 × 0.5 × 1 = 1.75. The
        // inelastic separation is 0.
        EXPECT_NEAR(separation, elastic ? 3.5f * stiffness * 1.0f : 0.0f, 1e-4f) << elastic;
    }
}

TEST_F(BondsTest, SettlePairImpulseIsPartlyElasticUnderTheElasticFlag) {
    for (const bool elastic : {false, true}) {
        const PairContext c{ctx.world, elastic ? 1.0f : 0.0f, false};
        std::vector<Particle> ps = pair_at(el::Water, 0.9f);
        const float overlap = 0.1f * contact_distance(ps[0], ps[1]);
        ps[0].velocity = {10.0f, 0.0f};
        ps[1].velocity = {-10.0f, 0.0f};
        settle_pair(ps, 0, 1, c, 0.5f);
        // Inelastic: the approach stops. Elastic: 0.55 of it is taken out,
        // then the separation kick 3.5 x stiffness x overlap is added.
        const float expected = elastic ? -20.0f * 0.45f + 3.5f * 0.5f * overlap : 0.0f;
        EXPECT_NEAR(testing::normal_speed(ps[0], ps[1], c), expected, 1e-3f) << elastic;
    }
}

TEST_F(BondsTest, PassesOnTheGrid) {
    // Relax separates an overlapping Water pair; the structure pass draws a
    // loose Iron pair in and leaves Water alone.
    std::vector<Particle> ps = pair_at(el::Water, 0.5f);
    std::vector<Particle> iron = pair_at(el::Iron, 1.4f);
    // The iron pair is moved to y = 300, far from the water pair at y = 500, so the two pairs do
    // not interact.
    iron[0].position.y = iron[1].position.y = 300.0f;
    ps.insert(ps.end(), iron.begin(), iron.end());
    const float contact_water = contact_distance(ps[0], ps[1]);
    const float contact_iron = contact_distance(ps[2], ps[3]);

    structure_pass(ps, grid, ctx, 0.5f);
    EXPECT_NEAR(testing::distance(ps[0], ps[1], ctx), 0.5f * contact_water, 1e-4f);
    // The structure pass at 0.5 draws the iron from 1.4 C to 1.4 − 0.5 × 0.2 = 1.3 C and leaves
    // the water at 0.5 C.
    EXPECT_NEAR(testing::distance(ps[2], ps[3], ctx), 1.3f * contact_iron, 1e-4f);

    relax_pass(ps, grid, ctx, 0.5f);
    // The relax pass brings the water pair fully out to contact and skips the bondable iron.
    EXPECT_NEAR(testing::distance(ps[0], ps[1], ctx), contact_water, 1e-4f);
    EXPECT_NEAR(testing::distance(ps[2], ps[3], ctx), 1.3f * contact_iron, 1e-4f);  // bondable: not relax's
}

TEST_F(BondsTest, BondPassPullsTowardRestLengthOrBreaks) {
    struct Case {
        const char* name;
        float stretch;  // distance / rest length
        bool melt;
        bool kept;
    };
    // The case names put the tear point at a stretch of 1.65. A molten member breaks the bond even
    // at its rest length.
    const Case cases[] = {
        {"stretched", 1.3f, false, true},
        {"compressed", 0.9f, false, true},
        {"torn beyond 1.65", 1.7f, false, false},
        {"melted", 1.0f, true, false},
    };
    const float factor = 0.342f;
    for (const Case& c : cases) {
        std::vector<Particle> ps = pair_at(el::Iron, 1.2f);
        try_bond(ps, bonds, 0, 1, ctx);
        const float rest = bonds.of(ps[0])[0].rest_length;
        // The partner is placed at stretch × rest along x, so only the bond's rest length sets the
        // scale.
        ps[1].position.x = ps[0].position.x + c.stretch * rest;
        ps[1].velocity = {6.0f, 0.0f};
        if (c.melt) ps[1] = in_state(ps[1], MatterState::Molten);
        build_identity_map(ps, map);
        bond_pass(ps, bonds, map, ctx, factor);
        EXPECT_EQ(names(ps[0], ps[1], bonds), c.kept) << c.name;
        EXPECT_EQ(names(ps[1], ps[0], bonds), c.kept) << c.name;
        if (c.kept) {
            // For example, a stretch of 1.3 ends at 1.3 − 0.342 × 0.3 = 1.1974 rest, and a
            // compression of 0.9 ends at 0.9342 rest.
            const float expected = c.stretch * rest - factor * (c.stretch - 1.0f) * rest;
            EXPECT_NEAR(testing::distance(ps[0], ps[1], ctx), expected, 1e-4f) << c.name;
            // The relative normal speed of 6 loses the same share: 6 × 0.658 = 3.948.
            EXPECT_NEAR(testing::normal_speed(ps[0], ps[1], ctx), 6.0f * (1.0f - factor), 1e-4f) << c.name;
            EXPECT_NEAR(ps[0].velocity.x + ps[1].velocity.x, 6.0f, 1e-4f) << c.name;  // momentum kept
        }
    }
}

TEST_F(BondsTest, BondingOnAPoolBondsAsOnOneLane) {
    // Lattices of two rigid elements with jitter, some particles already
    // bonded or full, loose sand between: the pool sweeps bands at once and
    // must make the same bonds, with the same rest lengths, in the same slots.
    const Workers pool(3);
    std::uint32_t seed = 4242;
    auto uniform = [&seed] {
        // This is a linear congruential step modulo 2^32. Its top 24 bits divided by 2^24 give a
        // value in [0, 1), which the jitter then centres on zero.
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float>(seed >> 8) / 16777216.0f;
    };
    for (const bool wrap : {false, true}) {
        SCOPED_TRACE(::testing::Message() << "wrap " << wrap);
        const PairContext world{Rect{0, 0, 640, 480}, 0.0f, wrap};
        std::vector<Particle> ps;
        const Particle probe = at_rest(el::Iron, 0, 0);
        const float spacing = 1.2f * contact_distance(probe, probe);
        for (int row = 0; row < 48; ++row) {
            for (int col = 0; col < 60; ++col) {
                // The grid is cut into 12 × 12 blocks. A block whose (col/12 + row/12) is
                // divisible by 3 is sand, otherwise iron on the left 30 columns and tungsten on
                // the right. For example, col 0 of row 0 is sand, col 12 is iron, and col 36 is
                // sand.
                const Element e = (col / 12 + row / 12) % 3 == 0 ? el::Sand : (col < 30 ? el::Iron : el::Tungsten);
                const float jitter = 0.12f * spacing;
                ps.push_back(at_rest(e, 2.0f + spacing * (col + 0.5f * (row % 2)) + jitter * (uniform() - 0.5f),
                                     2.0f + spacing * 0.8660254f * row + jitter * (uniform() - 0.5f)));
            }
        }
        BondTable one_table;
        for (std::size_t i = 0; i < ps.size(); i += 11) {
            if (!is_rigid_solid(ps[i])) continue;
            BondSlots& slots = one_table.writable(ps[i]);
            const int used = i % 3 == 0 ? kBondSlots : 1;  // full, or holding one bond already
            // Every 11th rigid particle starts full when i % 3 == 0 and with one bond otherwise.
            // Its partner ids begin at 1000000, and the count below excludes them.
            for (int s = 0; s < used; ++s) slots[s] = {1000000u + i * 8 + s, spacing};
        }
        std::vector<Particle> one = ps;
        std::vector<Particle> many = ps;
        BondTable many_table = one_table;
        bonding_pass(one, one_table, grid, world);
        // The many copy is given table entries up front, and the check confirms that exactly the
        // rigid solids received one.
        give_bond_entries(many, many_table);
        for (const Particle& p : many) EXPECT_EQ(many_table.find(p) != nullptr, is_rigid_solid(p));
        SpatialGrid pool_grid;
        bonding_pass(many, many_table, pool_grid, world, pool);
        int bond_ends = 0;
        for (std::size_t i = 0; i < ps.size(); ++i) {
            const BondSlots& a = one_table.of(one[i]);
            const BondSlots& b = many_table.of(many[i]);
            for (int s = 0; s < kBondSlots; ++s) {
                // Partner ids and rest lengths must match slot for slot, exactly, not merely as
                // sets.
                ASSERT_EQ(a[s].partner_id, b[s].partner_id) << "particle " << i << " slot " << s;
                ASSERT_EQ(a[s].rest_length, b[s].rest_length) << "particle " << i << " slot " << s;
                bond_ends += a[s].partner_id != 0 && a[s].partner_id < 1000000u;
            }
        }
        // More than 3000 new ends means more than 1500 new bonds.
        EXPECT_GT(bond_ends, 2 * 1500);  // the lattices did bond
    }
}

TEST_F(BondsTest, APlacedIronBlockBondsAndKeepsItsShapeOnTheFloor) {
    // A hexagonal block at 1.2 x contact spacing, as the brush places it,
    // falls onto the floor under gravity; the solver passes run in the
    // order of the step's stages.
    const PairContext walls{Rect{0, 0, 400, 300}, 0.0f, false};
    std::vector<Particle> ps;
    const Particle probe = at_rest(el::Iron, 0, 0);
    const float spacing = 1.2f * contact_distance(probe, probe);
    for (int row = 0; row < 6; ++row) {
        for (int col = 0; col < 8; ++col) {
            // An 8-wide, 6-tall hexagonal block at 1.2 C spacing, starting at (150, 200).
            ps.push_back(at_rest(el::Iron, 150.0f + spacing * (col + 0.5f * (row % 2)), 200.0f + spacing * 0.8660254f * row));
        }
    }
    bonding_pass(ps, bonds, grid, walls);
    int bond_ends = 0;
    for (const Particle& p : ps) {
        bond_ends += bond_count(p, bonds);
        EXPECT_GE(bond_count(p, bonds), 2);
        for (const Bond& b : bonds.of(p)) {
            if (b.partner_id != 0) {
                EXPECT_NEAR(b.rest_length, spacing, 1e-3f);
            }
        }
    }
    // The block has 6 rows × 7 horizontal edges = 42 and 5 row gaps × 15 diagonal edges = 75,
    // which makes 117 bonds and 234 ends.
    EXPECT_EQ(bond_ends, 2 * (6 * 7 + 5 * 15));  // every lattice edge of the block, counted from both ends

    const std::vector<Particle> placed = ps;
    const float dt = 1.0f / 120.0f;
    for (int step = 0; step < 240; ++step) {
        // The map is rebuilt and the bonds validated at the start of every step, before bond_pass
        // looks partners up by id.
        build_identity_map(ps, map);
        validate_bonds(ps, bonds, map);
        for (Particle& p : ps) {
            // Gravity of 92 per second squared is applied by hand. The floor then clamps y to 300
            // − radius and zeroes any downward, that is positive-y, velocity.
            p.velocity.y += 92.0f * dt;
            p.position += p.velocity * dt;
            p.position.y = std::fmin(p.position.y, 300.0f - p.radius);
            if (p.position.y >= 300.0f - p.radius) p.velocity.y = std::fmin(p.velocity.y, 0.0f);
        }
        // The passes run in the same order as the step's stages, with the grid rebuilt explicitly
        // before contact_pass.
        interaction_pass(ps, grid, walls, dt, 2, interaction_options(settings()));
        relax_pass(ps, grid, walls, 0.5f);
        grid.build(ps, walls.world, false);
        contact_pass(ps, bonds, grid, walls);
        structure_pass(ps, grid, walls, 0.342f);
        bond_pass(ps, bonds, map, walls, 0.342f);
    }
    float worst = 0.0f;
    int kept = 0;
    float lowest = 0.0f;
    for (const Particle& p : ps) {
        // Because y grows downward, the largest y marks the lowest particle.
        lowest = std::fmax(lowest, p.position.y);
        for (const Bond& b : bonds.of(p)) {
            if (b.partner_id == 0) continue;
            ++kept;
            // The partner's index comes from the map built at the start of the last step.
            const Particle& q = ps[map.find(b.partner_id)->second];
            worst = std::fmax(worst, std::fabs(testing::distance(p, q, walls) / b.rest_length - 1.0f));
        }
    }
    EXPECT_NEAR(lowest, 296.0f, 1.0f);  // landed on the floor
    // No bond broke, and every surviving bond is within 5% of its rest length.
    EXPECT_EQ(kept, bond_ends);
    EXPECT_LT(worst, 0.05f);
    // Rigid: the block's width is that of the placed block.
    EXPECT_NEAR(ps[7].position.x - ps[0].position.x, placed[7].position.x - placed[0].position.x, 1.0f);
}

}  // namespace
}  // namespace graincove
