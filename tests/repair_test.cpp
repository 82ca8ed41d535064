/*
 * Checks how a particle record that arrives from outside is brought back into range, or refused,
 * before a simulation takes it. Each test starts with fresh process state, a reset random
 * generator and an ambient temperature of 50 C. Records are made with create_particle at 22 C, one
 * field is spoiled, and repair_particle, repair_bond_slots or Simulation::add is run on them. A
 * record that repair_particle refuses is also refused by Simulation::add. Identities are checked
 * through the runtime's next particle id.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <limits>

#include "core/create.h"
#include "core/random.h"
#include "core/repair.h"
#include "core/settings.h"
#include "elements/element.h"
#include "simulation/simulation.h"

namespace graincove {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

class Repair : public ::testing::Test {
protected:
    // Resetting process state before each test restarts particle ids, so the first particle
    // created in a test gets id 1.
    void SetUp() override {
        reset_process_state();
        reset_random();
        // The ambient of 50 C differs from the 22 C used for creation, so a repaired temperature
        // of 50 can only have come from the ambient.
        settings().ambient_temperature = 50.0f;
    }
};

// memcmp compares every byte of the record, so repair must leave an already valid record
// untouched. This includes one at -273.15 C, the lowest temperature repair allows.
TEST_F(Repair, RecordsFromCreateParticlePassUnchanged) {
    for (Element e : {el::Water, el::Iron, el::Stardust, el::Photon, el::Neutron, el::Bacteria, el::Lava}) {
        for (float t : {-273.15f, 22.0f, 150.0f, 760.0f}) {
            const Particle made = create_particle(e, 100.0f, 200.0f, t);
            Particle p = made;
            ASSERT_TRUE(repair_particle(p));
            EXPECT_EQ(std::memcmp(&p, &made, sizeof(Particle)), 0) << element_name(e) << " at " << t;
        }
    }
}

TEST_F(Repair, RecordsWithoutElementOrUsablePositionAreRefused) {
    struct Case {
        const char* name;
        std::function<void(Particle&)> spoil;
    };
    // Each case spoils one field of a Sand record so that nothing usable is left to repair: an
    // element that is no element, or a position that is not finite or too far out.
    const Case cases[] = {
        {"element 90", [](Particle& p) { p.element = kNoElement; }},
        {"element 255", [](Particle& p) { p.element = 255; }},
        {"NaN x", [](Particle& p) { p.position.x = kNaN; }},
        {"infinite y", [](Particle& p) { p.position.y = -kInf; }},
        {"far away", [](Particle& p) { p.position.x = 2.0e7f; }},
    };
    for (const Case& c : cases) {
        // A fresh simulation per case, so the zero count shows that add rejected this record and
        // not an earlier one.
        Simulation sim;
        Particle p = create_particle(el::Sand, 10.0f, 10.0f, 22.0f);
        c.spoil(p);
        EXPECT_FALSE(repair_particle(p)) << c.name;
        EXPECT_FALSE(sim.add(p)) << c.name;
        EXPECT_EQ(sim.count(), 0u) << c.name;
    }
}

TEST_F(Repair, EveryFieldIsBroughtIntoItsDomain) {
    struct Case {
        const char* name;
        Element element;
        std::function<void(Particle&)> spoil;
        std::function<void(const Particle&)> check;
    };
    // The expected values show the rules: a non-finite component becomes 0, while a finite but
    // huge one is clamped (1e30 velocity to 1e6). A NaN temperature takes the ambient, and a too
    // low one is clamped to -273.15. An unusable mass falls back to the element's Solid value from
    // mass_for.
    const Case cases[] = {
        {"NaN velocity", el::Sand, [](Particle& p) { p.velocity = {kNaN, 3.0f}; },
         [](const Particle& p) { EXPECT_EQ(p.velocity, (Vec2{0.0f, 3.0f})); }},
        {"huge velocity", el::Sand, [](Particle& p) { p.velocity = {1e30f, -kInf}; },
         [](const Particle& p) { EXPECT_EQ(p.velocity, (Vec2{1e6f, 0.0f})); }},
        {"NaN temperature takes the ambient", el::Water, [](Particle& p) { p.temperature = kNaN; },
         [](const Particle& p) { EXPECT_EQ(p.temperature, 50.0f); }},
        {"below absolute zero", el::Water, [](Particle& p) { p.temperature = -1e9f; },
         [](const Particle& p) { EXPECT_EQ(p.temperature, -273.15f); }},
        {"Stardust above its cap", el::Stardust, [](Particle& p) { p.temperature = 500.0f; },
         [](const Particle& p) { EXPECT_EQ(p.temperature, 200.0f); }},
        {"state 7", el::Water, [](Particle& p) { p.state = static_cast<MatterState>(7); },
         [](const Particle& p) { EXPECT_EQ(p.state, MatterState::Molten); }},
        {"NaN mass", el::Iron, [](Particle& p) { p.mass = kNaN; },
         [](const Particle& p) { EXPECT_EQ(p.mass, mass_for(el::Iron, MatterState::Solid)); }},
        {"negative mass", el::Iron, [](Particle& p) { p.mass = -1.0f; },
         [](const Particle& p) { EXPECT_EQ(p.mass, mass_for(el::Iron, MatterState::Solid)); }},
        {"infinite gravity mass", el::Iron, [](Particle& p) { p.gravity_mass = kInf; },
         [](const Particle& p) { EXPECT_EQ(p.gravity_mass, gravity_mass_for(el::Iron, MatterState::Solid)); }},
        {"zero radius", el::Photon, [](Particle& p) { p.radius = 0.0f; },
         [](const Particle& p) { EXPECT_EQ(p.radius, 2.2f); }},
        {"huge radius", el::Sand, [](Particle& p) { p.radius = 1e9f; },
         [](const Particle& p) { EXPECT_EQ(p.radius, 4.0f); }},
        {"gravity scale", el::Sand, [](Particle& p) { p.gravity_scale = -5.0f; },
         [](const Particle& p) { EXPECT_EQ(p.gravity_scale, -1.0f); }},
        {"NaN gravity scale", el::Sand, [](Particle& p) { p.gravity_scale = kNaN; },
         [](const Particle& p) { EXPECT_EQ(p.gravity_scale, 1.0f); }},
        {"levels", el::Sand, [](Particle& p) { p.level_a = 2.0f; p.level_b = kNaN; },
         [](const Particle& p) { EXPECT_EQ(p.level_a, 1.0f); EXPECT_EQ(p.level_b, 0.0f); }},
        {"stress, pressure, timers, acceleration", el::Neutron,
         [](Particle& p) {
             p.impact_stress = kInf;
             p.pressure = kNaN;
             p.decay_timer = kNaN;
             p.particle_gravity_accel = {kNaN, kInf};
         },
         [](const Particle& p) {
             EXPECT_EQ(p.impact_stress, 0.0f);
             EXPECT_EQ(p.pressure, 0.0f);
             EXPECT_EQ(p.decay_timer, 0.0f);
             EXPECT_EQ(p.particle_gravity_accel, (Vec2{}));
         }},
        {"carried products", el::Water,
         [](Particle& p) {
             // 200 is not an element and is cleared to kNoElement. The NaN carried temperature
             // takes the 50 C ambient, and Stardust carried at 900 is capped at 200, as a Stardust
             // particle is.
             p.carried = {200, el::Fire, kNoElement, el::Stardust};
             p.carried_temperature = {1.0f, kNaN, 0.0f, 900.0f};
         },
         [](const Particle& p) {
             EXPECT_EQ(p.carried[0], kNoElement);
             EXPECT_EQ(p.carried[1], el::Fire);
             EXPECT_EQ(p.carried_temperature[1], 50.0f);
             EXPECT_EQ(p.carried_temperature[3], 200.0f);
         }},
        {"flags", el::Sand, [](Particle& p) { p.expired = 7; p.flag_b = 255; },
         [](const Particle& p) { EXPECT_EQ(p.expired, 1); EXPECT_EQ(p.flag_b, 1); }},
        {"a bond table entry of another simulation", el::Iron, [](Particle& p) { p.bond_entry = 7; },
         [](const Particle& p) { EXPECT_EQ(p.bond_entry, kNoBondEntry); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Particle p = create_particle(c.element, 10.0f, 10.0f, 22.0f);
        c.spoil(p);
        ASSERT_TRUE(repair_particle(p));
        c.check(p);
    }
}

// Bond slots that come with a record from outside: a particle that is not a
// rigid Solid keeps none; a rigid Solid loses each slot naming itself,
// repeating an earlier partner or with a rest length that is not finite and
// positive, and keeps the others (whether a slot is mirrored is judged over
// the whole array, by `repair_bonds`).
TEST_F(Repair, BondSlotsFromOutside) {
    Particle molten_iron = create_particle(el::Iron, 10.0f, 10.0f, 22.0f);
    molten_iron.state = MatterState::Molten;
    // Sand is not rigid, and Iron loses its rigidity once Molten, so both lose a slot that would
    // be kept on solid iron.
    for (const Particle& p : {create_particle(el::Sand, 10.0f, 10.0f, 22.0f), molten_iron}) {
        BondSlots slots{};
        slots[3] = {1, 9.0f};
        repair_bond_slots(p, slots);
        for (const Bond& b : slots) EXPECT_EQ(b.partner_id, 0u) << element_name(p.element);
    }

    Particle iron = create_particle(el::Iron, 10.0f, 10.0f, 22.0f);
    BondSlots slots{};
    slots[0] = {iron.id, 9.0f};  // itself
    slots[1] = {1, kNaN};
    slots[2] = {1, -2.0f};
    slots[3] = {1, 9.0f};
    slots[4] = {2, 9.5f};
    // Slots 1 and 2 also name partner 1 but are dropped for their rest lengths. Slot 3 is then the
    // first kept slot with partner 1, so slot 6 is the repeat that goes.
    slots[6] = {1, 9.0f};  // repeats slot 3
    repair_bond_slots(iron, slots);
    for (int s : {0, 1, 2, 6}) EXPECT_EQ(slots[s].partner_id, 0u) << "slot " << s;
    EXPECT_EQ(slots[3].partner_id, 1u);
    EXPECT_EQ(slots[3].rest_length, 9.0f);
    EXPECT_EQ(slots[4].partner_id, 2u);
}

// After the reset, create_particle issues id 1 and the next id is 2. Id 0 and an id above any
// issued so far (1,000,000) are replaced in turn with 2 and 3, leaving the next id at 4.
TEST_F(Repair, IdentitiesNotYetIssuedAreReplaced) {
    Simulation sim;
    Particle issued = create_particle(el::Sand, 10.0f, 10.0f, 22.0f);  // id 1
    Particle zero = issued;
    zero.id = 0;
    Particle future = issued;
    future.id = 1'000'000;
    EXPECT_TRUE(sim.add(issued));
    // zero is a copy of issued with only its id changed, so add accepts a record that matches one
    // already present.
    EXPECT_TRUE(sim.add(zero));
    EXPECT_TRUE(sim.add(future));
    ASSERT_EQ(sim.count(), 3u);
    EXPECT_EQ(sim.particles[0].id, 1u);
    EXPECT_EQ(sim.particles[1].id, 2u);
    EXPECT_EQ(sim.particles[2].id, 3u);
    EXPECT_EQ(runtime().next_particle_id.load(), 4u);
}

}  // namespace
}  // namespace graincove
