/*
 * Exercises single calls of step, and of the stages it runs, on small scenes where particles lie
 * far enough apart that each case shows one mechanism. Expected values are worked out by hand from
 * the fixed 1/60 s step: the substep count seen through free fall, decay products, the photon cap,
 * removal at the Void border, per-step bookkeeping, drag and level decay, bond clearing and stage
 * timing. One test checks that the fused integrate-and-load pass matches the separate integrate,
 * record and load stages byte for byte. Each fixture case starts from reset process state, a reset
 * random stream and an empty 4000 x 4000 world.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "core/create.h"
#include "core/random.h"
#include "core/settings.h"
#include "elements/element.h"
#include "physics/blocked_velocity.h"
#include "physics/border.h"
#include "physics/gravity.h"
#include "simulation/simulation.h"
#include "simulation/stages.h"
#include "simulation/step.h"
#include "solver/contact.h"

namespace graincove {
namespace {

// The free-fall, decay and drag expectations below are all computed from this fixed step.
constexpr float kDt = 1.0f / 60.0f;
// Far enough apart that no pair interaction, contact or relax pass can reach.
constexpr float kSpacing = 40.0f;

// SetUp also replaces the simulation, so a test looping over cases calls SetUp again to start each
// case from an empty world.
class Step : public ::testing::Test {
protected:
    void SetUp() override {
        reset_process_state();
        reset_random();
        sim = Simulation{};
        sim.world = {0.0f, 0.0f, 4000.0f, 4000.0f};
    }

    // The returned reference points into sim.particles, and a later add may reallocate that
    // vector; every test here uses the reference before adding again.
    Particle& add(Element e, Vec2 at, float temperature = 22.0f) {
        Particle p = create_particle(e, at.x, at.y, temperature);
        p.velocity = {0.0f, 0.0f};
        sim.add(p);
        return sim.particles.back();
    }

    // `count` Sand grains on a sparse lattice in the upper part of the world.
    void add_sparse_sand(std::size_t count) {
        // Columns are ceil(sqrt(count)); for 99 grains that gives 10 per row. The first grain
        // always sits at (100, 100), which the free-fall test reads.
        const auto columns = static_cast<std::size_t>(std::ceil(std::sqrt(static_cast<double>(count))));
        for (std::size_t i = 0; i < count; ++i) {
            add(el::Sand, {100.0f + kSpacing * static_cast<float>(i % columns),
                           100.0f + kSpacing * static_cast<float>(i / columns)});
        }
    }

    Simulation sim;
};

// The cases pin the rule. A rigid solid with fewer than 4000 particles raises {1,1,1} to {2,2,2}.
// At 4000 or more only the substep count stays at 1. Larger counts are kept, a zero substep count
// becomes 1, and each count is capped at 64.
TEST(EffectiveQuality, RigidSolidsRaiseTheCounts) {
    struct Case {
        QualityTriple in;
        bool rigid;
        std::size_t n;
        QualityTriple want;
    } cases[] = {
        {{1, 1, 1}, true, 100, {2, 2, 2}},
        {{1, 1, 1}, true, 3999, {2, 2, 2}},
        {{1, 1, 1}, true, 4000, {1, 2, 2}},
        {{1, 1, 1}, true, 5000, {1, 2, 2}},
        {{5, 16, 12}, true, 100, {5, 16, 12}},
        {{1, 1, 0}, false, 100, {1, 1, 0}},
        {{0, 0, 0}, false, 100, {1, 0, 0}},           // no substep at all would divide by zero
        {{1000, 1000, 1000}, false, 100, {64, 64, 64}},  // a runaway request stays bounded
    };
    for (const Case& c : cases) {
        EXPECT_EQ(effective_quality(c.in, c.rigid, c.n), c.want)
            << c.in.substeps << "," << c.in.contact_iterations << "," << c.in.relax_iterations << " rigid=" << c.rigid
            << " n=" << c.n;
    }
}

// A free grain falls a * dt^2 * (k + 1) / (2k) in one step of k substeps,
// so its drop shows how many substeps ran.
TEST_F(Step, SubstepCountShowsInAFreeFall) {
    // The grain counts straddle the 4000 threshold. 99 grains plus Iron make 100 particles and run
    // 2 substeps. 4999 plus Iron make 5000 and stay at 1. Without Iron nothing is rigid, so 1
    // substep runs.
    struct Case {
        std::size_t grains;
        bool with_iron;
        int substeps;
    } cases[] = {{99, true, 2}, {4999, true, 1}, {99, false, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.grains);
        SetUp();
        add_sparse_sand(c.grains);
        if (c.with_iron) add(el::Iron, {3900.0f, 100.0f});
        // The expected drop is worked out for particles[0], the Sand grain at (100, 100), and
        // holds only if it is stored as Solid.
        ASSERT_EQ(sim.particles[0].state, MatterState::Solid);
        step(sim, kDt, {1, 1, 1});
        // a = 1.15 x 80 = 92. With k = 2 the drop is 92 x (1/60)^2 x 3/4 ≈ 0.0192 units; with k =
        // 1 it is 92 / 3600 ≈ 0.0256. The final speed is 92 / 60 ≈ 1.53 either way.
        const float a = 1.15f * 80.0f;
        const float k = static_cast<float>(c.substeps);
        EXPECT_NEAR(sim.particles[0].position.y - 100.0f, a * kDt * kDt * (k + 1.0f) / (2.0f * k), 1e-5f);
        EXPECT_NEAR(sim.particles[0].velocity.y, a * kDt, 1e-4f);
    }
}

TEST_F(Step, NeutronDecaysIntoTwoOpposedPhotons) {
    settings().gravity_mode = kGravityZero;
    const Vec2 centre{2000.0f, 2000.0f};
    Particle& n = add(el::Neutron, centre, 90.0f);
    // A timer shorter than one 1/60 s step makes the neutron decay during this step.
    n.decay_timer = 0.01f;
    // The id is copied first, because after the step slot 0 holds a photon rather than the
    // neutron.
    const std::uint64_t neutron_id = n.id;
    step(sim, kDt, {1, 1, 1});

    ASSERT_EQ(sim.count(), 2u);
    for (const Particle& p : sim.particles) {
        EXPECT_EQ(p.element, el::Photon);
        EXPECT_NE(p.id, neutron_id);
        EXPECT_NEAR(p.velocity.length(), 1200.0f, 1e-2f);
        // Born 2.4 neutron radii out, then one step of flight.
        EXPECT_NEAR((p.position - centre).length(), 2.4f * 4.0f + 1200.0f * kDt, 1e-2f);
    }
    // Both photons lie 9.6 + 20 = 29.6 units out on opposite sides, so their midpoint is the old
    // centre. Their velocities give a dot product of -1,440,000.
    const Vec2 mid = (sim.particles[0].position + sim.particles[1].position) * 0.5f;
    EXPECT_NEAR(mid.x, centre.x, 1e-2f);
    EXPECT_NEAR(mid.y, centre.y, 1e-2f);
    EXPECT_NEAR(sim.particles[0].velocity.dot(sim.particles[1].velocity), -1200.0f * 1200.0f, 1.0f);
}

TEST_F(Step, TimersStandStillWithoutPositiveDt) {
    // Zero, negative and NaN steps must each leave both timers at 0.001 and both particles alive.
    // NaN compares false both ways against zero.
    for (float dt : {0.0f, -kDt, std::numeric_limits<float>::quiet_NaN()}) {
        SCOPED_TRACE(dt);
        SetUp();
        settings().gravity_mode = kGravityZero;
        Particle& n = add(el::Neutron, {2000.0f, 2000.0f}, 90.0f);
        n.decay_timer = 0.001f;
        Particle& photon = add(el::Photon, {1000.0f, 1000.0f}, 90.0f);
        photon.life_timer = 0.001f;
        step(sim, dt, {1, 1, 1});
        ASSERT_EQ(sim.count(), 2u);
        EXPECT_FLOAT_EQ(sim.particles[0].decay_timer, 0.001f);
        EXPECT_FLOAT_EQ(sim.particles[1].life_timer, 0.001f);
    }
}

TEST_F(Step, PhotonCapRemovesTheEarliestPhotons) {
    settings().gravity_mode = kGravityZero;
    add(el::Sand, {20.0f, 20.0f});
    // Photons sit 30 units apart on a 100-wide grid with a 10 s life, so none expires or leaves
    // during one step.
    for (int i = 0; i < 10050; ++i) {
        Particle& p = add(el::Photon, {100.0f + static_cast<float>(i % 100) * 30.0f, 100.0f + static_cast<float>(i / 100) * 30.0f});
        p.life_timer = 10.0f;
    }
    // Ids count up in creation order, which the expected ids below rely on.
    const std::uint64_t first_photon_id = sim.particles[1].id;
    step(sim, kDt, {1, 1, 1});
    // Of 10050 photons, 10000 remain: the 50 earliest go, the survivors keep their order from
    // first+50, and the Sand at index 0 stays.
    ASSERT_EQ(sim.count(), 10001u);
    EXPECT_EQ(sim.particles[0].element, el::Sand);
    for (std::size_t i = 1; i < sim.count(); ++i) {
        ASSERT_EQ(sim.particles[i].id, first_photon_id + 50 + (i - 1)) << i;
    }
}

TEST(PhotonCap, KeepsOrderAndEverythingElse) {
    reset_process_state();
    reset_random();
    std::vector<Particle> particles;
    // S P P S P x S P ; x is an expired photon (not counted, dropped on request).
    const Element pattern[] = {el::Sand, el::Photon, el::Photon, el::Sand, el::Photon, el::Photon, el::Sand, el::Photon};
    for (Element e : pattern) particles.push_back(create_particle(e, 0.0f, 0.0f, 22.0f));
    particles[5].expired = 1;
    std::vector<Particle> kept = particles;
    // The earliest live photons, at indices 1 and 2, are removed and the expired one at 5 is
    // dropped. The photons at 4 and 7 and every Sand keep their order.
    cap_photons(kept, nullptr, 2, 4, true);
    const std::size_t want[] = {0, 3, 4, 6, 7};
    ASSERT_EQ(kept.size(), std::size(want));
    for (std::size_t k = 0; k < kept.size(); ++k) EXPECT_EQ(kept[k].id, particles[want[k]].id);

    std::vector<Particle> no_drop = particles;
    // Without the drop flag only indices 1 and 2 go, leaving 6 of 8.
    cap_photons(no_drop, nullptr, 2, 4, false);
    EXPECT_EQ(no_drop.size(), 6u);  // the expired photon stays for a later removal
}

TEST_F(Step, VoidKeepsTheEdgeAndRemovesWhatLiesBeyond) {
    settings().gravity_mode = kGravityZero;
    settings().border_mode = kBorderVoid;
    sim.world = {10.0f, 20.0f, 1000.0f, 500.0f};
    // Right is x + w = 10 + 1000 and bottom is y + h = 20 + 500.
    const float right = 1010.0f;
    const float bottom = 520.0f;
    // Points on the edge, corners included, are kept. Points one float step past the right or top
    // edge, far outside, or at NaN are removed, so the bounds are inclusive and NaN counts as
    // outside.
    struct Case {
        Vec2 at;
        bool kept;
    } cases[] = {
        {{right, 200.0f}, true},
        {{10.0f, 20.0f}, true},
        {{right, bottom}, true},
        {{std::nextafter(right, 2000.0f), 200.0f}, false},
        {{500.0f, std::nextafter(20.0f, 0.0f)}, false},
        {{-500.0f, 200.0f}, false},
        {{std::numeric_limits<float>::quiet_NaN(), 200.0f}, false},
    };
    std::vector<std::uint64_t> want;
    for (const Case& c : cases) {
        const Particle& p = add(el::Sand, c.at);
        if (c.kept) want.push_back(p.id);
    }
    step(sim, kDt, {1, 1, 1});
    ASSERT_EQ(sim.count(), want.size());
    // Survivors keep their insertion order.
    for (std::size_t i = 0; i < want.size(); ++i) EXPECT_EQ(sim.particles[i].id, want[i]);
}

TEST_F(Step, BookkeepingAndRemovalOfExpired) {
    settings().gravity_mode = kGravityZero;
    Particle& a = add(el::Sand, {100.0f, 100.0f});
    a.cooldown = 5;
    a.age = 7;
    a.impact_stress = 3.0f;
    Particle& b = add(el::Sand, {200.0f, 100.0f});
    b.cooldown = 0;
    // An age already at the largest 32-bit value stays there after the step instead of wrapping to
    // zero.
    b.age = 0xFFFFFFFFu;
    Particle& gone = add(el::Sand, {300.0f, 100.0f});
    gone.expired = 1;
    step(sim, kDt, {1, 1, 1});
    ASSERT_EQ(sim.count(), 2u);
    // Cooldown counts down by one and stops at zero, and age counts up by one. The expired
    // particle is removed and the other two close up in order.
    EXPECT_EQ(sim.particles[0].cooldown, 4u);
    EXPECT_EQ(sim.particles[0].age, 8u);
    // The stress of the previous step was cleared before this one.
    EXPECT_EQ(sim.particles[0].impact_stress, 0.0f);
    EXPECT_EQ(sim.particles[0].pressure, 0.0f);
    EXPECT_EQ(sim.particles[1].cooldown, 0u);
    EXPECT_EQ(sim.particles[1].age, 0xFFFFFFFFu);
}

TEST_F(Step, IntegrateDragAndLevels) {
    settings().gravity_mode = kGravityZero;
    settings().density_drag = true;
    Particle& sand = add(el::Sand, {100.0f, 100.0f});  // mass 0.78: drag factor clamped to 8
    sand.velocity = {60.0f, 0.0f};
    sand.level_a = 0.5f;
    sand.level_b = 0.5f;
    Particle& acid = add(el::Acid, {200.0f, 100.0f});
    acid.level_a = 0.5f;
    acid.level_b = 0.5f;
    step(sim, kDt, {1, 1, 1});
    const Particle& s = sim.particles[0];
    // The factor is exp(-0.75 x (1/60) x 8) = exp(-0.1), so 60 becomes about 54.29.
    EXPECT_NEAR(s.velocity.x, 60.0f * std::exp(-0.75f * kDt * 8.0f), 1e-4f);
    // level_a falls 0.08 per second and level_b 0.0008, so after 1/60 s they are 0.5 - 0.00133 and
    // 0.5 - 0.0000133.
    EXPECT_NEAR(s.level_a, 0.5f - 0.08f * kDt, 1e-6f);
    EXPECT_NEAR(s.level_b, 0.5f - 0.0008f * kDt, 1e-6f);
    // Acid ends with both levels at exactly zero.
    EXPECT_EQ(sim.particles[1].level_a, 0.0f);
    EXPECT_EQ(sim.particles[1].level_b, 0.0f);
}

// The step integrates inside the interaction pass's first grid build; that
// must equal the integrate stage as a walk of its own, borders, reactions
// and recorded positions included.
TEST_F(Step, IntegrateAndLoadEqualsTheStagesInARow) {
    const Element kinds[] = {el::Sand, el::Water, el::Iron, el::Photon, el::Neutron, el::Fire, el::Coal, el::Ice};
    for (const std::uint32_t border : {kBorderWrap, kBorderWall}) {
        std::vector<Particle> start;
        for (int i = 0; i < 240; ++i) {
            // Every fifth particle starts at 700 degrees and other multiples of 7 at -20, mixing
            // hot, cold and room-temperature particles.
            const float t = i % 5 == 0 ? 700.0f : (i % 7 == 0 ? -20.0f : 22.0f);
            // x spans -10 to 290 and y spans -10 to 190, so some particles start outside the 280 x
            // 180 world.
            Particle p = create_particle(kinds[i % 8], 300.0f * random_uniform() - 10.0f,
                                         200.0f * random_uniform() - 10.0f, t);
            p.velocity = {400.0f * random_uniform() - 200.0f, 400.0f * random_uniform() - 200.0f};
            p.level_a = 0.3f;
            // Particles 0, 31, 62 and so on start expired.
            p.expired = i % 31 == 0;
            start.push_back(p);
        }
        StepParams params;
        params.dt = params.substep_dt = kDt;
        params.pair = {Rect{0.0f, 0.0f, 280.0f, 180.0f}, 0.0f, border == kBorderWrap};
        params.radial_centre = params.pair.world.centre();
        params.border = {params.pair.world, border, false};
        params.gravity_mode = kGravityPositive;
        params.density_drag = true;

        std::vector<Particle> walked = start;
        std::vector<Vec2> walked_ends;
        BondTable bonds;
        // The random stream is reset before each path so both draw the same numbers; otherwise
        // reactions could differ and the byte comparisons would fail.
        reset_random();
        integrate_stage(walked, bonds, params);
        record_positions(walked, walked_ends);

        std::vector<Body> walked_bodies;
        load_bodies(walked, walked_bodies);

        std::vector<Particle> built = start;
        std::vector<SubstepStart> built_ends;
        std::vector<Body> built_bodies;
        reset_random();
        integrate_and_load(built, bonds, params, built_bodies, built_ends);

        ASSERT_EQ(built_ends.size(), walked_ends.size());
        for (std::size_t k = 0; k < start.size(); ++k) {
            // The fused pass records the start position and the unbordered moved position.
            // Applying the border to the moved position must reproduce the separate walk's record.
            EXPECT_EQ(built_ends[k].origin, start[k].position) << k;
            Particle unbordered = walked[k];
            unbordered.position = built_ends[k].moved;
            apply_border(unbordered, params.border);
            EXPECT_EQ(unbordered.position, walked_ends[k]) << k;
            // Only a grain the previous substep held starts at exactly zero speed.
            EXPECT_EQ(built_bodies[k].held != 0, start[k].velocity == Vec2{}) << k;
            built_bodies[k].held = 0;  // the walk's own mark: the stages in a row have none
        }
        ASSERT_EQ(walked_bodies.size(), built_bodies.size());
        for (std::size_t k = 0; k < start.size(); ++k) {
            // memcmp compares every byte, so both paths must agree exactly, not within a
            // tolerance.
            EXPECT_EQ(std::memcmp(&walked[k], &built[k], sizeof(Particle)), 0) << element_name(start[k].element);
            EXPECT_EQ(std::memcmp(&walked_bodies[k], &built_bodies[k], sizeof(Body)), 0) << k;
        }
    }
}

TEST_F(Step, FastParticlesCooledBelowAbsoluteZeroAreLifted) {
    settings().gravity_mode = kGravityZero;
    for (Element e : {el::Proton, el::Neutron, el::Photon}) add(e, {100.0f + 50.0f * (e - el::Proton), 100.0f});
    for (Particle& p : sim.particles) p.temperature = -400.0f;  // as the "Cool" tool can leave them
    step(sim, kDt, {1, 1, 1});
    ASSERT_EQ(sim.count(), 3u);
    // Each is raised to exactly -273.15 in one step, not left below it.
    for (const Particle& p : sim.particles) EXPECT_EQ(p.temperature, -273.15f) << element_name(p.element);
}

TEST_F(Step, EveryStepEndsWithMirroredBonds) {
    // Two bonded Iron pairs. In the first, the particle with the lower
    // identity melts in the substeps and empties only its own slots (the
    // bond pass works from the lower side, so it never sees its partner's
    // slot); in the second, one particle leaves through the Void border at
    // the end of the step.
    settings().gravity_mode = kGravityZero;
    settings().border_mode = kBorderVoid;
    const Particle probe = create_particle(el::Iron, 0.0f, 0.0f, 22.0f);
    // The rest length of each bond is the same spacing the particles are placed at.
    const float spacing = 1.2f * contact_distance(probe, probe);  // where Iron bonds
    add(el::Iron, {100.0f, 100.0f});
    add(el::Iron, {100.0f + spacing, 100.0f});
    // A rigid drift of 1 unit per step carries the second particle out.
    add(el::Iron, {3999.9f - spacing, 100.0f}).velocity = {60.0f, 0.0f};
    // At 60 units per second a step moves it 1 unit, past the right edge at 4000.
    add(el::Iron, {3999.9f, 100.0f}).velocity = {60.0f, 0.0f};
    auto bond = [&](std::size_t a, std::size_t b) {
        // Slot 0 on each side names the other's id, so both bonds are mirrored before the step.
        sim.bonds.writable(sim.particles[a])[0] = {sim.particles[b].id, spacing};
        sim.bonds.writable(sim.particles[b])[0] = {sim.particles[a].id, spacing};
    };
    bond(0, 1);
    bond(2, 3);
    sim.particles[0].temperature = 175.0f;  // past the melting point, still stored as Solid
    step(sim, kDt, {1, 1, 1});
    // The Iron that drifted past 4000 was removed by Void.
    ASSERT_EQ(sim.count(), 3u);
    ASSERT_NE(sim.particles[0].state, MatterState::Solid);
    // No particle may keep a slot naming a partner. That covers the melted pair on both sides and
    // the survivor whose partner left.
    for (const Particle& p : sim.particles) EXPECT_FALSE(sim.bonds.has_bond(p)) << "id " << p.id;
}

TEST_F(Step, StageTimersOnlyWhenAskedFor) {
    add_sparse_sand(200);
    step(sim, kDt, {1, 1, 1});
    // With the flag off, every stage timer still reads zero after a step.
    for (const auto& t : runtime().stage_timers) EXPECT_EQ(t.load(), 0u);
    runtime().stage_timing_flag = true;
    step(sim, kDt, {1, 1, 1});
    std::uint64_t total = 0;
    for (const auto& t : runtime().stage_timers) total += t.load();
    EXPECT_GT(total, 0u);
    // With the flag set, time is recorded overall and in the integrate stage in particular.
    EXPECT_GT(runtime().stage_timers[kStageIntegrate].load(), 0u);
}

}  // namespace
}  // namespace graincove
