// Element catalogue, palette, and the particle factory.

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include "controls/palette.h"
#include "core/bond_table.h"
#include "core/create.h"
#include "core/random.h"
#include "core/settings.h"
#include "elements/element.h"

namespace graincove {
namespace {

// Fixture giving each test its own BondTable and a reset of process state and the random stream.
// The tests depend on both: the first particle created gets id 1, and random draws repeat from the
// start of the stream.
class ElementsTest : public ::testing::Test {
protected:
    BondTable bonds;
    void SetUp() override {
        reset_process_state();
        reset_random();
    }
};

// One spot row from each group of the table (solutions, metals, powders,
// rocks, ices, organics, acids, gases, specials), every column checked.
struct PropertyRow {
    Element e;
    const char* name;
    // Expected properties in declaration order: melting point, boiling point, bond strength,
    // cohesion, conductivity, then solid, molten and vapour masses. The loop below compares them
    // in that order.
    ElementProperties p;
    // Expected is_rigid result. Stone and Pebble differ only in bond strength (115350 against 72),
    // yet Stone is rigid and Pebble is not.
    bool rigid;
};

TEST_F(ElementsTest, SpotRowsMatchTheCatalogue) {
    const PropertyRow rows[] = {
        {el::Water, "Water", {0, 100, 280, 50, 0.7f, 0.58f, 0.05f, 0.012f}, false},
        {el::Iron, "Iron", {170, 445, 2600000, 54, 1.35f, 2.4f, 1.16f, 0.11f}, true},
        {el::Sand, "Sand", {190, 500, 72, 28, 0.45f, 0.78f, 0.78f, 0.08f}, false},
        {el::Stone, "Stone", {225, 520, 115350, 38, 0.7f, 1.55f, 1.05f, 0.1f}, true},
        {el::Pebble, "Pebble", {225, 520, 72, 38, 0.7f, 1.55f, 1.05f, 0.1f}, false},
        {el::MethaneIce, "Methane Ice", {-182, -161, 120000, 58, 0.24f, 0.46f, 0.06f, 0.008f}, true},
        {el::PolymerLikeMaterial, "Polymer-like Material", {160, 320, 88, 24, 0.2f, 0.58f, 0.44f, 0.06f}, false},
        {el::SulfuricAcid, "Sulfuric Acid", {10, 337, 26, 62, 0.88f, 0.72f, 0.6f, 0.08f}, false},
        {el::SulfurVapor, "Sulfur Vapor", {115, 445, 0, 0, 0.2f, 0.03f, 0.007f, 0.007f}, false},
        {el::Mercury, "Mercury", {-39, 357, 900000, 74, 1.1f, 2.15f, 1.52f, 0.11f}, true},
        {el::Photon, "Photon", {-900, -800, 0, 0, 0, 0.04f, 0.03f, 0.024f}, false},
        {el::Stardust, "Stardust", {-100, 500, 0, 0, 0.08f, 8, 6, 0.06f}, false},
    };
    for (const PropertyRow& r : rows) {
        // SCOPED_TRACE tags every failure in this iteration with the element name, so a mismatch
        // points at its row.
        SCOPED_TRACE(r.name);
        EXPECT_EQ(element_name(r.e), r.name);
        const ElementProperties& p = properties(r.e);
        // EXPECT_EQ compares floats exactly, so each expected literal must equal the catalogue
        // value bit for bit, not just within a tolerance.
        EXPECT_EQ(p.melting_point, r.p.melting_point);
        EXPECT_EQ(p.boiling_point, r.p.boiling_point);
        EXPECT_EQ(p.bond_strength, r.p.bond_strength);
        EXPECT_EQ(p.cohesion, r.p.cohesion);
        EXPECT_EQ(p.conductivity, r.p.conductivity);
        EXPECT_EQ(p.solid_mass, r.p.solid_mass);
        EXPECT_EQ(p.molten_mass, r.p.molten_mass);
        EXPECT_EQ(p.vapour_mass, r.p.vapour_mass);
        EXPECT_EQ(is_rigid(r.e), r.rigid);
    }
}

TEST_F(ElementsTest, NamesAreUniqueAndGroupsAsListed) {
    std::set<std::string> names;
    int rigid = 0;
    // Walks every Element value from 0 to kElementCount - 1, which assumes the enum is contiguous
    // from zero.
    for (int e = 0; e < kElementCount; ++e) {
        names.insert(std::string(element_name(static_cast<Element>(e))));
        rigid += is_rigid(static_cast<Element>(e)) ? 1 : 0;
    }
    // The set collapses duplicates, so any shared name would bring this count below 90.
    EXPECT_EQ(names.size(), 90u);
    // 2, 3, 20..25, 31, 33..46, 53, 54, 64, 82, 87, 88
    EXPECT_EQ(rigid, 2 + 6 + 1 + 14 + 2 + 1 + 1 + 2);
    // These six elements report Molten even at absolute zero (-273.15), so state_for never makes
    // them Solid.
    for (Element e : {el::Fire, el::Plasma, el::Refrigerant, el::Proton, el::Neutron, el::Photon}) {
        EXPECT_EQ(state_for(e, -273.15f), MatterState::Molten) << element_name(e);
    }
}

TEST_F(ElementsTest, ColoursByState) {
    // Packed colours are compared as whole 32-bit values, so a change to any channel of any state
    // shows up here.
    EXPECT_EQ(element_rgba(el::Water, MatterState::Solid), 0xA8E5F9F5u);
    EXPECT_EQ(element_rgba(el::Water, MatterState::Molten), 0x2E7BE1EBu);
    EXPECT_EQ(element_rgba(el::Stardust, MatterState::Vapour), 0xF6E05896u);
    // element_colour gives float channels, the packed byte divided by 255. For example, an alpha
    // of 245 becomes 245/255, about 0.961.
    Colour c = element_colour(el::Photon, MatterState::Molten);
    EXPECT_FLOAT_EQ(c.r, 1.0f);
    EXPECT_FLOAT_EQ(c.a, 245.0f / 255.0f);
}

TEST_F(ElementsTest, StateRule) {
    // The boundaries belong to the upper state: Water is Solid at -0.01, Molten at exactly 0 and
    // Vapour at exactly 100. Iron turns Molten at exactly its melting point of 170.
    struct Case { Element e; float t; MatterState s; } cases[] = {
        {el::Water, -0.01f, MatterState::Solid},   {el::Water, 0.0f, MatterState::Molten},
        {el::Water, 100.0f, MatterState::Vapour},  {el::Brine, 500.0f, MatterState::Molten},
        {el::SulfurVapor, 445.0f, MatterState::Vapour}, {el::CO2, 22.0f, MatterState::Molten},
        {el::Iron, 169.9f, MatterState::Solid},    {el::Iron, 170.0f, MatterState::Molten},
    };
    for (const Case& c : cases) EXPECT_EQ(state_for(c.e, c.t), c.s) << element_name(c.e) << " " << c.t;
}

TEST_F(ElementsTest, PaletteCounts) {
    int element_entries = 0;
    int tool_entries = 0;
    std::set<int> categories_seen;
    // Each phase lists category ids. The insert check fails if a category appears in two phases,
    // and the final size expects 23 distinct categories.
    for (int phase = 0; phase < kPhaseCount; ++phase) {
        for (std::uint8_t c : phase_info(phase).categories) {
            EXPECT_TRUE(categories_seen.insert(c).second) << "category listed twice: " << int(c);
            for (const PaletteEntry& entry : category_info(c).entries) {
                (entry.is_tool() ? tool_entries : element_entries) += 1;
            }
        }
    }
    EXPECT_EQ(categories_seen.size(), 23u);
    EXPECT_EQ(element_entries, 67);
    EXPECT_EQ(tool_entries, 4);
    EXPECT_EQ(phase_info(2).name, "Solid");
    EXPECT_EQ(category_info(phase_info(2).categories[0]).name, "Rock");

    // initial_entry is the entry the palette starts on: Water poured at 22 degrees.
    const PaletteEntry& first = initial_entry();
    EXPECT_EQ(first.label, "Water");
    EXPECT_EQ(first.element, el::Water);
    EXPECT_EQ(first.spawn_temperature, 22.0f);
}

// What an entry promises is what it pours: "Molten Material" molten,
// "Vapors" as vapour, "Ice" frozen; and nothing above the 760-degree cap.
TEST_F(ElementsTest, PaletteEntriesSpawnInTheStateTheirCategoryNames) {
    // Categories 4, 13 and 18 are the molten, vapour and ice groups. Each entry's spawn
    // temperature must put its element in that state. For example, Lava at 300 in category 4 must
    // read Molten.
    const std::pair<int, MatterState> categories[] = {
        {4, MatterState::Molten}, {13, MatterState::Vapour}, {18, MatterState::Solid}};
    for (const auto& [category, state] : categories) {
        for (const PaletteEntry& entry : category_info(category).entries) {
            EXPECT_EQ(state_for(entry.element, entry.spawn_temperature), state) << entry.label;
        }
    }
    // Every entry of every category must stay at or under 760, the same ceiling create_particle
    // clamps to.
    for (int c = 0; c < kCategoryCount; ++c) {
        for (const PaletteEntry& entry : category_info(c).entries) EXPECT_LE(entry.spawn_temperature, 760.0f) << entry.label;
    }
}

TEST_F(ElementsTest, PaletteEntriesNameTheirElements) {
    // Each case picks one entry by category and index and checks its label, element and spawn
    // temperature. For example, category 13 index 1 is Sulfur Vapor poured at 500, above its
    // boiling point of 445.
    struct Case { int category; int index; const char* label; Element e; float t; } cases[] = {
        {0, 1, "Saltwater", el::SaltWater, 22},   {6, 0, "Soil", el::Dirt, 22},
        {11, 2, "NH3", el::Ammonia, 22},         {13, 0, "Water Vapor", el::Water, 120},
        {13, 1, "Sulfur Vapor", el::SulfurVapor, 500}, {18, 0, "Water Ice", el::Water, -20},
        {18, 2, "Methane Ice", el::MethaneIce, -190},  {19, 1, "Coal-like Carbon", el::Coal, 22},
        {17, 8, "Copper", el::Copper, 22},       {4, 0, "Lava", el::Lava, 300},
    };
    for (const Case& c : cases) {
        const PaletteEntry& entry = category_info(c.category).entries[static_cast<std::size_t>(c.index)];
        EXPECT_EQ(entry.label, c.label);
        EXPECT_EQ(entry.element, c.e) << c.label;
        EXPECT_EQ(entry.spawn_temperature, c.t) << c.label;
    }
    // The ASSERT stops the test before tools[3] is read if the tool category holds fewer than four
    // entries.
    const auto& tools = category_info(kToolCategory).entries;
    ASSERT_EQ(tools.size(), 4u);
    EXPECT_EQ(tools[3].label, "Mix");
    EXPECT_EQ(tools[3].tool, kToolMix);
    // The Mix tool pours no element, so its element field is kNoElement.
    EXPECT_EQ(tools[3].element, kNoElement);
}

TEST_F(ElementsTest, CreateParticleFields) {
    // This is the first particle since SetUp, so its id is 1. Sand at 22 is Solid and takes the
    // table's solid mass of 0.78.
    Particle first = create_particle(el::Sand, 10, 20, 22);
    EXPECT_EQ(first.id, 1u);
    EXPECT_EQ(first.position, Vec2(10, 20));
    EXPECT_EQ(first.state, MatterState::Solid);
    EXPECT_EQ(first.mass, 0.78f);
    EXPECT_EQ(first.radius, 4.0f);
    EXPECT_EQ(first.gravity_scale, 1.0f);
    // Sand starts with a random horizontal speed in [-8, 8). That is why the second particle below
    // is expected to move differently.
    EXPECT_GE(first.velocity.x, -8.0f);
    EXPECT_LT(first.velocity.x, 8.0f);
    EXPECT_EQ(first.carried[0], kNoElement);
    // The seed is computed from the id: id times 2654435769 plus 2246822507, in unsigned
    // arithmetic.
    EXPECT_EQ(first.seed, 1u * 2654435769u + 2246822507u);
    // A fresh particle has no filled bond slot in the fixture's table.
    EXPECT_FALSE(bonds.has_bond(first));

    Particle second = create_particle(el::Sand, 0, 0, 22);
    EXPECT_EQ(second.id, 2u);
    EXPECT_NE(first.velocity, second.velocity);
}

TEST_F(ElementsTest, CreateParticleCasesThatMatter) {
    // Water at 120 is above its boiling point of 100, so it is Vapour. It starts at rest with the
    // vapour mass 0.012 and a gravity_mass of 0.0024, one fifth of that.
    Particle vapour = create_particle(el::Water, 0, 0, 120);
    EXPECT_EQ(vapour.state, MatterState::Vapour);
    EXPECT_EQ(vapour.velocity, Vec2(0, 0));
    EXPECT_FLOAT_EQ(vapour.gravity_mass, 0.0024f);
    EXPECT_EQ(vapour.mass, 0.012f);

    Particle brine = create_particle(el::Brine, 0, 0, 120);
    EXPECT_EQ(brine.state, MatterState::Molten);

    // Creation clamps temperature to 760, and a NaN input also becomes 760. Stardust has its own
    // lower cap of 200.
    EXPECT_EQ(create_particle(el::Iron, 0, 0, 5000).temperature, 760.0f);
    EXPECT_EQ(create_particle(el::Stardust, 0, 0, 500).temperature, 200.0f);
    EXPECT_EQ(create_particle(el::Iron, 0, 0, std::nanf("")).temperature, 760.0f);
    // Creation applies no floor.
    EXPECT_EQ(create_particle(el::Iron, 0, 0, -500).temperature, -500.0f);

    // A photon gets radius 2.2, speed 1200 in a random direction, and a life_timer drawn from [5,
    // 20).
    Particle photon = create_particle(el::Photon, 0, 0, 22);
    EXPECT_EQ(photon.radius, 2.2f);
    EXPECT_NEAR(photon.velocity.length(), 1200.0f, 1e-3f);
    EXPECT_GE(photon.life_timer, 5.0f);
    EXPECT_LT(photon.life_timer, 20.0f);

    // A neutron gets speed 420 and a decay_timer drawn from [120, 300).
    Particle neutron = create_particle(el::Neutron, 0, 0, 22);
    EXPECT_NEAR(neutron.velocity.length(), 420.0f, 1e-3f);
    EXPECT_GE(neutron.decay_timer, 120.0f);
    EXPECT_LT(neutron.decay_timer, 300.0f);
    EXPECT_EQ(create_particle(el::Bacteria, 0, 0, 22).radius, 2.2f);
}

TEST_F(ElementsTest, CreationDrawsInTheStatedOrder) {
    // A photon draws its direction, then its lifetime.
    reset_random();
    // The first two draws of a fresh stream predict creation's draws: angle = 2π·u_angle and life
    // = 5 + 15·u_life, so u_life 0.5 gives 12.5. If creation drew the lifetime first, both checks
    // would fail.
    float u_angle = random_uniform();
    float u_life = random_uniform();
    reset_random();
    Particle photon = create_particle(el::Photon, 0, 0, 22);
    float angle = 2.0f * 3.14159265f * u_angle;
    // The 0.05 tolerance on a speed of 1200 absorbs float error from cos and the rounded pi.
    EXPECT_NEAR(photon.velocity.x, 1200.0f * std::cos(angle), 0.05f);
    EXPECT_NEAR(photon.life_timer, 5.0f + 15.0f * u_life, 1e-4f);
}

TEST_F(ElementsTest, ConvertParticle) {
    Particle p = create_particle(el::Iron, 3, 4, 22);
    p.velocity = {5, 6};
    // Fills bond slot 0 with partner 77 and rest length 9.6 to show that conversion leaves bonds
    // alone.
    bonds.writable(p)[0] = {77, 9.6f};
    p.level_a = 0.5f;
    p.flag_a = 1;
    std::uint64_t id = p.id;

    // Conversion keeps id, position, velocity and bonds. It replaces element, state and masses,
    // and resets level_a and flag_a to zero.
    convert_particle(p, el::Water, 120);
    EXPECT_EQ(p.element, el::Water);
    EXPECT_EQ(p.id, id);
    EXPECT_EQ(p.position, Vec2(3, 4));
    EXPECT_EQ(p.velocity, Vec2(5, 6));
    EXPECT_EQ(bonds.of(p)[0].partner_id, 77u);
    EXPECT_EQ(p.state, MatterState::Vapour);
    EXPECT_EQ(p.mass, 0.012f);
    EXPECT_FLOAT_EQ(p.gravity_mass, 0.0024f);
    EXPECT_EQ(p.level_a, 0.0f);
    EXPECT_EQ(p.flag_a, 0);

    // Same element: temperature and state follow, masses stay.
    convert_particle(p, el::Water, 20);
    // Converting to the same element updates temperature and state but keeps the masses. Here the
    // mass stays 0.012 even though Water at 20 is Molten.
    EXPECT_EQ(p.state, MatterState::Molten);
    EXPECT_EQ(p.mass, 0.012f);

    // Clamped to [-273.15, 760] and to the element's cap.
    convert_particle(p, el::Sand, -1000);
    // -1000 is below absolute zero, so it clamps to -273.15.
    EXPECT_EQ(p.temperature, -273.15f);
    convert_particle(p, el::Stardust, 700);
    EXPECT_EQ(p.temperature, 200.0f);
    convert_particle(p, el::Photon, 22);
    // Converting to Photon applies photon setup: radius 2.2 and a freshly drawn life_timer.
    EXPECT_EQ(p.radius, 2.2f);
    EXPECT_GE(p.life_timer, 5.0f);
    convert_particle(p, el::Sand, std::nanf(""));
    // A NaN temperature is replaced by a number rather than stored.
    EXPECT_FALSE(std::isnan(p.temperature));
}

}  // namespace
}  // namespace graincove
