// Material reactions: handlers 1 to 13 through the pair and single passes,
// and the grid-free parts of the life chemistry.

#include <cmath>

#include "chemistry/chemistry.h"
#include "chemistry/material_reactions.h"
#include "chemistry/reaction_engine.h"
#include "chemistry_test_support.h"
#include "simulation/simulation.h"

namespace graincove {
namespace {

using testing::ChemistryTest;
using testing::make;

// Contact normal handed to react_pair by touch; it points from the first argument to the second,
// since touch always puts the first particle on the left.
constexpr Vec2 kRight{1.0f, 0.0f};

/// a at the origin, b 6 units to the right: touching, normal +x.
bool touch(Particle& a, Particle& b) {
    // Both positions are overwritten on every call, so argument order alone decides which particle
    // sits on the left; the 6-unit gap is passed as the distance and the radius sum as the contact
    // distance. The tests read a false result as the handler scan going on.
    a.position = {0, 0};
    b.position = {6, 0};
    return react_pair(a, b, 6.0f, a.radius + b.radius, kRight);
}

// =============================================================================
// Water and powders
// =============================================================================

TEST_F(ChemistryTest, PowderAbsorbsWaterAndTheScanGoesOn) {
    // Sand at 10 and water at 30: after one contact the grain holds 0.22 of water in level_a and
    // sits at 20 degrees, while the water keeps its element and its 30 degrees.
    Particle sand = make(el::Sand, 10);
    Particle water = make(el::Water, 30);
    sand.velocity = {0, -10};
    water.velocity = {100, 0};
    EXPECT_FALSE(touch(sand, water));  // wetting alone is not a reaction
    EXPECT_FLOAT_EQ(sand.level_a, 0.22f);
    EXPECT_FLOAT_EQ(sand.temperature, 20.0f);
    EXPECT_EQ(water.element, el::Water);
    EXPECT_FLOAT_EQ(water.temperature, 30.0f);
    // A drag between the two: the pair keeps its momentum and loses 12 % of
    // its relative velocity. (A pull on the grain alone would add momentum at
    // every contact.)
    const Vec2 momentum = sand.velocity * sand.mass + water.velocity * water.mass;
    // The expected momenta give the masses used here: water 0.05 (100 × 0.05 in x) and sand 0.78
    // (−10 × 0.78 in y). A relative velocity of (100, 10) shrinks to (88, 8.8), which is the 12 %
    // loss.
    EXPECT_NEAR(momentum.x, 0.05f * 100, 1e-4f);
    EXPECT_NEAR(momentum.y, 0.78f * -10, 1e-4f);
    EXPECT_NEAR((water.velocity - sand.velocity).x, 88.0f, 1e-3f);
    EXPECT_NEAR((water.velocity - sand.velocity).y, 8.8f, 1e-3f);
    // The grain had no x velocity before the contact, so a positive value can only come from the
    // drag toward the faster water.
    EXPECT_GT(sand.velocity.x, 0.0f);  // the grain is drawn along with the flow

    // 0.9 plus the 0.22 from one contact would be 1.12; the expected level is 1.0, so the level is
    // capped. The water is passed first here, so wetting works in either argument order.
    sand.level_a = 0.9f;
    touch(water, sand);
    EXPECT_FLOAT_EQ(sand.level_a, 1.0f);

    // A grain at rest (held in its heap) gets wet but drags nothing: water
    // runs over resting sand.
    Particle resting = make(el::Sand, 22);
    // Only the resting grain is wetted: both velocities are expected to stay exactly as they were,
    // so no drag acts.
    Particle flowing = make(el::Water, 22);
    flowing.velocity = {100, 0};
    touch(resting, flowing);
    EXPECT_FLOAT_EQ(resting.level_a, 0.22f);
    EXPECT_EQ(resting.velocity, Vec2{});
    EXPECT_EQ(flowing.velocity, (Vec2{100, 0}));
}

// Dirt at 10 with water at 30: wetting first brings the grain to 20, and the mud then takes the
// mean with the water, (20 + 30) / 2 = 25. The mud gets 0.24 × 100 = 24 of the water's x velocity.
TEST_F(ChemistryTest, DryDirtWetsAndTurnsToMudInOneContact) {
    Particle dirt = make(el::Dirt, 10);
    Particle water = make(el::Water, 30);
    water.velocity = {100, 0};
    ASSERT_TRUE(touch(water, dirt));
    EXPECT_EQ(dirt.element, el::Mud);
    EXPECT_FLOAT_EQ(dirt.level_a, 0.78f);
    // Wetting first moved the grain to 20 degrees; the mud takes the mean with the water.
    EXPECT_FLOAT_EQ(dirt.temperature, 25.0f);
    // Wetting left the resting grain and the water as they were; the mud
    // takes a quarter of the water's velocity.
    EXPECT_FLOAT_EQ(dirt.velocity.x, 0.24f * 100.0f);
    EXPECT_EQ(water.element, el::Water);
    // Both particles carry mark 14 after this contact, and only the water is expected to get a
    // cooldown of 15.
    EXPECT_EQ(dirt.reaction_mark, 14);
    EXPECT_EQ(water.reaction_mark, 14);
    EXPECT_EQ(water.cooldown, 15u);
}

// One quench: the hot element and the two starting temperatures, then the element and temperatures
// expected after a single contact with water.
struct QuenchCase {
    Element hot;
    float t_hot;
    float t_water;
    Element hot_after;
    float t_hot_after;
    float t_water_after;
};

class Quench : public ChemistryTest, public ::testing::WithParamInterface<QuenchCase> {};

// In every case the water keeps its element but ends as Vapour, and the hot particle takes a fixed
// temperature that depends on its element.
TEST_P(Quench, WaterFlashesToSteamAndTheMaterialSolidifies) {
    const QuenchCase& c = GetParam();
    Particle water = make(el::Water, c.t_water);
    Particle hot = make(c.hot, c.t_hot);
    ASSERT_TRUE(touch(hot, water));
    EXPECT_EQ(water.element, el::Water);
    EXPECT_EQ(water.state, MatterState::Vapour);
    EXPECT_FLOAT_EQ(water.temperature, c.t_water_after);
    EXPECT_EQ(hot.element, c.hot_after);
    EXPECT_FLOAT_EQ(hot.temperature, c.t_hot_after);
}

// The water ends at max(132, 0.32 × (hot + water)). Iron 400 with water 22 gives 0.32 × 422 =
// 135.04, above the floor; iron 200 gives 0.32 × 222 = 71.04, so 132 is used; plasma 300 gives
// 103.04, also floored. Fire and plasma become CO2 at 72.
INSTANTIATE_TEST_SUITE_P(
    Materials, Quench,
    ::testing::Values(QuenchCase{el::Iron, 400, 22, el::Iron, 152, 0.32f * 422},  // above the 132 floor
                      QuenchCase{el::Iron, 200, 22, el::Iron, 152, 132},
                      QuenchCase{el::Lava, 700, 50, el::Lava, 157, 0.32f * 750},
                      QuenchCase{el::Fire, 500, 22, el::CO2, 72, 0.32f * 522},
                      QuenchCase{el::Plasma, 300, 22, el::CO2, 72, 132}));

// The same quench as the first Quench case, with the water passed first, still leaves the iron
// Solid.
TEST_F(ChemistryTest, QuenchedIronIsSolidAgain) {
    Particle water = make(el::Water, 22);
    Particle iron = make(el::Iron, 400);
    ASSERT_TRUE(touch(water, iron));
    EXPECT_EQ(iron.state, MatterState::Solid);
}

// =============================================================================
// Acid
// =============================================================================

TEST_F(ChemistryTest, AcidAndBaseNeutraliseToHotWater) {
    // Acid at 22 and base at 40 both become Water at 143, and the expected state is Vapour.
    Particle acid = make(el::Acid, 22);
    Particle base = make(el::Base, 40);
    ASSERT_TRUE(touch(base, acid));
    EXPECT_EQ(acid.element, el::Water);
    EXPECT_EQ(base.element, el::Water);
    EXPECT_FLOAT_EQ(acid.temperature, 143.0f);
    EXPECT_EQ(acid.state, MatterState::Vapour);
}

// Plain water and salt water both end as SaltWater, while the acid stays Acid; both end at 38
// degrees, the mean of 20 and 40 plus 8, and the salt water's level_b is reset to 0.
TEST_F(ChemistryTest, AcidTurnsWaterIntoSaltWaterAndStaysAcid) {
    for (Element e : {el::Water, el::SaltWater}) {
        Particle acid = make(el::Acid, 20);
        Particle water = make(e, 40);
        ASSERT_TRUE(touch(water, acid));
        EXPECT_EQ(acid.element, el::Acid);
        EXPECT_EQ(water.element, el::SaltWater);
        EXPECT_FLOAT_EQ(acid.temperature, 38.0f);
        EXPECT_FLOAT_EQ(water.temperature, 38.0f);
        EXPECT_FLOAT_EQ(water.level_b, 0.0f);
    }
}

struct CorrosionCase {
    Element element;
    float rate;
};

class AcidCorrosion : public ChemistryTest, public ::testing::WithParamInterface<CorrosionCase> {};

// Each contact adds the element's own rate to level_b. The acid ends at the mean 22 plus 18 = 40,
// and the material gains 0.16 of that 18. The material keeps 0.98 of its own x velocity and takes
// 0.02 of the acid's: 49 − 1 = 48.
TEST_P(AcidCorrosion, OneContactAddsTheElementsRate) {
    Particle acid = make(el::Acid, 22);
    Particle m = make(GetParam().element, 22);
    m.velocity = {50, 0};
    acid.velocity = {-50, 0};
    ASSERT_TRUE(touch(acid, m));
    EXPECT_FLOAT_EQ(m.level_b, GetParam().rate);
    EXPECT_FLOAT_EQ(acid.temperature, 40.0f);  // b = mean + 18
    EXPECT_FLOAT_EQ(m.temperature, 22.0f + 18.0f * 0.16f);
    EXPECT_FLOAT_EQ(m.velocity.x, 0.98f * 50.0f - 0.02f * 50.0f);
}

// Stone and Uranium share a rate, as do Brine and Oxygen; the long literals are these rates as
// they come out in float.
INSTANTIATE_TEST_SUITE_P(Elements, AcidCorrosion,
                         ::testing::Values(CorrosionCase{el::Iron, 0.0019599998f}, CorrosionCase{el::Salt, 0.00308f},
                                           CorrosionCase{el::Dirt, 0.00378f}, CorrosionCase{el::Stone, 0.00154f},
                                           CorrosionCase{el::Uranium, 0.00154f}, CorrosionCase{el::Brine, 0.0025199999f},
                                           CorrosionCase{el::Oxygen, 0.0025199999f}));

// Acid itself is in the list, so two acid particles never corrode each other. A false result with
// level_b at 0 shows no handler fired.
TEST_F(ChemistryTest, AcidNeverCorrodesResistantMaterials) {
    for (Element e : {el::Quartz, el::Lead, el::Ceramic, el::Graphite, el::Acid}) {
        Particle acid = make(el::Acid, 22);
        Particle m = make(e, 22);
        EXPECT_FALSE(touch(acid, m)) << element_name(e);
        EXPECT_EQ(m.level_b, 0.0f);
        EXPECT_EQ(m.element, e);
    }
}

TEST_F(ChemistryTest, StoneTurnsIntoAcidAfterAbout650Contacts) {
    Particle acid = make(el::Acid, 22);
    Particle stone = make(el::Stone, 22);
    int contacts = 0;
    while (stone.element == el::Stone && contacts < 2000) {
        touch(acid, stone);
        ++contacts;
    }
    EXPECT_EQ(stone.element, el::Acid);
    EXPECT_NEAR(contacts, 650, 2);
    EXPECT_LE(acid.temperature, 150.0f);  // the attacking acid never runs away
}

// =============================================================================
// Burning
// =============================================================================

struct IgnitionCase {
    // One ignition: the fuel, the temperature both particles burn at, the fuel's burn intensity,
    // and whether the contact also pushes the pair apart.
    Element fuel;
    float fire_temperature;
    float intensity;
    bool bursts;
};

class FireMeetsFuel : public ChemistryTest, public ::testing::WithParamInterface<IgnitionCase> {};

TEST_P(FireMeetsFuel, BothBurnWithTheFuelsFigures) {
    const IgnitionCase& c = GetParam();
    Particle fire = make(el::Fire, 500);
    // The igniter starts at 0.2 so the test can show it keeps its own intensity rather than taking
    // the fuel's.
    fire.level_a = 0.2f;
    Particle fuel = make(c.fuel, 22);
    ASSERT_TRUE(touch(fire, fuel));
    EXPECT_EQ(fuel.element, el::Fire);
    EXPECT_FLOAT_EQ(fuel.temperature, c.fire_temperature);
    EXPECT_FLOAT_EQ(fuel.level_a, std::fmax(c.intensity, 0.0f));
    EXPECT_EQ(fire.element, el::Fire);
    EXPECT_FLOAT_EQ(fire.temperature, c.fire_temperature);
    EXPECT_FLOAT_EQ(fire.level_a, 0.2f);  // the igniter keeps its intensity
    // The burst pushes the fuel away from the fire (+x) and the fire back.
    EXPECT_FLOAT_EQ(fuel.velocity.x, c.bursts ? 170.0f : 0.0f);
    EXPECT_FLOAT_EQ(fire.velocity.x, c.bursts ? -45.0f : 0.0f);
}

// Both particles end at the fuel's figure, so the fire at 500 is set to the fuel's temperature
// even where that is higher, such as 740 for Gunpowder.
INSTANTIATE_TEST_SUITE_P(Fuels, FireMeetsFuel,
                         ::testing::Values(IgnitionCase{el::Gunpowder, 740, 1.0f, true},
                                           IgnitionCase{el::Oil, 610, 0.65f, true},
                                           IgnitionCase{el::Oxygen, 560, 0.35f, false},
                                           IgnitionCase{el::Hydrogen, 560, 0.35f, false},
                                           IgnitionCase{el::Sawdust, 540, 0.35f, false},
                                           IgnitionCase{el::CH4, 540, 0.0f, false}));

TEST_F(ChemistryTest, GunpowderIsThrownAwayFromTheIgniterOnEitherSide) {
    Particle powder = make(el::Gunpowder, 22);
    Particle fire = make(el::Fire, 500);
    // With the powder on the left the signs flip: the powder gets −170 and the fire +45.
    ASSERT_TRUE(touch(powder, fire));  // the fire is on the right this time
    EXPECT_FLOAT_EQ(powder.velocity.x, -170.0f);
    EXPECT_FLOAT_EQ(fire.velocity.x, 45.0f);

    Particle p2 = make(el::Gunpowder, 22);
    Particle f2 = make(el::Fire, 500);
    p2.position = f2.position = {3, 3};
    // Even with a normal passed in, centres at the same point give no push.
    ASSERT_TRUE(react_pair(f2, p2, 0.001f, 8.0f, kRight));  // coincident centres: no push
    EXPECT_EQ(p2.velocity, (Vec2{0, 0}));
}

// Oxygen at 150 with hydrogen at 22 sets both on fire, with the hydrogen at its own 560. A hot
// fuel against a non-fuel burns alone: oil at 170 becomes Fire at 610 with intensity 0.65, and the
// sand is left as it was.
TEST_F(ChemistryTest, HotGasesAndFuelsIgniteWithoutAnIgniter) {
    // "Reactive gases ignite": both become fire at their own figures.
    Particle oxygen = make(el::Oxygen, 150);
    Particle hydrogen = make(el::Hydrogen, 22);
    ASSERT_TRUE(touch(oxygen, hydrogen));
    EXPECT_EQ(oxygen.element, el::Fire);
    EXPECT_EQ(hydrogen.element, el::Fire);
    EXPECT_FLOAT_EQ(hydrogen.temperature, 560.0f);

    // "Hot combustible material ignites": the fuel burns, its partner is kept.
    Particle oil = make(el::Oil, 170);
    Particle sand = make(el::Sand, 22);
    ASSERT_TRUE(touch(sand, oil));
    EXPECT_EQ(oil.element, el::Fire);
    EXPECT_FLOAT_EQ(oil.temperature, 610.0f);
    EXPECT_FLOAT_EQ(oil.level_a, 0.65f);
    EXPECT_EQ(sand.element, el::Sand);
}

// Fire at 300, plasma at 600 and stone at 300 all trigger it. The thermite then becomes Iron at
// 245 and the partner becomes Stone at 265; water at 30 leaves both unchanged.
TEST_F(ChemistryTest, ThermiteNeedsFireOrRealHeat) {
    struct Case {
        Element partner;
        float t;
        bool reacts;
    };
    for (Case c : {Case{el::Fire, 300, true}, Case{el::Plasma, 600, true}, Case{el::Stone, 300, true},
                   Case{el::Water, 30, false} /* passes the row's melting test, not the handler's */}) {
        Particle thermite = make(el::Thermite, 22);
        Particle partner = make(c.partner, c.t);
        EXPECT_EQ(touch(partner, thermite), c.reacts) << element_name(c.partner);
        EXPECT_EQ(thermite.element, c.reacts ? el::Iron : el::Thermite);
        if (c.reacts) {
            EXPECT_FLOAT_EQ(thermite.temperature, 245.0f);
            EXPECT_EQ(partner.element, el::Stone);
            EXPECT_FLOAT_EQ(partner.temperature, 265.0f);
        } else {
            EXPECT_EQ(partner.element, c.partner);
        }
    }
}

// Both agents at 10 turn fire at 400 into CO2 at 70 and drop to −8, 18 below where they started.
// Refrigerant at −50 cools iron at 300 by 90 to 210 and itself by 20 to −70, returning false. Iron
// at 120 is not cooled at all. Refrigerant at −265 would reach −285, so it is clamped to −273.15.
TEST_F(ChemistryTest, ExtinguishersPutOutFireAndRefrigerantCools) {
    // ("Acid" never gets here: "Acid corrodes material" comes first and fire is corrodible.)
    for (Element agent : {el::CO2, el::Refrigerant}) {
        Particle fire = make(el::Fire, 400);
        Particle e = make(agent, 10);
        ASSERT_TRUE(touch(e, fire)) << element_name(agent);
        EXPECT_EQ(fire.element, el::CO2);
        EXPECT_FLOAT_EQ(fire.temperature, 70.0f);
        EXPECT_EQ(e.element, agent);
        EXPECT_FLOAT_EQ(e.temperature, -8.0f);
    }
    Particle refrigerant = make(el::Refrigerant, -50);
    Particle iron = make(el::Iron, 300);
    EXPECT_FALSE(touch(iron, refrigerant));  // cooling lets the scan go on; nothing else matches
    EXPECT_FLOAT_EQ(iron.temperature, 210.0f);
    EXPECT_FLOAT_EQ(refrigerant.temperature, -70.0f);
    Particle warm = make(el::Iron, 120);
    EXPECT_FALSE(touch(warm, refrigerant));
    EXPECT_FLOAT_EQ(warm.temperature, 120.0f);
    Particle cold_refrigerant = make(el::Refrigerant, -265);
    Particle hot = make(el::Iron, 300);
    touch(hot, cold_refrigerant);
    EXPECT_FLOAT_EQ(cold_refrigerant.temperature, -273.15f);  // never below absolute zero
}

// =============================================================================
// Radiation
// =============================================================================

TEST_F(ChemistryTest, PhotonHeatsWhatItHitsAndIsAbsorbed) {
    // Ice at −3 is warmed by 5 to 2, becomes Molten and keeps its mass, and the photon expires.
    // Iron at 758 reaches only 760 rather than 763. Stardust, Neutron and water at 120 all return
    // true, but the photon survives them.
    Particle photon = make(el::Photon, 22);
    Particle ice = make(el::Water, -3);
    ASSERT_TRUE(touch(photon, ice));
    EXPECT_TRUE(photon.expired);
    EXPECT_FLOAT_EQ(ice.temperature, 2.0f);
    EXPECT_EQ(ice.state, MatterState::Molten);
    EXPECT_FLOAT_EQ(ice.mass, properties(el::Water).solid_mass);  // masses unchanged

    Particle hot = make(el::Iron, 758);
    Particle photon2 = make(el::Photon, 22);
    touch(hot, photon2);
    EXPECT_FLOAT_EQ(hot.temperature, 760.0f);

    for (Element spared : {el::Stardust, el::Neutron}) {
        Particle p = make(spared, 22);
        Particle ph = make(el::Photon, 22);
        EXPECT_TRUE(touch(ph, p));
        EXPECT_FALSE(ph.expired);
    }
    Particle steam = make(el::Water, 120);
    Particle ph = make(el::Photon, 22);
    EXPECT_TRUE(touch(steam, ph));
    EXPECT_FALSE(ph.expired);
    EXPECT_FLOAT_EQ(steam.temperature, 120.0f);
}

// At 1.21 radius sums the call still returns true, yet the photon stays alive and the sand's
// temperature does not change.
TEST_F(ChemistryTest, RadiationBeyondReachChangesNothingButIsConsumed) {
    Particle photon = make(el::Photon, 22);
    Particle sand = make(el::Sand, 22);
    const float s = photon.radius + sand.radius;
    EXPECT_TRUE(react_pair(photon, sand, 1.21f * s, s, kRight));
    EXPECT_FALSE(photon.expired);
    EXPECT_FLOAT_EQ(sand.temperature, 22.0f);
}

// Graphite heats by 26 and deuterium by 96. The neutron becomes the moderator's element at 0.82 ×
// (moderator's new temperature) + 18, for graphite 0.82 × 46 + 18 = 55.72, and its x velocity
// drops from 400 to 55.2.
TEST_F(ChemistryTest, GraphiteModeratesNeutrons) {
    for (auto [moderator, heating] : {std::pair{el::Graphite, 26.0f}, std::pair{el::Deuterium, 96.0f}}) {
        Particle neutron = make(el::Neutron, 100);
        neutron.velocity = {400, 0};
        Particle m = make(moderator, 20);
        m.velocity = {10, 0};
        ASSERT_TRUE(touch(neutron, m));
        EXPECT_FLOAT_EQ(m.temperature, 20.0f + heating);
        EXPECT_EQ(neutron.element, moderator);
        EXPECT_FLOAT_EQ(neutron.temperature, 0.82f * (20.0f + heating) + 18.0f);
        EXPECT_FLOAT_EQ(neutron.velocity.x, 7.2f + 48.0f);
    }
}

// Only the normal component moving into the lead is mirrored: (300, 400) becomes (−300, 400), and
// the neutron keeps its element. A neutron moving away is left alone, but the call still returns
// true.
TEST_F(ChemistryTest, LeadMirrorsRadiationMovingIntoIt) {
    Particle neutron = make(el::Neutron, 22);
    neutron.velocity = {300, 400};
    Particle lead = make(el::Lead, 22);
    ASSERT_TRUE(touch(neutron, lead));  // lead on the right, neutron moving right
    EXPECT_FLOAT_EQ(neutron.velocity.x, -300.0f);
    EXPECT_FLOAT_EQ(neutron.velocity.y, 400.0f);
    EXPECT_EQ(neutron.element, el::Neutron);

    neutron.velocity = {-300, 0};  // moving away: untouched
    ASSERT_TRUE(touch(neutron, lead));
    EXPECT_FLOAT_EQ(neutron.velocity.x, -300.0f);

    Particle proton = make(el::Proton, 22);
    proton.velocity = {-360, 0};
    Particle ceramic = make(el::Ceramic, 22);
    // Ceramic on the left and a proton moving left at 360: the velocity is mirrored to +360, so
    // the rule holds from either side.
    ASSERT_TRUE(touch(ceramic, proton));  // ceramic on the left, proton moving left
    EXPECT_FLOAT_EQ(proton.velocity.x, 360.0f);
}

// =============================================================================
// Single-particle material rows
// =============================================================================

struct SingleCase {
    // One single-particle row: the element and temperature, whether react_single returns true, and
    // the element and temperature expected afterwards.
    Element element;
    float t;
    bool fires;
    Element after;
    float t_after;
};

class SingleMaterialRow : public ChemistryTest, public ::testing::WithParamInterface<SingleCase> {};

TEST_P(SingleMaterialRow, FiresOnlyPastItsThreshold) {
    const SingleCase& c = GetParam();
    Particle p = make(c.element, c.t);
    EXPECT_EQ(react_single(p), c.fires);
    EXPECT_EQ(p.element, c.after);
    EXPECT_FLOAT_EQ(p.temperature, c.t_after);
}

// Fire and Plasma convert below 82 and 420, while Hydrogen, Gunpowder and Sawdust convert above
// their thresholds (145 and 170 shown). Fire keeps its temperature as CO2, and the others take
// their burning figures, such as Plasma becoming Fire at 520.
INSTANTIATE_TEST_SUITE_P(
    Rows, SingleMaterialRow,
    ::testing::Values(SingleCase{el::Fire, 81.9f, true, el::CO2, 81.9f}, SingleCase{el::Fire, 82, false, el::Fire, 82},
                      SingleCase{el::Plasma, 419, true, el::Fire, 520}, SingleCase{el::Plasma, 420, false, el::Plasma, 420},
                      SingleCase{el::Hydrogen, 146, true, el::Fire, 560}, SingleCase{el::Hydrogen, 145, false, el::Hydrogen, 145},
                      SingleCase{el::Gunpowder, 117, true, el::Fire, 740}, SingleCase{el::Sawdust, 170, false, el::Sawdust, 170}));

// Sawdust at 171 converts, unlike at 170 above. Its 0.8 wetness beats its own 0.35 burn intensity,
// so 0.8 stays; fresh oil takes its 0.65.
TEST_F(ChemistryTest, SelfIgnitionKeepsTheLargerIntensity) {
    Particle sawdust = make(el::Sawdust, 171);
    sawdust.level_a = 0.8f;  // its wetness
    ASSERT_TRUE(react_single(sawdust));
    EXPECT_FLOAT_EQ(sawdust.level_a, 0.8f);
    Particle oil = make(el::Oil, 166);
    ASSERT_TRUE(react_single(oil));
    EXPECT_FLOAT_EQ(oil.level_a, 0.65f);
}

// =============================================================================
// Life chemistry (the parts that need no neighbours)
// =============================================================================

TEST_F(ChemistryTest, BacteriaDieOutsideTheirTemperatureWindow) {
    // −0.5 and 50.5 die while 0, 25 and 50 live, so both ends of the window count as inside.
    // Expired particles stay in the list (count is still 5), so indices follow the order of add.
    Simulation sim;
    const float temperatures[] = {-0.5f, 0.0f, 25.0f, 50.0f, 50.5f};
    const bool dies[] = {true, false, false, false, true};
    for (float t : temperatures) sim.add(make(el::Bacteria, t));
    life_chemistry(chemistry_scene(sim));
    ASSERT_EQ(sim.count(), 5u);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(sim.particles[i].expired != 0, dies[i]) << temperatures[i];
}

TEST_F(ChemistryTest, WarmOrganicMatterRarelyComesAlive) {
    Simulation sim;
    // The particles alternate between 30 and 29 degrees, so 50,000 are warm. The count is redone
    // after each of the 10 steps and keeps only the last; the bounds 1 to 20 leave room for the
    // randomness of the conversion.
    for (int i = 0; i < 100000; ++i) sim.add(make(el::OrganicMatter, i % 2 == 0 ? 30.0f : 29.0f));
    int alive = 0;
    for (int step = 0; step < 10; ++step) {
        life_chemistry(chemistry_scene(sim));
        alive = 0;
        for (const Particle& p : sim.particles) {
            if (p.element == el::Bacteria) {
                ++alive;
                EXPECT_FLOAT_EQ(p.temperature, 30.0f);  // only the warm half converts
            }
        }
    }
    // 500,000 warm particle-steps at 1e-5: about 5 expected.
    EXPECT_GE(alive, 1);
    EXPECT_LE(alive, 20);
}

}  // namespace
}  // namespace graincove
