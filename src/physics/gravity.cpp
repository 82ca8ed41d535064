// Gravity modes and the motion update of one substep.
#include "physics/gravity.h"

#include "core/settings.h"

namespace graincove {

namespace {
// Solid particles fall a little faster: it keeps piles compact under liquids.
constexpr float kSolidGravityFactor = 1.15f;
}  // namespace

// Returns zero, upward, radial or downward acceleration; any unrecognised mode falls to the
// default downward pull.
Vec2 gravity_for_mode(std::uint32_t mode, Vec2 position, Vec2 radial_centre) {
    switch (mode) {
        case kGravityZero: return {0.0f, 0.0f};
        case kGravityPositive: return {0.0f, -kGravityStrength};
        case kGravityRadial: {
            Vec2 d = radial_centre - position;
            float len = d.length();
            // The negated test also catches NaN, so a particle exactly at the centre gets no pull
            // instead of a division by zero.
            if (!(len > 0.0f)) return {0.0f, 0.0f};
            // The result has length kGravityStrength: d = (3, 4) with length 5 gives (48, 64).
            return d * (kGravityStrength / len);
        }
        default: return {0.0f, kGravityStrength};
    }
}

void move_particle(Particle& p, std::uint32_t gravity_mode, Vec2 radial_centre, float dt) {
    const Vec2 g = gravity_for_mode(gravity_mode, p.position, radial_centre);
    Vec2 a;
    // In radial mode the threshold and state rules apply only to the particle-gravity term, so
    // vapour still feels the radial pull. In the other modes they apply to the sum.
    if (gravity_mode == kGravityRadial) {
        Vec2 q = p.particle_gravity_accel;
        if (q.length_squared() <= kTinyAcceleration || p.state == MatterState::Vapour) {
            q = {0.0f, 0.0f};
        } else if (p.state == MatterState::Solid) {
            q *= kSolidGravityFactor;
        }
        a = g + q;
    } else {
        a = g + p.particle_gravity_accel;
        if (a.length_squared() <= kTinyAcceleration || p.state == MatterState::Vapour) {
            a = {0.0f, 0.0f};
        } else if (p.state == MatterState::Solid) {
            a *= kSolidGravityFactor;
        }
    }
    // Velocity changes before position, so the position step already uses the new velocity.
    if (a.length_squared() > kTinyAcceleration) p.velocity += a * (dt * p.gravity_scale);
    p.position += p.velocity * dt;
}

}  // namespace graincove
