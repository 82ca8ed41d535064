// The world borders: Void lets particles go (the step removes them), Wrap
// moves them to the opposite edge, Wall clamps them inside and reflects or
// kills the normal velocity.
#include <cmath>

#include "physics/border.h"

#include "elements/element.h"
#include "elements/traits.h"

namespace graincove {

namespace {

// Granular Solid grains lose this share of their tangential speed at a wall.
constexpr float kWallFriction = 0.76f;

// Moves `x` into [lo, hi] by whole periods. A far-off value jumps to the
// right period at once (exact fmod in double), so no loop runs long.
float wrap_coordinate(float x, float lo, float hi, float period) {
    if (x < lo) {
        if (lo - x > 4.0f * period) {
            double m = std::fmod(static_cast<double>(x) - lo, static_cast<double>(period));  // in (-period, 0]
            x = static_cast<float>(lo + (m < 0.0 ? m + period : 0.0));
        }
        for (int k = 0; k < 8 && x < lo; ++k) x += period;
    } else if (x > hi) {
        if (x - hi > 4.0f * period) {
            double m = std::fmod(static_cast<double>(x) - hi, static_cast<double>(period));  // in [0, period)
            x = static_cast<float>(hi + (m > 0.0 ? m - period : 0.0));
        }
        for (int k = 0; k < 8 && x > hi; ++k) x -= period;
    }
    return x;
}

void wall_fast_particle(Particle& p, const Rect& world, float f) {
    const float r = p.radius;
    if (p.position.x < world.x + r) {
        p.position.x = world.x + r;
        p.velocity.x = std::fabs(p.velocity.x) * f;
    } else if (p.position.x > world.x + world.w - r) {
        p.position.x = world.x + world.w - r;
        p.velocity.x = -std::fabs(p.velocity.x) * f;
    }
    if (p.position.y < world.y + r) {
        p.position.y = world.y + r;
        p.velocity.y = std::fabs(p.velocity.y) * f;
    } else if (p.position.y > world.y + world.h - r) {
        p.position.y = world.y + world.h - r;
        p.velocity.y = -std::fabs(p.velocity.y) * f;
    }
}

void wall(Particle& p, const Rect& world, bool bounce) {
    const float f = bounce ? -1.0f : 0.0f;
    const float r = p.radius;
    const bool friction = p.state == MatterState::Solid && traits(p.element).granular;
    bool hit = false;
    if (p.position.x < world.x + r) {
        p.position.x = world.x + r;
        hit = true;
    } else if (p.position.x > world.x + world.w - r) {
        p.position.x = world.x + world.w - r;
        hit = true;
    }
    if (hit) {
        p.velocity.x *= f;
        if (friction) p.velocity.y *= kWallFriction;
    }
    hit = false;
    if (p.position.y < world.y + r) {
        p.position.y = world.y + r;
        hit = true;
    } else if (p.position.y > world.y + world.h - r) {
        p.position.y = world.y + world.h - r;
        hit = true;
    }
    if (hit) {
        p.velocity.y *= f;
        if (friction) p.velocity.x *= kWallFriction;
    }
}

}  // namespace

void apply_border(Particle& p, const Rect& world, std::uint32_t mode, bool bounce) {
    if (mode == kBorderWrap) {
        if (!std::isfinite(p.position.x) || !std::isfinite(p.position.y)) return;
        // A NaN or non-positive extent still wraps by 1.
        const float period_x = world.w > 1.0f ? world.w : 1.0f;
        const float period_y = world.h > 1.0f ? world.h : 1.0f;
        const float r = p.radius;
        p.position.x = wrap_coordinate(p.position.x, world.x - r, world.x + world.w + r, period_x);
        p.position.y = wrap_coordinate(p.position.y, world.y - r, world.y + world.h + r, period_y);
    } else if (mode == kBorderWall) {
        if (traits(p.element).fast) {
            wall_fast_particle(p, world, bounce ? 1.0f : 0.0f);
        } else {
            wall(p, world, bounce);
        }
    }
}

ParticleHook border_hook(const BorderOperation& op) {
    if (op.mode != kBorderWrap && op.mode != kBorderWall) return {};
    return {[](const void* context, Particle& p) {
                const auto& o = *static_cast<const BorderOperation*>(context);
                apply_border(p, o.world, o.mode, o.bounce);
            },
            &op};
}

ParticleTally border_pass(std::span<Particle> particles, const BorderOperation& op) {
    if (op.mode != kBorderWrap && op.mode != kBorderWall) return ParticleTally{.known = false};
    ParticleTally t;
    for (std::size_t i = 0; i < particles.size(); ++i) {
        prefetch_ahead(particles, i);
        Particle& p = particles[i];
        apply_border(p, op);
        t.any_expired |= p.expired != 0;
        t.live_photons += (p.element == el::Photon && p.expired == 0) ? 1 : 0;
    }
    return t;
}

}  // namespace graincove
