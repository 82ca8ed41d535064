/*
 * Tests the pairwise gravity between particles. compute_particle_gravity fills the fixture's
 * GravityTree and writes each particle's particle_gravity_accel, and move_particle then adds that
 * acceleration to uniform or radial gravity. Before each test the fixture resets process state and
 * the random generator and sets particle_gravity to 3. Expected values therefore use G = 5000, a
 * softening of 64 added to the squared distance, and a mass of 0.78 per Sand body. The cases cover
 * clearing, the two-body law, buckets of coincident bodies, tree accuracy against a direct sum,
 * removal of net force and torque, bonded pieces, and motion in each gravity mode.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/create.h"
#include "core/identity_map.h"
#include "core/random.h"
#include "core/settings.h"
#include "elements/element.h"
#include "physics/gravity.h"
#include "physics/particle_gravity.h"

namespace graincove {
namespace {

// One step at 60 steps per second. The motion test expects a velocity change of want_dv * kDt and
// a position moved by the new velocity times kDt.
constexpr float kDt = 1.0f / 60.0f;
// The area passed to every compute call. Its centre, (640, 312), is the same point the motion test
// uses as the radial centre.
constexpr Rect kWorld{0.0f, 0.0f, 1280.0f, 624.0f};

class ParticleGravity : public ::testing::Test {
protected:
    // Only BondedPiecesAccelerateAsOne uses this. It passes the table together with an IdentityMap
    // so that bonded particles can be joined.
    BondTable bonds;
    void SetUp() override {
        // Resetting both the process state and the random generator keeps particle ids, and the
        // random cloud in the cleaning test, the same on every run.
        reset_process_state();
        reset_random();
        settings().particle_gravity = 3;  // G = 5000
    }
    // Creates a particle at 22 degrees and appends it. The returned reference stays valid only
    // until the next push_back reallocates the vector, so callers use it at once.
    Particle& add(Element e, Vec2 at) {
        particles.push_back(create_particle(e, at.x, at.y, 22.0f));
        return particles.back();
    }
    // Reads the gravity level and solver quality from the global settings on each call, so a test
    // can change settings between calls. The empty braces pass no bonds and no identity map.
    void compute(float dt = kDt) { compute_particle_gravity(particles, kWorld, dt, settings().particle_gravity, settings().solver_quality, {}, tree); }

    std::vector<Particle> particles;
    // Kept between calls so that tests can inspect its buckets and nodes after compute.
    GravityTree tree;
};

// Setting 0, a zero dt and a negative dt must each zero a stale acceleration. Values are set back
// to {5, 6} before each case, so one passing case cannot hide a failing one.
TEST_F(ParticleGravity, OffOrNoTimeClearsOldValues) {
    add(el::Sand, {100, 100}).particle_gravity_accel = {5, 6};
    add(el::Sand, {140, 100}).particle_gravity_accel = {-5, 6};
    struct Case {
        std::uint32_t setting;
        float dt;
    } cases[] = {{0, kDt}, {3, 0.0f}, {3, -kDt}};
    for (const Case& c : cases) {
        settings().particle_gravity = c.setting;
        for (Particle& p : particles) p.particle_gravity_accel = {5, 6};
        compute(c.dt);
        for (const Particle& p : particles) EXPECT_EQ(p.particle_gravity_accel, Vec2{}) << c.setting << " " << c.dt;
    }
}

TEST_F(ParticleGravity, TwoBodiesFollowTheSoftenedLaw) {
    const Vec2 c = kWorld.centre();
    add(el::Sand, c - Vec2{10, 0});
    add(el::Sand, c + Vec2{10, 0});
    // The Photon adds no pull to the sand, and its own acceleration must stay zero.
    add(el::Photon, c + Vec2{0, 50});  // never a body
    compute();
    // G m d / (d^2 + 64)^1.5 with m = 0.78, d = 20.
    const float want = 5000.0f * 0.78f * 20.0f / std::pow(400.0f + 64.0f, 1.5f);
    // Worked: d^2 + 64 = 464, and 464^1.5 ≈ 9995, so want ≈ 5000 * 0.78 * 20 / 9995 ≈ 7.8. The
    // left body is pulled towards +x and the right body towards -x.
    EXPECT_NEAR(particles[0].particle_gravity_accel.x, want, want * 1e-4f);
    EXPECT_NEAR(particles[1].particle_gravity_accel.x, -want, want * 1e-4f);
    EXPECT_NEAR(particles[0].particle_gravity_accel.y, 0.0f, want * 1e-4f);
    EXPECT_EQ(particles[2].particle_gravity_accel, Vec2{});

    // gravity_scale multiplies the cleaned acceleration.
    particles[0].gravity_scale = -0.5f;
    // The second compute starts again from the positions. Only particle 0 is scaled, so its x
    // becomes -0.5 * want, which points away from its partner.
    compute();
    EXPECT_NEAR(particles[0].particle_gravity_accel.x, -0.5f * want, want * 1e-4f);
}

// Iron is the only body here, so nothing pulls it. Photon and Neutron are expected to neither pull
// nor be pulled, so all three stay at zero.
TEST_F(ParticleGravity, ASingleBodyFeelsNothing) {
    add(el::Iron, {300, 200});
    add(el::Photon, {310, 200});
    add(el::Neutron, {320, 200});
    compute();
    for (const Particle& p : particles) EXPECT_EQ(p.particle_gravity_accel, Vec2{});
}

TEST_F(ParticleGravity, CoincidentBodiesShareABucket) {
    // The first two bodies coincide; later bodies elsewhere must still get
    // their own leaves, and bodies closer than any leaf can separate end in
    // a bucket or a short split, never an endless one.
    for (int i = 0; i < 5; ++i) add(el::Sand, {400, 300});
    add(el::Sand, {600.05f, 300});
    add(el::Sand, {600.06f, 300});
    add(el::Water, {200, 100});
    add(el::Water, {900, 500});
    compute();
    // The five coincident bodies are inserted first, and they fill bucket 0.
    ASSERT_GE(tree.bucket_count, 1u);
    EXPECT_EQ(tree.buckets[0].size, 5);
    int listed = 0;
    tree.for_each_member(0, [&](std::int32_t member) {
        EXPECT_EQ(member, listed);  // in insertion order
        ++listed;
    });
    EXPECT_EQ(listed, 5);
    std::size_t bucketed = 0;
    for (std::size_t b = 0; b < tree.bucket_count; ++b) bucketed += static_cast<std::size_t>(tree.buckets[b].size);
    // At most the five bodies at (400, 300) and the close pair near 600 may share buckets. The two
    // Water bodies must get leaves of their own.
    EXPECT_LE(bucketed, 7u);
    EXPECT_LT(tree.nodes.size(), 200u);  // about 12 levels of 4 children per close pair
    for (const Particle& p : particles) {
        EXPECT_TRUE(std::isfinite(p.particle_gravity_accel.x) && std::isfinite(p.particle_gravity_accel.y));
    }
    // Members of one bucket feel the same pull, and none from each other.
    for (std::size_t i = 1; i < 5; ++i) EXPECT_EQ(particles[i].particle_gravity_accel, particles[0].particle_gravity_accel);
    // The shared pull is non-zero because the bucket still feels the close pair and the two Water
    // bodies.
    EXPECT_GT(particles[0].particle_gravity_accel.length(), 0.0f);
}

// A symmetric lattice has no net force or torque, so cleaning leaves the
// tree's result alone: compare it with the direct sum.
TEST_F(ParticleGravity, TreeMatchesTheDirectSum) {
    const Vec2 c = kWorld.centre();
    // A 21 x 21 lattice with spacing 9, centred on the world centre so that it is symmetric.
    for (int i = -10; i <= 10; ++i) {
        for (int j = -10; j <= 10; ++j) add(el::Sand, c + Vec2{static_cast<float>(i) * 9.0f, static_cast<float>(j) * 9.0f});
    }
    for (std::uint32_t quality : {3u, 1u}) {  // XHigh (theta 0.3), Mid (0.65)
        settings().solver_quality = quality;
        settings().particle_gravity = 1;      // G = 500: stays below the limit
        compute();
        float largest = 0.0f;
        float worst = 0.0f;
        for (const Particle& a : particles) {
            Vec2 direct;
            for (const Particle& b : particles) {
                const Vec2 d = b.position - a.position;
                // The direct sum includes the case a == b. There d is zero and the term adds
                // nothing, so no skip is needed.
                const float s = d.length_squared() + 64.0f;
                direct += d * (500.0f * 0.78f / (s * std::sqrt(s)));
            }
            largest = std::max(largest, direct.length());
            worst = std::max(worst, (a.particle_gravity_accel - direct).length());
        }
        // The pull must be large enough to measure error against, yet below the 2000 limit, so
        // that limiting cannot account for a difference.
        ASSERT_GT(largest, 10.0f);
        ASSERT_LT(largest, 2000.0f);
        // The smaller theta of quality 3 is held to a tighter bound.
        EXPECT_LT(worst, (quality == 3 ? 0.01f : 0.05f) * largest) << "quality " << quality;
        std::printf("theta of quality %u: worst error %.4f of the largest acceleration\n", quality, worst / largest);
    }
}

// 600 bodies lie within radius 60 of (500, 300), and the first 100 are shifted 200 to the right.
// This lopsided cloud gives raw forces a net force and torque for cleaning to remove.
TEST_F(ParticleGravity, CleaningRemovesNetForceAndTorqueAndLimits) {
    // A dense lopsided cloud of heavy bodies under the strongest setting.
    settings().particle_gravity = 5;
    for (int i = 0; i < 600; ++i) {
        // Taking the square root of a uniform draw spreads bodies evenly over the area of the
        // disc.
        const float r = 60.0f * std::sqrt(random_uniform());
        const float a = 6.2831853f * random_uniform();
        const Element e = i % 3 == 0 ? el::Iron : (i % 3 == 1 ? el::Sand : el::Water);
        add(e, {500.0f + r * std::cos(a) + (i < 100 ? 200.0f : 0.0f), 300.0f + r * std::sin(a)});
    }
    add(el::Photon, {700, 100});
    compute();
    // The sums are done in double so that rounding stays well below the 1e-4 tolerances.
    double fx = 0, fy = 0, torque = 0, scale = 0, mass = 0, cx = 0, cy = 0;
    float largest = 0.0f;
    for (const Particle& p : particles) {
        // Fast particles such as the Photon are left out of both the centre of mass and the sums.
        if (is_fast_particle(p.element)) continue;
        mass += p.gravity_mass;
        cx += p.gravity_mass * p.position.x;
        cy += p.gravity_mass * p.position.y;
    }
    cx /= mass;
    cy /= mass;
    for (const Particle& p : particles) {
        if (is_fast_particle(p.element)) continue;
        const Vec2 a = p.particle_gravity_accel;
        largest = std::max(largest, a.length());
        fx += p.gravity_mass * a.x;
        fy += p.gravity_mass * a.y;
        scale += p.gravity_mass * a.length();
        // Torque about the mass centre, m (r x a).
        torque += p.gravity_mass * ((p.position.x - cx) * a.y - (p.position.y - cy) * a.x);
    }
    EXPECT_GT(largest, 1999.0f);  // the cloud is strong enough to hit the limit
    EXPECT_LE(largest, 2000.0f * 1.001f);
    // Both the net force and the torque are judged against scale, the summed magnitudes. For
    // torque, scale is also multiplied by 60, the cloud radius, to give it a length.
    EXPECT_LT(std::hypot(fx, fy), 1e-4 * scale);
    EXPECT_LT(std::fabs(torque), 1e-4 * scale * 60.0);
}

TEST_F(ParticleGravity, BondedPiecesAccelerateAsOne) {
    // Two bonded Iron particles and a loose one, pulled by a heavy cluster.
    const Vec2 c = kWorld.centre();
    add(el::Iron, c);
    add(el::Iron, c + Vec2{10, 0});
    // The bond is written on both sides, in slot 0 of the first Iron and slot 3 of the second.
    // Each has rest length 10, which matches their spacing.
    bonds.writable(particles[0])[0] = {particles[1].id, 10.0f};
    bonds.writable(particles[1])[3] = {particles[0].id, 10.0f};
    add(el::Iron, c + Vec2{0, 10});  // not bonded
    for (int i = 0; i < 20; ++i) add(el::Tungsten, c + Vec2{-60.0f - static_cast<float>(i % 5) * 9.0f, -40.0f + static_cast<float>(i / 5) * 9.0f});
    IdentityMap map;
    // Bonds store partner ids, and the map resolves those ids to particles.
    map.assign(particles);

    // This first pass gets no bonds or map, so each Iron gets its own pull.
    compute_particle_gravity(particles, kWorld, kDt, settings().particle_gravity, settings().solver_quality, {}, tree);
    const Vec2 free_a = particles[0].particle_gravity_accel;
    const Vec2 free_b = particles[1].particle_gravity_accel;
    ASSERT_GT((free_a - free_b).length(), 1e-3f);  // unequal pulls without the map

    compute_particle_gravity(particles, kWorld, kDt, settings().particle_gravity, settings().solver_quality, {&bonds, &map}, tree);
    // Once joined, both pieces should carry the mass-weighted mean of their separate pulls.
    const Vec2 mean = (free_a * particles[0].gravity_mass + free_b * particles[1].gravity_mass) /
                      (particles[0].gravity_mass + particles[1].gravity_mass);
    EXPECT_NEAR(particles[0].particle_gravity_accel.x, mean.x, 1e-4f);
    EXPECT_NEAR(particles[0].particle_gravity_accel.y, mean.y, 1e-4f);
    EXPECT_EQ(particles[0].particle_gravity_accel, particles[1].particle_gravity_accel);
    EXPECT_NE(particles[2].particle_gravity_accel, particles[0].particle_gravity_accel);

    // A bond whose partner melted no longer joins them.
    particles[1].temperature = 300.0f;
    // At 300 degrees the partner's state changes. The bond is still in the table, but it must no
    // longer join the two.
    particles[1].state = state_for(el::Iron, 300.0f);
    compute_particle_gravity(particles, kWorld, kDt, settings().particle_gravity, settings().solver_quality, {&bonds, &map}, tree);
    EXPECT_NE(particles[0].particle_gravity_accel, particles[1].particle_gravity_accel);
}

TEST(Motion, GravityModesAndStates) {
    reset_process_state();
    reset_random();
    // The radial centre, which equals the world centre.
    const Vec2 centre{640, 312};
    struct Case {
        const char* name;
        std::uint32_t mode;
        Element element;
        float temperature;
        Vec2 at;
        Vec2 pga;
        Vec2 want_dv;  // per unit dt
    } cases[] = {
        {"solid sand falls 1.15 x 80", kGravityNegative, el::Sand, 22, {100, 100}, {}, {0, 92}},
        {"water falls 80", kGravityNegative, el::Water, 22, {100, 100}, {}, {0, 80}},
        {"vapour ignores uniform gravity", kGravityNegative, el::Water, 120, {100, 100}, {}, {}},
        {"vapour ignores particle gravity", kGravityZero, el::Water, 120, {100, 100}, {30, 0}, {}},
        {"positive gravity rises", kGravityPositive, el::Water, 22, {100, 100}, {}, {0, -80}},
        {"zero gravity with particle gravity", kGravityZero, el::Sand, 22, {100, 100}, {10, 0}, {11.5f, 0}},
        {"radial pull", kGravityRadial, el::Water, 22, {640, 100}, {}, {0, 80}},
        {"radial pulls vapour too", kGravityRadial, el::Water, 120, {340, 312}, {5, 5}, {80, 0}},
        {"radial solid scales only particle gravity", kGravityRadial, el::Sand, 22, {940, 312}, {0, 10}, {-80, 11.5f}},
        {"radial centre feels nothing", kGravityRadial, el::Water, 22, {640, 312}, {}, {}},
    };
    // Worked from the table: solid sand falls at 1.15 x 80 = 92. A solid's particle gravity is
    // scaled by 1.15 as well, so {10, 0} gives 11.5. Vapour at 120 degrees ignores uniform and
    // particle gravity but still feels the radial pull.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Particle p = create_particle(c.element, c.at.x, c.at.y, c.temperature);
        p.velocity = {};
        p.particle_gravity_accel = c.pga;
        move_particle(p, c.mode, centre, kDt);
        // Velocity starts at zero, so after one step it must equal want_dv * kDt.
        EXPECT_NEAR(p.velocity.x, c.want_dv.x * kDt, 1e-4f);
        EXPECT_NEAR(p.velocity.y, c.want_dv.y * kDt, 1e-4f);
        // The position moves by the new velocity rather than the old one.
        EXPECT_NEAR(p.position.x, c.at.x + p.velocity.x * kDt, 1e-4f);
        EXPECT_NEAR(p.position.y, c.at.y + p.velocity.y * kDt, 1e-4f);
    }
    Particle lifted = create_particle(el::Water, 100, 100, 22);
    lifted.velocity = {};
    // A gravity_scale of -0.5 turns water's downward fall of 80 into a rise of 40.
    lifted.gravity_scale = -0.5f;
    move_particle(lifted, kGravityNegative, centre, kDt);
    EXPECT_NEAR(lifted.velocity.y, -40.0f * kDt, 1e-4f);
}

// Two heaps poured onto two points 0.2 apart share one bucket (one leaf of
// the smallest size). Each body feels the other heap by the softened law;
// beyond a few hundred members the bucket's pull on its own members is
// taken from its centre of mass, within a fraction of a percent.
TEST_F(ParticleGravity, BodiesOfOneBucketPullEachOther) {
    for (const int per_heap : {100, 150, 600}) {
        SCOPED_TRACE(per_heap);
        particles.clear();
        const Vec2 a{640.05f, 312.05f};
        const Vec2 b{640.25f, 312.05f};
        for (int k = 0; k < per_heap; ++k) add(el::Sand, a);
        for (int k = 0; k < per_heap; ++k) add(el::Sand, b);
        compute();
        // A separation of 0.2 fits inside one leaf, so a single bucket holds every body.
        ASSERT_EQ(tree.bucket_count, 1u);
        // Worked for 100 per heap: 5000 * 100 * 0.78 * 0.2 = 78000, and 64.04^1.5 ≈ 512.5, so want
        // ≈ 152.
        const float want = 5000.0f * static_cast<float>(per_heap) * 0.78f * 0.2f / std::pow(0.04f + 64.0f, 1.5f);
        for (int k = 0; k < per_heap; ++k) {
            // The 1 % tolerance leaves room for the centre-of-mass approximation in large buckets.
            EXPECT_NEAR(particles[static_cast<std::size_t>(k)].particle_gravity_accel.x, want, want * 0.01f);
            EXPECT_NEAR(particles[static_cast<std::size_t>(per_heap + k)].particle_gravity_accel.x, -want, want * 0.01f);
        }
        EXPECT_NEAR(particles[0].particle_gravity_accel.y, 0.0f, want * 0.01f);
    }
}

}  // namespace
}  // namespace graincove
