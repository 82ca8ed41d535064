/*
 * Checks validate(), which returns an empty string for a sound simulation and otherwise a
 * description of what is wrong. A fixture builds a small bonded scene. The first test accepts that
 * scene under each border mode. The second spoils the scene one way per case through a callback,
 * then looks for a text fragment naming the broken rule. The rules range from non-finite or
 * out-of-range fields and identity clashes to counts over the limits, positions outside the world,
 * and bonds that are one-sided, repeated, freed or held by the wrong particles.
 */
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>

#include "core/create.h"
#include "core/random.h"
#include "core/settings.h"
#include "elements/element.h"
#include "simulation/simulation.h"

namespace graincove {
namespace {

// Spoil values for the floating-point fields; each must be reported.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// A small sound scene: two bonded Iron particles (0, 1), a third Iron bonded
// to particle 1 (2), a Water particle (3) and a Stardust particle (4).
class Validate : public ::testing::Test {
protected:
    void SetUp() override {
        reset_process_state();
        reset_random();
        sim = Simulation{};
        sim.world = {0.0f, 0.0f, 400.0f, 300.0f};
        // Spaced 9.6 apart, matching the rest length bond() gives both bonds.
        for (float x : {100.0f, 109.6f, 119.2f}) sim.add(create_particle(el::Iron, x, 100.0f, 22.0f));
        sim.add(create_particle(el::Water, 200.0f, 100.0f, 22.0f));
        // Stardust at 150 degrees, under the 200 cap checked below.
        sim.add(create_particle(el::Stardust, 250.0f, 100.0f, 150.0f));
        bond(0, 1, 0, 0, 9.6f);
        bond(1, 2, 1, 0, 9.6f);
    }

    // Writes the pair into one slot of each particle, so every bond is mirrored; particle 1 ends
    // up holding particle 0 in slot 0 and particle 2 in slot 1.
    void bond(std::size_t a, std::size_t b, int slot_a, int slot_b, float rest) {
        Particle& pa = sim.particles[a];
        Particle& pb = sim.particles[b];
        sim.bonds.writable(pa)[slot_a] = {pb.id, rest};
        sim.bonds.writable(pb)[slot_b] = {pa.id, rest};
    }

