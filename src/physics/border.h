#pragma once
// The world borders: Void lets particles go (the step removes them), Wrap
// moves them to the opposite edge, Wall clamps them inside and reflects or
// kills the normal velocity.

#include <cmath>
#include <cstdint>
#include <span>

#include "core/particle.h"
#include "core/rect.h"
#include "core/settings.h"
#include "elements/traits.h"
#include "physics/removal.h"

namespace graincove {

/// The border as one step applies it: its world, its mode (BorderMode) and
/// whether walls reflect (Wall with perfect elasticity).
struct BorderOperation {
    Rect world;
    std::uint32_t mode = kBorderVoid;
    bool bounce = false;
};

namespace border_detail {

// Granular Solid grains lose this share of their tangential speed at a wall.
inline constexpr float kWallFriction = 0.76f;

/// Moves `x` into [lo, hi] by whole periods. A far-off value jumps to the
/// right period at once (exact fmod in double), so no loop runs long.
float wrap_coordinate(float x, float lo, float hi, float period);

template <class P>
void wall_fast_particle(P& p, const Rect& world, float f) {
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

// Only cold solids bounce. Liquids, gases and hot solids repel their
// neighbours softly out to their pressure reach; bouncing off the wall as
// well, a column of them resting on the floor rebounds every substep and
// never settles (the pair passes treat their contacts the same way).
template <class P>
bool bounces_off_walls(const P& p) {
    return p.state == MatterState::Solid && !(p.temperature > kExpansionThreshold);
}

template <class P>
void wall(P& p, const Rect& world, bool bounce) {
    const float f = bounce && bounces_off_walls(p) ? -1.0f : 0.0f;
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

}  // namespace border_detail

/// Border operation on one particle (a whole record or a body): Void does
/// nothing, Wraparound wraps, Wall clamps, reflecting with `bounce` (perfect
/// elasticity) only Solid particles at 50 degrees or below and the fast
/// particles. Non-finite positions are left alone.
template <class P>
void apply_border(P& p, const Rect& world, std::uint32_t mode, bool bounce) {
    if (mode == kBorderWrap) {
        if (!std::isfinite(p.position.x) || !std::isfinite(p.position.y)) return;
        // A NaN or non-positive extent still wraps by 1.
        const float period_x = world.w > 1.0f ? world.w : 1.0f;
        const float period_y = world.h > 1.0f ? world.h : 1.0f;
        const float r = p.radius;
        p.position.x = border_detail::wrap_coordinate(p.position.x, world.x - r, world.x + world.w + r, period_x);
        p.position.y = border_detail::wrap_coordinate(p.position.y, world.y - r, world.y + world.h + r, period_y);
    } else if (mode == kBorderWall) {
        if (traits(p.element).fast) {
            border_detail::wall_fast_particle(p, world, bounce ? 1.0f : 0.0f);
        } else {
            border_detail::wall(p, world, bounce);
        }
    }
}
template <class P>
void apply_border(P& p, const BorderOperation& op) {
    apply_border(p, op.world, op.mode, op.bounce);
}

/// `apply_border` for every record of `ps` (nothing to do under Void).
template <class P>
void apply_border_all(std::span<P> ps, const BorderOperation& op) {
    if (op.mode != kBorderWrap && op.mode != kBorderWall) return;
    for (P& p : ps) apply_border(p, op);
}

/// `apply_border` for every particle, tallying on the way (an unknown tally
/// under Void, where the pass reads nothing).
ParticleTally border_pass(std::span<Particle> particles, const BorderOperation& op);


}  // namespace graincove
