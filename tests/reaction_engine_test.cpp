// The matching engine: selectors, the gate, row eligibility, products and
// pending products, and the pair, single and triple passes on Generic rows.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>

#include "chemistry/chemistry.h"
#include "chemistry/reaction_engine.h"
#include "chemistry_test_support.h"
#include "simulation/simulation.h"

namespace graincove {
namespace {

using testing::ChemistryTest;
using testing::make;

// Unit contact direction along +x; `touch` hands it to the pair pass with a gap of 8 and a contact
// spacing equal to the sum of the two radii.
constexpr Vec2 kRight{1.0f, 0.0f};

/// Pair pass for two particles touching along x.
bool touch(Particle& a, Particle& b) { return react_pair(a, b, 8.0f, a.radius + b.radius, kRight); }

// =============================================================================
// Selectors and gate
// =============================================================================

struct SelectorCase {
    // Label streamed into the failure message, so a failing row of the parameter table can be told
    // apart from the others.
    const char* what;
    Selector selector;
    Element element;
    float temperature;
    // Copied into `level_a` before matching; the WetSoil cases show dirt counts as wet at 0.5 but
    // not at 0.49, so the bound is inclusive.
    float wetness;
    bool matches;
};

// Joins the chemistry fixture's setup with value parameters, so each table row runs on a freshly
// prepared chemistry state.
class SelectorMatches : public ChemistryTest, public ::testing::WithParamInterface<SelectorCase> {};

TEST_P(SelectorMatches, FollowsKindElementAndState) {
    const SelectorCase& c = GetParam();
    // `make` derives the state from the temperature (salt at 300 is no longer Solid, water at 120
    // is Vapour), so each case picks its state through the temperature it passes.
    Particle p = make(c.element, c.temperature);
    p.level_a = c.wetness;
    EXPECT_EQ(selector_matches(c.selector, p), c.matches) << c.what;
}

using K = SelectorKind;
// The HotMaterial pair pins a strict bound: molten iron is hot only above its melting point plus
// 12, so with a melting point of 170, 183 matches and 182 does not.
INSTANTIATE_TEST_SUITE_P(
    Kinds, SelectorMatches,
    ::testing::Values(
        SelectorCase{"Salt solid", make_selector(K::Solid, el::Salt), el::Salt, 22, 0, true},
        SelectorCase{"Salt molten is not solid", make_selector(K::Solid, el::Salt), el::Salt, 300, 0, false},
        SelectorCase{"Water vapour", make_selector(K::Vapour, el::Water), el::Water, 120, 0, true},
        SelectorCase{"liquid water is not vapour", make_selector(K::Vapour, el::Water), el::Water, 50, 0, false},
        SelectorCase{"element any state", make_selector(K::Element, el::Water), el::Water, -5, 0, true},
        SelectorCase{"other element", make_selector(K::Element, el::Water), el::Brine, 22, 0, false},
        SelectorCase{"never", make_selector(K::Never), el::Water, 22, 0, false},
        SelectorCase{"any", make_selector(K::Any), el::Photon, 22, 0, true},
        SelectorCase{"powder: solid pebble", make_selector(K::Powder), el::Pebble, 22, 0, true},
        SelectorCase{"powder: molten sand", make_selector(K::Powder), el::Sand, 300, 0, false},
        SelectorCase{"powder: stone is rigid", make_selector(K::Powder), el::Stone, 22, 0, false},
        SelectorCase{"aqueous: liquid deuterium", make_selector(K::Aqueous), el::Deuterium, 22, 0, true},
        SelectorCase{"aqueous: ice below zero", make_selector(K::Aqueous), el::Ice, -5, 0, false},
        SelectorCase{"aqueous: acid is not watery", make_selector(K::Aqueous), el::Acid, 22, 0, false},
        SelectorCase{"wet soil: mud", make_selector(K::WetSoil), el::Mud, 22, 0, true},
        SelectorCase{"wet soil: dirt at 0.5", make_selector(K::WetSoil), el::Dirt, 22, 0.5f, true},
        SelectorCase{"wet soil: dirt at 0.49", make_selector(K::WetSoil), el::Dirt, 22, 0.49f, false},
        SelectorCase{"igniter: plasma", make_selector(K::Igniter), el::Plasma, 600, 0, true},
        SelectorCase{"reactive gas: deuterium", make_selector(K::ReactiveGas), el::Deuterium, 22, 0, true},
        SelectorCase{"reactive gas: ozone", make_selector(K::ReactiveGas), el::Ozone, 22, 0, false},
        SelectorCase{"combustible: CH4", make_selector(K::Combustible), el::CH4, 22, 0, true},
        SelectorCase{"combustible: oxygen", make_selector(K::Combustible), el::Oxygen, 22, 0, false},
        SelectorCase{"hot: molten iron at 183", make_selector(K::HotMaterial), el::Iron, 183, 0, true},
        SelectorCase{"hot: molten iron at 182", make_selector(K::HotMaterial), el::Iron, 182, 0, false},
        SelectorCase{"hot: fire at any temperature", make_selector(K::HotMaterial), el::Fire, 20, 0, true},
        SelectorCase{"hot: sand is not listed", make_selector(K::HotMaterial), el::Sand, 700, 0, false},
        SelectorCase{"corrodible: iron", make_selector(K::Corrodible), el::Iron, 22, 0, true},
        SelectorCase{"corrodible: brine", make_selector(K::Corrodible), el::Brine, 22, 0, true},
        SelectorCase{"corrodible: water", make_selector(K::Corrodible), el::Water, 22, 0, false},
        SelectorCase{"corrodible: graphite", make_selector(K::Corrodible), el::Graphite, 22, 0, false},
        SelectorCase{"corrodible: sulfur vapour", make_selector(K::Corrodible), el::SulfurVapor, 500, 0, false},
        SelectorCase{"radiation: neutron", make_selector(K::Radiation), el::Neutron, 22, 0, true},
        SelectorCase{"extinguisher: refrigerant", make_selector(K::Extinguisher), el::Refrigerant, 22, 0, true},
        SelectorCase{"extinguisher: water", make_selector(K::Extinguisher), el::Water, 22, 0, false}));

// Each case gives both particles' elements and temperatures; `make` turns each temperature into a
// state, so a case can test liquid against frozen or molten against solid.
struct GateCase {
    const char* what;
    Element a;
    float ta;
    Element b;
    float tb;
    bool open;
};

// Parameterised over the chemistry fixture, like the selector table above.
class ReactionGate : public ChemistryTest, public ::testing::WithParamInterface<GateCase> {};

TEST_P(ReactionGate, OpensOnlyForPairsThatMayReact) {
    const GateCase& c = GetParam();
    Particle a = make(c.a, c.ta);
    Particle b = make(c.b, c.tb);
    // The gate is checked in both argument orders, so any rule that looked at only one side would
    // fail here.
    EXPECT_EQ(reaction_gate(a, b), c.open) << c.what;
    EXPECT_EQ(reaction_gate(b, a), c.open) << c.what << " (swapped)";
}

// The lead cases bracket the "hot" bound: lead's melting point plus 12 lies between 150 and 160,
// so water meets hot lead only at the higher temperature.
INSTANTIATE_TEST_SUITE_P(
    Tests, ReactionGate,
    ::testing::Values(GateCase{"photon with inert stone", el::Photon, 22, el::Stone, 22, true},
                      GateCase{"granular clay with liquid water", el::Clay, 22, el::Water, 22, true},
                      GateCase{"granular clay with ice", el::Clay, 22, el::Ice, -10, false},
                      GateCase{"water with hot molten lead", el::Water, 22, el::Lead, 160, true},
                      GateCase{"water with barely molten lead", el::Water, 22, el::Lead, 150, false},
                      GateCase{"eager oxygen with inert stone", el::Oxygen, 22, el::Stone, 22, true},
                      GateCase{"two inert", el::Water, 22, el::Stone, 22, false},
                      GateCase{"two stardust", el::Stardust, 22, el::Stardust, 22, false},
                      GateCase{"inert with non-inert", el::Water, 22, el::Iron, 22, true},
                      GateCase{"two non-inert", el::Sand, 22, el::Sand, 22, true}));

// The gate answers from a per-element-pair table; check it against the
// tests written out one by one, for every pair of elements in every state at
// a cold and a hot temperature.
TEST_F(ChemistryTest, GateTableAgreesWithTheTestsInOrder) {
    // Small membership helper for the element lists below.
    auto in = [](Element e, std::initializer_list<Element> set) {
        return std::find(set.begin(), set.end(), e) != set.end();
    };
    // These elements count as "wet" only in the Molten state, so ice or steam of the same element
    // does not open the granular or hot rules.
    const std::initializer_list<Element> watery{el::Water, el::Brine, el::Snow, el::Ice, el::AlkalineWater,
                                                el::SaltWater, el::Deuterium};
    // An element on this list is hot only when it is not Solid and its temperature is strictly
    // above its melting point plus 12; Fire and Plasma are hot at any temperature.
    const std::initializer_list<Element> hot_list{
        el::Iron, el::Tungsten, el::Silicon, el::Aluminum, el::Magnesium, el::Calcium, el::Sodium, el::Chloride,
        el::Stone, el::Pebble, el::Quartz, el::Titanium, el::Lead, el::Copper, el::Nickel, el::Basalt,
        el::Granite, el::Limestone, el::Olivine, el::Pyrite, el::Ceramic, el::Lava, el::Mercury};
    // If either particle is on this list the gate opens, whatever the other particle is.
    const std::initializer_list<Element> eager{el::Fire, el::Plasma, el::Refrigerant, el::Acid, el::Thermite,
                                               el::Oxygen, el::Sawdust, el::OrganicMatter, el::Gunpowder, el::Coal,
                                               el::Oil, el::CH4, el::Hydrogen, el::Deuterium};
    // The gate closes only when both particles are on this list and none of the earlier rules
    // opened it.
    const std::initializer_list<Element> inert{
        el::Water, el::Tungsten, el::Clay, el::Bacteria, el::Carbon, el::Silicon, el::Aluminum, el::Magnesium,
        el::Calcium, el::Sodium, el::Chloride, el::Snow, el::Stone, el::Pebble, el::Ice, el::Titanium, el::Lead,
        el::Diamond, el::Ceramic, el::Base, el::Mercury, el::CO, el::Uranium, el::Plutonium, el::Stardust};
    // Granularity is read from ranges of numeric element values, taken as given here rather than
    // from a list of names.
    auto granular = [](Element e) { return (e >= 4 && e <= 19) || (e >= 26 && e <= 30) || e == 32; };
    // Reference gate written as plain rules. Every rule before the last can only return true, so
    // their order never changes the answer; the final inert-with-inert test is the only way to
    // close. Each rule checks both sides, which makes the reference symmetric.
    auto gate = [&](const Particle& a, const Particle& b) {
        auto radiation = [](Element e) { return e == el::Proton || e == el::Neutron || e == el::Photon; };
        if (radiation(a.element) || radiation(b.element)) return true;
        auto wet = [&](const Particle& p) { return in(p.element, watery) && p.state == MatterState::Molten; };
        if ((granular(a.element) && wet(b)) || (granular(b.element) && wet(a))) return true;
        auto hot = [&](const Particle& h) {
            return h.element == el::Fire || h.element == el::Plasma ||
                   (h.state != MatterState::Solid && in(h.element, hot_list) &&
                    h.temperature > properties(h.element).melting_point + 12.0f);
        };
        if ((wet(a) && hot(b)) || (wet(b) && hot(a))) return true;
        if (in(a.element, eager) || in(b.element, eager)) return true;
        return !(in(a.element, inert) && in(b.element, inert));
    };
    // Each element is tried in all three states at 22 and at 900, with state and temperature set
    // independently, so combinations `make` would never produce (molten at 22, solid at 900) are
    // covered.
    std::vector<Particle> variants;
    for (int e = 0; e < kElementCount; ++e) {
        for (MatterState s : {MatterState::Solid, MatterState::Molten, MatterState::Vapour}) {
            for (float t : {22.0f, 900.0f}) {
                Particle p = make(static_cast<Element>(e), 22);
                p.state = s;
                p.temperature = t;
                variants.push_back(p);
            }
        }
    }
    // Disagreements are counted rather than asserted one by one, so a table error across thousands
    // of ordered pairs gives a single failure instead of a flood.
    int mismatches = 0;
    for (const Particle& a : variants) {
        for (const Particle& b : variants) mismatches += reaction_gate(a, b) != gate(a, b);
    }
    EXPECT_EQ(mismatches, 0);
}

// The interaction pass asks the element-pair screen first and calls
// `pair_may_react` only where the screen says it depends on the particles:
// the two together must answer as `pair_may_react` does for every pair of
// elements in every state, cold and hot; and a pair the screen turns away
// for want of a reaction row must be one that `react_gated_pair` leaves
// untouched.
TEST_F(ChemistryTest, ReactionScreenAgreesWithPairMayReact) {
    // One byte per ordered element pair, indexed `ea * kElementCount + eb`. The loop below reads
    // it as 0 = never react, 1 = always pass, and 2 = ask `pair_may_react` on the actual
    // particles.
    const std::uint8_t* screen = pair_reaction_screen();
    int mismatches = 0;
    int asked = 0;
    for (int ea = 0; ea < kElementCount; ++ea) {
        for (int eb = 0; eb < kElementCount; ++eb) {
            const std::uint8_t answer = screen[ea * kElementCount + eb];
            // Only 0, 1 and 2 are handled by the emulation below, so any larger value stops this
            // pair at once.
            ASSERT_LE(answer, 2) << ea << " " << eb;
            // Counts element pairs whose answer depends on state or temperature; at least one such
            // pair must exist.
            asked += answer == 2;
            for (MatterState sa : {MatterState::Solid, MatterState::Molten, MatterState::Vapour}) {
                for (MatterState sb : {MatterState::Solid, MatterState::Molten, MatterState::Vapour}) {
                    for (float t : {22.0f, 900.0f}) {
                        // Only the first particle's temperature varies. The second stays at 22,
                        // and the state combinations cover the rest.
                        const ParticleKind a{static_cast<Element>(ea), sa, t};
                        const ParticleKind b{static_cast<Element>(eb), sb, 22.0f};
                        // Emulates the interaction pass: trust a 1, ask only on a 2, and reject a
                        // 0 without asking; this must equal asking every time.
                        const bool screened = answer == 1 || (answer == 2 && pair_may_react(a, b));
                        mismatches += screened != pair_may_react(a, b);
                    }
                }
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
    EXPECT_GT(asked, 0) << "water with hot material depends on the particles";
    // Sand with Sand passes the gate but has no reaction row.
    EXPECT_TRUE(reaction_gate(make(el::Sand, 22), make(el::Sand, 22)));
    // Sand with Sand shows the gate and the screen can differ: the gate opens, yet the screen
    // returns 0 because no reaction row exists.
    EXPECT_EQ(screen[el::Sand * kElementCount + el::Sand], 0);
    Particle a = make(el::Sand, 22);
    Particle b = make(el::Sand, 22);
    // The pair is placed 8 apart to match the distance handed to `react_gated_pair`.
    b.position = a.position + Vec2{8.0f, 0.0f};
    // Snapshots for byte comparison, so any field the call writes, even one not inspected by name,
    // makes the test fail.
    const Particle a0 = a, b0 = b;
    EXPECT_FALSE(react_gated_pair(a, b, 8.0f, 8.0f, Vec2{1.0f, 0.0f}));
    EXPECT_EQ(std::memcmp(&a, &a0, sizeof(Particle)), 0);
    EXPECT_EQ(std::memcmp(&b, &b0, sizeof(Particle)), 0);
}

// The interaction pass hands no pair farther apart than the reaction reach
// to the chemistry unless an element of the pair is marked as reacting
// beyond it: every other such pair, of any two elements, cold or hot, must
// come back untouched (while nearer, some of the same pairs react).
TEST_F(ChemistryTest, PairsBeyondTheReactionReachComeBackUntouched) {
    // One byte per element; a nonzero entry marks an element whose pairs may react beyond the
    // usual reach.
    const std::uint8_t* beyond = reacts_beyond_reach();
    const float s = 8.0f;
    // The next float above reach times scale is the nearest distance strictly outside the reach,
    // so the test sits right at the boundary.
    const float d = std::nextafter(pair_reaction_reach() * s, 1e9f);
    int touched = 0;
    int touched_within = 0;
    int marked = 0;
    for (int ea = 0; ea < kElementCount; ++ea) {
        marked += beyond[ea] != 0;
        for (int eb = 0; eb < kElementCount; ++eb) {
            // Pairs with a marked element may legitimately react at this range, so they are left
            // out.
            if (beyond[ea] || beyond[eb]) continue;
            // Cold and hot values on both sides (22/900 against -30/2500) reach the
            // temperature-dependent rows as well.
            for (float ta : {22.0f, 900.0f}) {
                for (float tb : {-30.0f, 2500.0f}) {
                    Particle a = make(static_cast<Element>(ea), ta);
                    Particle b = make(static_cast<Element>(eb), tb);
                    b.position = a.position + Vec2{d, 0.0f};
                    const Particle a0 = a, b0 = b;
                    // Three kinds of touch are counted: either call reporting a reaction, or any
                    // byte of either particle changing across both calls.
                    touched += react_gated_pair(a, b, d, s, Vec2{1.0f, 0.0f});
                    touched += react_pair(a, b, d, s, Vec2{1.0f, 0.0f});
                    touched += std::memcmp(&a, &a0, sizeof(Particle)) != 0 || std::memcmp(&b, &b0, sizeof(Particle)) != 0;
                    // The near copies start from the untouched snapshots, so the in-reach check
                    // sees exactly the same particles.
                    Particle near_a = a0, near_b = b0;
                    near_b.position = near_a.position + Vec2{s, 0.0f};
                    // At a distance equal to the scale the same pairs must react often, which
                    // shows the out-of-reach zero is not just a dead pass.
                    touched_within += react_pair(near_a, near_b, s, s, Vec2{1.0f, 0.0f});
                }
            }
        }
    }
    EXPECT_EQ(touched, 0);
    EXPECT_GT(touched_within, 100);
    // Exactly three elements are marked; the message names them.
    EXPECT_EQ(marked, 3) << "Proton, Neutron and Photon";
    EXPECT_TRUE(beyond[el::Photon]);
}

// =============================================================================
// Row eligibility
// =============================================================================

TEST_F(ChemistryTest, RowConditionsTestTheirPosition) {
    // `row` indexes the reaction table; `first` and `second` fill reactant positions 1 and 2 in
    // that order.
    struct Case {
        int row;
        Element first;
        float t1;
        Element second;
        float t2;
        bool passes;
    };
    // Each row is tried once just past its threshold and once at or below it, to pin strict
    // comparisons: row 9 passes with 146 but not with both at 145.
    const Case cases[] = {
        {9, el::Oxygen, 146, el::Hydrogen, 22, true},     // any reactant > 145
        {9, el::Oxygen, 145, el::Hydrogen, 145, false},
        {11, el::Oxygen, 22, el::Oil, 166, true},         // reactant 2 above its ignition (165)
        {11, el::Oxygen, 200, el::Oil, 165, false},
        {12, el::Gunpowder, 117, el::Sand, 22, true},     // reactant 1 above its ignition (116)
        {12, el::Coal, 175, el::Sand, 900, false},        // coal ignites above 175
        {14, el::Thermite, 22, el::Iron, 191, true},      // reactant 2 > melting point 170 + 20
        {14, el::Thermite, 900, el::Iron, 190, false},
        {16, el::Refrigerant, 22, el::Sand, 121, true},   // reactant 2 > 120
        {16, el::Refrigerant, 22, el::Sand, 120, false},
    };
    for (const Case& c : cases) {
        Particle a = make(c.first, c.t1);
        Particle b = make(c.second, c.t2);
        a.temperature = c.t1;  // above the creation cap where a case needs it
        b.temperature = c.t2;
        // The array order fixes reactant positions, and the row conditions test a particle by its
        // position, not by which argument it came in as.
        std::array<Particle*, 2> order{&a, &b};
        EXPECT_EQ(row_check(reaction_row(c.row), order), c.passes) << reaction_row(c.row).name << " " << c.t1 << "/" << c.t2;
    }
}

TEST_F(ChemistryTest, RefractoryBlocksTheSameNumberUntilCooldownAndAgeRunOut) {
    // Row 25's refractory period of 120 steps drives the age cases below.
    const ReactionRow& r04 = reaction_row(25);  // "R04 CO2 + Water -> Carbonic acid", 120 steps
    struct Case {
        // `mark` is the number of the last reaction a particle took part in; only a mark equal to
        // this row's number can block it.
        std::uint16_t mark;
        std::uint32_t cooldown;
        std::uint32_t age;
        bool passes;
    };
    // With mark 4, a nonzero cooldown blocks at any age and an age below 120 blocks with no
    // cooldown. The boundary is inclusive: 119 fails and 120 passes. Mark 5 or 0 never blocks.
    const Case cases[] = {
        {4, 0, 120, true},    // period over
        {4, 0, 119, false},   // too young
        {4, 1, 5000, false},  // cooling down
        {5, 50, 0, true},     // another reaction's mark does not block
        {0, 0, 0, true},      // fresh particle
    };
    for (const Case& c : cases) {
        Particle co2 = make(el::CO2, 22);
        Particle water = make(el::Water, 22);
        water.reaction_mark = c.mark;
        water.cooldown = c.cooldown;
        water.age = c.age;
        std::array<Particle*, 2> order{&co2, &water};
        EXPECT_EQ(row_check(r04, order), c.passes) << c.mark << " " << c.cooldown << " " << c.age;
        const ReactionRow copy = r04;  // a row outside the table reads its number from the name
        // The copy must reach the same verdict in every case as the table row itself.
        EXPECT_EQ(row_check(copy, order), c.passes) << "copy " << c.mark << " " << c.cooldown << " " << c.age;
    }
    // A row without a cooldown entry is never refractory.
    Particle mud = make(el::Mud, 22);
    Particle sand = make(el::Sand, 22);
    mud.reaction_mark = 91;
    mud.cooldown = 100;
    std::array<Particle*, 2> order{&mud, &sand};
    EXPECT_TRUE(row_check(reaction_row(112), order));
    // Wrong reactant count is refused rather than read out of range.
    std::array<Particle*, 1> one{&mud};
    EXPECT_FALSE(row_check(reaction_row(112), one));
}

// =============================================================================
// Generic rows of each arity
// =============================================================================

TEST_F(ChemistryTest, PairRowConvertsRemovesAndMarks) {
    Particle co2 = make(el::CO2, 10);
    // The water is placed 7 units to the right of the CO2.
    Particle water = make(el::Water, 30, {7, 0});
    // Passing the water first shows the row is found regardless of argument order.
    ASSERT_TRUE(touch(water, co2));  // either argument order finds the row
    EXPECT_EQ(co2.element, el::CarbonicAcid);
    // The product's 20 is the mean of the starting 10 and 30.
    EXPECT_FLOAT_EQ(co2.temperature, 20.0f);
    EXPECT_TRUE(water.expired);
    for (const Particle* p : {&co2, &water}) {
        // Both reactants take the row's number as their mark, the row's 120-step period as
        // cooldown, and an age reset to 0, which arms the refractory check for each.
        EXPECT_EQ(p->reaction_mark, 4);
        EXPECT_EQ(p->cooldown, 120u);
        EXPECT_EQ(p->age, 0u);
    }
}

TEST_F(ChemistryTest, SaltIntoWaterPrefersTheMaterialRowForSolidSalt) {
    // Solid salt: row 2 turns both into salt water.
    Particle salt = make(el::Salt, 22);
    Particle water = make(el::Water, 22);
    // Row 2 keeps both particles and converts each, unlike the molten case below where one
    // expires.
    ASSERT_TRUE(touch(salt, water));
    EXPECT_EQ(salt.element, el::SaltWater);
    EXPECT_EQ(water.element, el::SaltWater);
    EXPECT_FALSE(salt.expired || water.expired);
    EXPECT_EQ(salt.reaction_mark, 1);

    // Molten salt skips row 2 and meets "R01 Water + Salt -> saltwater".
    Particle hot_salt = make(el::Salt, 300);
    Particle more_water = make(el::Water, 22);
    ASSERT_TRUE(touch(more_water, hot_salt));
    EXPECT_EQ(more_water.element, el::SaltWater);
    EXPECT_TRUE(hot_salt.expired);
    // 161 is the mean of 300 and 22, so the surviving product takes the average temperature of its
    // reactants.
    EXPECT_FLOAT_EQ(more_water.temperature, 161.0f);
}

TEST_F(ChemistryTest, SingleRowsConvertAndQueue) {
    // A lone particle transforms only once it has lived the row's refractory time.
    Particle dust = make(el::SilicaDust, 40);
    // One step short of the 18000-step refractory time, so no single row may fire yet.
    dust.age = 17999;
    EXPECT_FALSE(react_single(dust));
    EXPECT_EQ(dust.element, el::SilicaDust);
    dust.age = 18000;
    ASSERT_TRUE(react_single(dust));
    EXPECT_EQ(dust.element, el::Quartz);
    // The conversion keeps the particle's own temperature of 40.
    EXPECT_FLOAT_EQ(dust.temperature, 40.0f);
    EXPECT_EQ(dust.reaction_mark, 20);
    // The cooldown is set to the same 18000 steps the row needed as age, so the new quartz cannot
    // repeat the row at once.
    EXPECT_EQ(dust.cooldown, 18000u);

    Particle sand = make(el::Sand, 22);
    // Neither sand nor a photon has a single-particle row, so both are left alone.
    EXPECT_FALSE(react_single(sand));
    Particle photon = make(el::Photon, 22);
    EXPECT_FALSE(react_single(photon));
}

TEST_F(ChemistryTest, CoalBelowIgnitionTurnsToGraphiteAboveItBurns) {
    // 170 is below coal's ignition bound of 175, so only the slow graphite row applies, and it
    // needs age.
    Particle cool = make(el::Coal, 170);
    EXPECT_FALSE(react_single(cool));  // too young for "R28"
    cool.age = 36000;
    // At age 36000 the slow row is old enough to fire.
    ASSERT_TRUE(react_single(cool));
    EXPECT_EQ(cool.element, el::Graphite);

    Particle hot = make(el::Coal, 176);
    // Above 175 the ignition row takes precedence at age 0, so the burning row is listed before
    // the graphite row.
    ASSERT_TRUE(react_single(hot));  // "Heated combustible material ignites" comes first
    EXPECT_EQ(hot.element, el::Fire);
    EXPECT_FLOAT_EQ(hot.temperature, 540.0f);
    // `level_a` on the new fire starts at 0.35 per the ignition row.
    EXPECT_FLOAT_EQ(hot.level_a, 0.35f);
}

TEST_F(ChemistryTest, TripleRowTriesEveryOrdering) {
    // "R39 Quartz + Clay + Sand -> granite", handed over in another order.
    Particle sand = make(el::Sand, 30);
    Particle quartz = make(el::Quartz, 60);
    Particle clay = make(el::Clay, 0);
    // The arguments are in a different order from the row's reactants; the triple pass must try
    // every permutation to find Quartz, Clay, Sand.
    ASSERT_TRUE(react_triple(sand, clay, quartz));
    EXPECT_EQ(quartz.element, el::Granite);
    // 30 is the mean of 30, 60 and 0, so the triple averages all three reactant temperatures.
    EXPECT_FLOAT_EQ(quartz.temperature, 30.0f);
    EXPECT_TRUE(sand.expired && clay.expired);
    EXPECT_FALSE(quartz.expired);
    EXPECT_EQ(quartz.reaction_mark, 39);

    Particle a = make(el::Sand, 22), b = make(el::Sand, 22), c = make(el::Quartz, 22);
    // Without clay no permutation can match, so every ordering must be rejected.
    EXPECT_FALSE(react_triple(a, b, c));
}

// =============================================================================
// Catalysts
// =============================================================================

TEST_F(ChemistryTest, CatalystCannotRepeatItsReactionButTakesPartInOthers) {
    // Clay catalyses R12 (120 steps).
    Particle clay = make(el::Clay, 22);
    Particle solution = make(el::AminoAcidSolution, 22);
    // Clay takes part as a catalyst: the solution converts while clay keeps its element but takes
    // the row's mark and cooldown.
    ASSERT_TRUE(touch(solution, clay));
    EXPECT_EQ(solution.element, el::AminoAcid);
    EXPECT_EQ(clay.element, el::Clay);
    Particle second = make(el::AminoAcidSolution, 22);
    // The clay now carries R12's mark with a live cooldown, so a second solution is refused.
    EXPECT_FALSE(touch(second, clay));
    EXPECT_EQ(second.element, el::AminoAcidSolution);
    Particle acid = make(el::Acid, 22);
    // The refractory check blocks only the same reaction number, so acid still corrodes the clay
    // and raises its `level_b`.
    EXPECT_TRUE(touch(acid, clay));  // corrosion is another reaction
    EXPECT_GT(clay.level_b, 0.0f);
    // Once the period has run out, it catalyses again.
    clay.cooldown = 0;
    clay.age = 120;
    EXPECT_TRUE(touch(second, clay));
    EXPECT_EQ(second.element, el::AminoAcid);

    // Nickel catalyses R50 (1800 steps), a triple.
    Particle nickel = make(el::Nickel, 22);
    Particle n2 = make(el::Nitrogen, 22), h2 = make(el::Hydrogen, 22);
    // Nickel is the catalyst in a triple; both gases become ammonia and the nickel stays nickel.
    ASSERT_TRUE(react_triple(n2, h2, nickel));
    EXPECT_EQ(n2.element, el::Ammonia);
    EXPECT_EQ(h2.element, el::Ammonia);
    EXPECT_EQ(nickel.element, el::Nickel);
    Particle n2b = make(el::Nitrogen, 22), h2b = make(el::Hydrogen, 22);
    // Nickel now blocks R50 for 1800 steps, so a fresh gas pair is refused.
    EXPECT_FALSE(react_triple(n2b, h2b, nickel));
    Particle sulfuric = make(el::SulfuricAcid, 22);
    // R48 is another number, so the blocked catalyst still reacts and is itself converted.
    EXPECT_TRUE(touch(nickel, sulfuric));  // R48
    EXPECT_EQ(nickel.element, el::Salt);
}

// =============================================================================
// Pending products
// =============================================================================

TEST_F(ChemistryTest, BrineQueuesProductsThatSpawnBesideIt) {
    Simulation sim;
    Particle brine = make(el::Brine, 30, {100, 100});
    brine.velocity = {20, -10};
    // Age 600 is what the brine row needs before it fires.
    brine.age = 600;
    ASSERT_TRUE(react_single(brine));
    EXPECT_EQ(brine.element, el::Chlorine);
    // Extra products wait in the `carried` slots in order; the unused third slot keeps
    // `kNoElement`.
    EXPECT_EQ(brine.carried[0], el::Hydrogen);
    EXPECT_EQ(brine.carried[1], el::AlkalineWater);
    EXPECT_EQ(brine.carried[2], kNoElement);
    EXPECT_FLOAT_EQ(brine.carried_temperature[1], 30.0f);

    sim.add(brine);
    // Spawning empties the host's slots and appends one particle per product after it.
    EXPECT_EQ(spawn_pending_products(chemistry_scene(sim)), 2);
    ASSERT_EQ(sim.count(), 3u);
    EXPECT_EQ(sim.particles[0].carried[0], kNoElement);
    EXPECT_EQ(sim.particles[1].element, el::Hydrogen);
    EXPECT_EQ(sim.particles[2].element, el::AlkalineWater);
    for (int i : {1, 2}) {
        const Particle& p = sim.particles[i];
        EXPECT_LT(std::fabs(p.position.x - 100.0f), 4.0f);
        EXPECT_LT(std::fabs(p.position.y - 100.0f), 4.0f);
        // Spawned products move at 0.55 of the host's velocity: 20 to 11 and -10 to -5.5.
        EXPECT_FLOAT_EQ(p.velocity.x, 11.0f);
        EXPECT_FLOAT_EQ(p.velocity.y, -5.5f);
        EXPECT_FLOAT_EQ(p.temperature, 30.0f);
        // Each spawned product gets a new id, distinct from its host's.
        EXPECT_NE(p.id, sim.particles[0].id);
    }
    EXPECT_EQ(spawn_pending_products(chemistry_scene(sim)), 0);  // slots were emptied

    // A reaction inside the simulation after a scan is seen by the next one.
    sim.add(make(el::Brine, 30, {200, 100}));
    sim.particles.back().age = 600;
    ASSERT_TRUE(react_single(sim.particles.back()));
    EXPECT_EQ(spawn_pending_products(chemistry_scene(sim)), 2);
    EXPECT_EQ(sim.count(), 6u);
}

TEST_F(ChemistryTest, ProductsBeyondTheFourSlotsAreLost) {
    Particle brine = make(el::Brine, 22);
    // Three slots are pre-filled, so only slot 3 is free for the brine's two products.
    brine.carried = {el::Sand, el::Sand, el::Sand, kNoElement};
    brine.age = 600;
    ASSERT_TRUE(react_single(brine));
    EXPECT_EQ(brine.carried[3], el::Hydrogen);  // "Alkaline Water" found no slot
    // With all four slots taken, queuing reports failure instead of overwriting.
    EXPECT_FALSE(queue_product(brine, el::Water, 22));
}

TEST_F(ChemistryTest, ProductsQueueOnTheFirstSurvivingReactant) {
    // "R07 sulfuric acid + carbonate -> Water + CO2 + Salt": the salt waits on position 1.
    Particle carbonate = make(el::Carbonate, 22);
    Particle sulfuric = make(el::SulfuricAcid, 22);
    // The argument order is carbonate first, but the row's reactant 1 is sulfuric acid; products
    // queue by row position, so the salt waits on the sulfuric particle.
    ASSERT_TRUE(touch(carbonate, sulfuric));
    EXPECT_EQ(sulfuric.element, el::Water);
    EXPECT_EQ(carbonate.element, el::CO2);
    EXPECT_EQ(sulfuric.carried[0], el::Salt);
    EXPECT_EQ(carbonate.carried[0], kNoElement);
}

TEST_F(ChemistryTest, AStepSpawnsAtMost512Products) {
    Simulation sim;
    // 200 hosts with 4 pending products each make 800 requests, above the per-step limit.
    for (int i = 0; i < 200; ++i) {
        Particle host = make(el::Stone, 22, {static_cast<float>(i), 50});
        host.carried = {el::Water, el::Water, el::Water, el::Water};
        sim.add(host);
    }
    // Only 512 spawn: 200 hosts plus 512 gives 712.
    EXPECT_EQ(spawn_pending_products(chemistry_scene(sim)), 512);
    EXPECT_EQ(sim.count(), 712u);
    // Every slot is emptied, including the 288 products past the limit, so those are dropped
    // rather than carried into the next step.
    for (int i = 0; i < 200; ++i) {
        for (Element e : sim.particles[i].carried) EXPECT_EQ(e, kNoElement);
    }
}

TEST_F(ChemistryTest, SulfurAndWaterVapourProducts) {
    Simulation sim;
    // R55: H2S + O2 -> sulfur vapour at 500 (twice) + water (twice).
    Particle h2s = make(el::H2S, 22);
    Particle oxygen = make(el::Oxygen, 22);
    ASSERT_TRUE(touch(h2s, oxygen));
    EXPECT_EQ(h2s.element, el::SulfurVapor);
    // The product's state follows its temperature: sulfur vapour at 500 is in the Vapour state.
    EXPECT_EQ(h2s.state, MatterState::Vapour);
    EXPECT_FLOAT_EQ(h2s.temperature, 500.0f);
    EXPECT_EQ(oxygen.element, el::Water);
    sim.add(h2s);
    // The two queued products spawn after the host, in queue order.
    spawn_pending_products(chemistry_scene(sim));
    ASSERT_EQ(sim.count(), 3u);
    EXPECT_EQ(sim.particles[1].element, el::SulfurVapor);
    EXPECT_EQ(sim.particles[1].state, MatterState::Vapour);
    EXPECT_EQ(sim.particles[2].element, el::Water);

    // R59 fires when R51 (the first hydrogen + oxygen row) is refractory.
    Particle hydrogen = make(el::Hydrogen, 22);
    Particle oxygen2 = make(el::Oxygen, 22);
    // Mark 51 with a cooldown of 1 makes R51 refractory for the hydrogen, so matching falls
    // through to R59.
    hydrogen.reaction_mark = 51;
    hydrogen.cooldown = 1;
    ASSERT_TRUE(touch(hydrogen, oxygen2));
    EXPECT_EQ(hydrogen.element, el::Water);
    EXPECT_EQ(hydrogen.state, MatterState::Vapour);
    EXPECT_FLOAT_EQ(hydrogen.temperature, 120.0f);
    EXPECT_TRUE(oxygen2.expired);
    EXPECT_EQ(hydrogen.reaction_mark, 59);
}

// =============================================================================
// Pair pass gates
// =============================================================================

TEST_F(ChemistryTest, DistanceGateSparesOnlyRadiation) {
    Particle co2 = make(el::CO2, 22);
    Particle water = make(el::Water, 22);
    // With scale 8 the reach ends between 2.15 and 2.16 scales, so 17.28 is refused and 17.2
    // reacts.
    EXPECT_FALSE(react_pair(co2, water, 2.16f * 8.0f, 8.0f, kRight));
    EXPECT_EQ(co2.element, el::CO2);
    EXPECT_TRUE(react_pair(co2, water, 2.15f * 8.0f, 8.0f, kRight));

    Particle stardust = make(el::Stardust, 22);
    Particle far = make(el::Sand, 22);
    // At 100 units a non-radiation pair is beyond reach.
    EXPECT_FALSE(react_pair(stardust, far, 100.0f, 8.0f, kRight));
    Particle neutron = make(el::Neutron, 22);
    // A neutron reacts even at 100 units because radiation is exempt from the distance gate, and
    // Stardust converts it.
    EXPECT_TRUE(react_pair(stardust, neutron, 100.0f, 8.0f, kRight));
    EXPECT_EQ(neutron.element, el::Stardust);
}

// The interaction pass asks the gate itself and then runs the rows without
// asking again: for every pair the gate lets through, that must do exactly
// what react_pair does (Stardust contacts included).
TEST_F(ChemistryTest, GatedPairsReactAsThroughTheGate) {
    std::vector<Particle> variants;
    for (int e = 0; e < kElementCount; ++e) {
        for (MatterState s : {MatterState::Solid, MatterState::Molten, MatterState::Vapour}) {
            // Solid variants sit at 22 and the others at 900; the state is then forced, as in the
            // gate table.
            Particle p = make(static_cast<Element>(e), s == MatterState::Solid ? 22.0f : 900.0f);
            p.state = s;
            variants.push_back(p);
        }
    }
    int checked = 0;
    for (const Particle& a0 : variants) {
        for (const Particle& b0 : variants) {
            // Only pairs the gate admits are compared, since the interaction pass calls
            // `react_gated_pair` only after the gate opens.
            if (!reaction_gate(a0, b0)) continue;
            Particle a1 = a0, b1 = b0, a2 = a0, b2 = b0;
            // The random sequence is reset before each call so both paths draw the same numbers;
            // otherwise random rows could differ without a fault.
            reset_random();
            const bool through_gate = react_pair(a1, b1, 6.0f, 8.0f, kRight);
            reset_random();
            const bool gated = react_gated_pair(a2, b2, 6.0f, 8.0f, kRight);
            // ASSERT stops at the first differing pair and names its elements, instead of
            // repeating the failure across thousands of pairs.
            ASSERT_EQ(gated, through_gate) << element_name(a0.element) << " + " << element_name(b0.element);
            ASSERT_EQ(std::memcmp(&a1, &a2, sizeof(Particle)), 0) << element_name(a0.element);
            ASSERT_EQ(std::memcmp(&b1, &b2, sizeof(Particle)), 0) << element_name(b0.element);
            ++checked;
        }
    }
    EXPECT_GT(checked, 1000);  // the gate opens for most pairs
}

TEST_F(ChemistryTest, StardustConvertsWhatItTouchesButNotPhotons) {
    Particle dust = make(el::Stardust, 150);
    Particle iron = make(el::Iron, 22);
    // The touched iron becomes Stardust and takes the dust's 150, not its own 22.
    ASSERT_TRUE(touch(iron, dust));
    EXPECT_EQ(iron.element, el::Stardust);
    EXPECT_FLOAT_EQ(iron.temperature, 150.0f);

    Particle photon = make(el::Photon, 22);
    Particle dust2 = make(el::Stardust, 150);
    // A photon touching Stardust is neither converted nor expired.
    touch(dust2, photon);
    EXPECT_EQ(photon.element, el::Photon);
    EXPECT_FALSE(photon.expired);

    Particle dust3 = make(el::Stardust, 150);
    // Stardust meeting Stardust has nothing to convert and reports no reaction.
    EXPECT_FALSE(touch(dust2, dust3));
}

}  // namespace
}  // namespace graincove