    Simulation sim;
};

TEST_F(Validate, SoundSceneHasNoViolation) {
    // The sound scene must pass under every border mode.
    for (std::uint32_t mode : {kBorderVoid, kBorderWrap, kBorderWall}) {
        settings().border_mode = mode;
        EXPECT_EQ(validate(sim), "") << "border " << mode;
    }
    // Wraparound lets centres stand a radius beyond the edge.
    settings().border_mode = kBorderWrap;
    sim.particles[3].position = {-3.0f, 100.0f};
    EXPECT_EQ(validate(sim), "");
}

TEST_F(Validate, EachInvariantIsDetected) {
    struct Case {
        const char* name;
        std::function<void(Simulation&)> spoil;
        std::string expect;  // a fragment of the description
    };
    // Wraps a change to the particle at index i as a spoiling callback.
    auto particle = [](std::size_t i, std::function<void(Particle&)> f) {
        return [=](Simulation& s) { f(s.particles[i]); };
    };
    // The expected text shows particle 3 with identity 4, so index and identity differ here.
    const Case cases[] = {
        {"NaN position", particle(3, [](Particle& p) { p.position.x = kNaN; }), "particle 3 (id 4, Water): position"},
        {"infinite velocity", particle(3, [](Particle& p) { p.velocity.y = -kInf; }), "velocity"},
        {"NaN temperature", particle(3, [](Particle& p) { p.temperature = kNaN; }), "temperature nan"},
        {"NaN mass", particle(0, [](Particle& p) { p.mass = kNaN; }), "mass nan"},
        {"infinite gravity mass", particle(0, [](Particle& p) { p.gravity_mass = kInf; }), "gravity mass inf"},
        {"NaN radius", particle(3, [](Particle& p) { p.radius = kNaN; }), "radius"},
        {"below absolute zero", particle(3, [](Particle& p) { p.temperature = -273.2f; }), "outside [-273.15, 760]"},
        {"above the cap", particle(3, [](Particle& p) { p.temperature = 760.5f; }), "outside [-273.15, 760]"},
        {"Stardust above its cap", particle(4, [](Particle& p) { p.temperature = 201.0f; }), "outside [-273.15, 200]"},
        {"element code 90", particle(3, [](Particle& p) { p.element = 90; }), "element code 90"},
        {"state 3", particle(3, [](Particle& p) { p.state = static_cast<MatterState>(3); }), "state 3"},
        {"identity 0", particle(3, [](Particle& p) { p.id = 0; }), "identity 0"},
        {"duplicate identity", particle(4, [](Particle& p) { p.id = 4; }), "identity also held by particle 3"},
        {"expired left", particle(3, [](Particle& p) { p.expired = 1; }), "still marked expired"},
        {"too many particles", [](Simulation& s) { s.particles.resize(kMaxParticles + 1, s.particles[3]); },
         "1000001 particles"},
        {"too many photons",
         [](Simulation& s) {
             // The loop runs to kMaxPhotons inclusive, one photon over the limit, hence 10001 in
             // the expected text.
             for (std::size_t i = 0; i <= kMaxPhotons; ++i) s.add(create_particle(el::Photon, 300.0f, 200.0f, 22.0f));
         },
         "10001 photons"},
        {"outside under Wall", particle(3, [](Particle& p) { p.position.y = 300.5f; }), "outside the world"},
        {"outside under Void",
         [](Simulation& s) {
             // Set inside the callback so this case runs under Void, where half a unit past the
             // left edge counts as outside.
             settings().border_mode = kBorderVoid;
             s.particles[3].position.x = -0.5f;
         },
         "under Void"},
        {"one-sided bond", [](Simulation& s) { s.bonds.writable(s.particles[2])[0] = {}; }, "not mirrored"},
        {"rest lengths differ", [](Simulation& s) { s.bonds.writable(s.particles[2])[0].rest_length += 0.02f; },
         "but the partner's"},
        {"NaN rest length",
         [](Simulation& s) {
             // Both ends are set, so the entries still agree with each other and the NaN itself
             // must be reported.
             s.bonds.writable(s.particles[1])[1].rest_length = kNaN;
             s.bonds.writable(s.particles[2])[0].rest_length = kNaN;
         },
         "rest length nan"},
        {"bond to itself",
         [](Simulation& s) { s.bonds.writable(s.particles[3])[2] = {s.particles[3].id, 9.6f}; },
         "names the particle itself"},
        {"partner named twice",
         [](Simulation& s) { s.bonds.writable(s.particles[0])[5] = s.bonds.of(s.particles[0])[0]; },
         "repeats slot 0"},
        {"bond entry shared", [](Simulation& s) { s.particles[3].bond_entry = s.particles[0].bond_entry; },
         "also held by another particle"},
        {"bond entry beyond the table", [](Simulation& s) { s.particles[3].bond_entry = 1000; }, "beyond the table"},
        {"freed bond entry held",
         [](Simulation& s) {
             Particle copy = s.particles[0];
             s.bonds.release(copy);  // the entry is free, particle 0 still names it
         },
         "is a freed one"},
        {"partner gone", [](Simulation& s) { s.particles.erase(s.particles.begin()); }, "names no present particle"},
        {"holder molten", particle(0, [](Particle& p) { p.state = MatterState::Molten; }), "not a rigid Solid"},
        {"holder not rigid", particle(0, [](Particle& p) { p.element = el::Sand; }), "not a rigid Solid"},
        {"partner of another element", particle(2, [](Particle& p) { p.element = el::Tungsten; }),
         "not a Solid of the same rigid element"},
    };
    for (const Case& c : cases) {
        // SetUp runs again for each case, rebuilding the sound scene so only one spoil is present
        // at a time.
        SetUp();
        c.spoil(sim);
        const std::string fault = validate(sim);
        // Matching a fragment leaves the rest of the wording free; the full text is printed on
        // failure.
        EXPECT_NE(fault.find(c.expect), std::string::npos) << c.name << ": \"" << fault << "\"";
    }
}

}  // namespace
}  // namespace graincove
