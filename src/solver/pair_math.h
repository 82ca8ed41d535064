#pragma once
// Per-pair arithmetic shared by every pass of the solver: element
// predicates, contact distances, displacements, inverse masses, the
// correction split with wall bracing, velocity recomposition and impact
// stress. Inline, because the pair loops of the sweeps are the hottest code
// of the program. The functions take any particle record with the usual
// field names: the substep's passes give them bodies (solver/body.h), whose
// per-particle terms are worked out once, and the stages outside the
// substep give them whole particles.
//
// Sections: pair context · element predicates · distances · pair helpers.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>

#include "core/det_math.h"
#include "core/hash.h"
#include "core/math.h"
#include "core/particle.h"
#include "core/rect.h"
#include "elements/traits.h"
#include "solver/body.h"

namespace graincove {

// =============================================================================
// Pair context
// =============================================================================

/// The order a sweep visits its pairs in. Each pair correction of a sweep
/// sees the ones before it, so a sweep leaves a small bias in the direction
/// it runs (a resting block creeps that way, a pile leans). The step
/// alternates forward and mirrored sweeps so that the biases cancel.
enum class SweepDirection : std::uint8_t {
    Forward,   ///< forward neighbours right, lower left, below, lower right; runs front to back
    Mirrored,  ///< left, lower right, below, lower left; runs back to front
};
inline SweepDirection opposite(SweepDirection d) {
    return d == SweepDirection::Forward ? SweepDirection::Mirrored : SweepDirection::Forward;
}

/// What every pair pass of one substep shares.
struct PairContext {
    Rect world;               ///< also the wrap periods
    float restitution = 0.0f; ///< 1 under Wall + perfect elasticity, else 0
    bool wrap = false;        ///< border is Wraparound: minimum-image distances
    SweepDirection direction = SweepDirection::Forward;  ///< of the sweep this context is handed to
    std::uint64_t draw_seed = 0;  ///< keys the random draws of the sweep's pairs (`pair_draw_key`)
    bool elastic() const { return restitution == 1.0f; }
};

// =============================================================================
// Element predicates
// =============================================================================


inline bool element_is_rigid(Element e) { return traits(e).rigid; }
inline bool element_is_granular(Element e) { return traits(e).granular; }
inline bool element_is_watery(Element e) { return traits(e).watery; }
inline bool element_is_fast(Element e) { return traits(e).fast; }

inline constexpr unsigned kStates = 3;
inline unsigned state_index(MatterState s) {
    const auto v = static_cast<unsigned>(s);
    return v < kStates ? v : kStates - 1;
}
/// "Proton", "Neutron", "Photon" or a vapour: no hard contacts, no settling.
template <class P>
bool passes_through(const P& p) {
    return element_is_fast(p.element) || is_vapour(p);
}

// =============================================================================
// Distances
// =============================================================================

/// Radius scaled by the element/state factor (`scaled_radius`; a body
/// keeps it from its load).
inline float effective_radius(const Particle& p) { return scaled_radius(p); }
inline float effective_radius(const Body& b) { return b.effective_radius; }

/// `inverse_mass` of the record's mass, and its reciprocal (a body keeps both).
inline float inverse_mass_of(const Particle& p) { return inverse_mass(p.mass); }
inline float inverse_mass_of(const Body& b) { return b.inv_mass; }
inline float mass_term_of(const Particle& p) { return 1.0f / inverse_mass(p.mass); }
inline float mass_term_of(const Body& b) { return b.mass_term; }

/// Distance the pair keeps apart, canvas units.
template <class P>
[[gnu::always_inline]] inline float contact_distance(const P& a, const P& b) {
    const float sum = a.radius + b.radius;
    const float base = effective_radius(a) + effective_radius(b);
    const bool solid_a = is_solid(a);
    const bool solid_b = is_solid(b);
    const float floor_factor = solid_a && solid_b ? 1.2f : (solid_a || solid_b ? 1.08f : 1.0f);
    const float floor = floor_factor * sum;
    const float kept = base > floor ? base : floor;  // a NaN base gives the floor
    // Only Solid particles keep a special distance (and most pairs of a
    // liquid scene have none).
    if (!solid_a && !solid_b) return 0.0f > kept ? 0.0f : kept;

    const ElementTraits& ta = traits(a.element);
    const ElementTraits& tb = traits(b.element);
    float special = 0.0f;
    if (solid_a && solid_b) {
        if (a.element == b.element) {
            special = ta.special_same * sum;
        } else if (ta.special_same > 0.0f || tb.special_same > 0.0f) {
            special = 1.24f * sum;
        }
    } else if (solid_a && ta.special_same > 0.0f) {
        special = ta.special_cross * sum;
    } else if (solid_b && tb.special_same > 0.0f) {
        special = tb.special_cross * sum;
    }
    return special > kept ? special : kept;
}


/// Displacement b - a, minimum image under wrap (one period at most).
inline Vec2 pair_displacement(Vec2 from, Vec2 to, const PairContext& ctx) {
    return wrapped_offset(from, to, ctx.world, ctx.wrap);
}
template <class P>
[[gnu::always_inline]] inline Vec2 pair_displacement(const P& a, const P& b, const PairContext& ctx) {
    return pair_displacement(a.position, b.position, ctx);
}

// =============================================================================
// Pair helpers
// =============================================================================

/// Deterministic, antisymmetric direction for two particles at one point.
inline Vec2 coincident_direction(std::uint64_t id_a, std::uint64_t id_b) {
    const std::uint64_t lo = id_a < id_b ? id_a : id_b;
    const std::uint64_t hi = id_a < id_b ? id_b : id_a;
    std::uint64_t z = (lo * kGolden64) ^ (hi * kMixA);
    z = (z ^ (z >> 30)) * kMixA;
    z = (z ^ (z >> 27)) * kMixB;
    const double u = static_cast<double>((z >> 11) ^ (z >> 42)) * 0x1.0p-53;
    const float angle = static_cast<float>(u) * (2.0f * std::numbers::pi_v<float>);
    const Vec2 n = det_direction(angle);
    return id_a > id_b ? -n : n;
}

/// Unit normal a -> b and distance; the coincident direction with distance
/// 0.001 when the two practically share a point.
struct PairNormal {
    Vec2 n;
    float r;
};
inline PairNormal pair_normal(Vec2 d, float d2, std::uint64_t id_a, std::uint64_t id_b) {
    if (d2 <= 0.0001f) return {coincident_direction(id_a, id_b), 0.001f};
    const float r = std::sqrt(d2);
    return {d / r, r};
}

/// Share factor 0.08 for a particle pushed into a world edge it touches.
inline constexpr float kWallBracing = 0.08f;
/// A push whose component into the edge is at least this share of its
/// length (steeper than 30 degrees to the edge) is braced in full.
inline constexpr float kFullBracingSlope = 0.5f;

/// The bracing factor of a particle pushed along `push` (any length): 1
/// away from the walls, 0.08 when pushed into a world edge it touches, and
/// in between for a push that only grazes the edge. A push along the edge
/// is not held by it: braced in full, a nearly sideways correction between
/// two particles lying on the floor (one pushed a hair downwards, the other
/// a hair upwards) would be split unevenly and shift the pair sideways, and
/// a block at rest on the floor would creep.
template <class P>
[[gnu::always_inline]] inline float wall_bracing(const P& p, Vec2 push, const Rect& world) {
    const float reach = p.radius + 1.0f;
    float into = 0.0f;  // the push's largest component into an edge the particle touches
    if (push.x < 0.0f && p.position.x <= world.x + reach) into = -push.x;
    if (push.x > 0.0f && p.position.x >= world.x + world.w - reach) into = push.x;
    if (push.y < 0.0f && p.position.y <= world.y + reach) into = std::max(into, -push.y);
    if (push.y > 0.0f && p.position.y >= world.y + world.h - reach) into = std::max(into, push.y);
    if (!(into > 0.0f)) return 1.0f;
    const float slope = into / push.length();
    return 1.0f - (1.0f - kWallBracing) * std::min(slope / kFullBracingSlope, 1.0f);
}

struct Shares {
    float a;
    float b;
};
/// Split of a position correction: a moves along `push_a`, b the opposite
/// way; a particle braced against a wall takes 0.08 of its mass share
/// (`wall_bracing`).
template <class P>
[[gnu::always_inline]] inline Shares correction_shares(const P& a, const P& b, Vec2 push_a, float w_a, float w_b, const PairContext& ctx) {
    float h_a = 1.0f;
    float h_b = 1.0f;
    if (!ctx.wrap) {
        h_a = wall_bracing(a, push_a, ctx.world);
        h_b = wall_bracing(b, -push_a, ctx.world);
    }
    const float q_a = w_a * h_a;
    const float q_b = w_b * h_b;
    const float q = q_a + q_b;
    if (!(q > 0.0001f)) return {0.5f, 0.5f};
    return {q_a / q, q_b / q};
}

/// Keeps the pair's momentum and relative normal speed, and scales the
/// relative tangential speed by old over new distance (angular momentum of
/// the pair about its centre of mass survives a push along the normal).
template <class P>
[[gnu::always_inline]] inline void recompose_velocities(P& a, P& b, Vec2 n, float r, float new_r, float w_a, float w_b) {
    const float w = w_a + w_b;
    const Vec2 vcm = (a.velocity * w_b + b.velocity * w_a) / w;
    const Vec2 dv = b.velocity - a.velocity;
    const float vn = dv.dot(n);
    const float vt = n.x * dv.y - n.y * dv.x;
    const float rr = new_r > 0.001f ? new_r : 0.001f;
    const float vt_new = vt * r / rr;
    const Vec2 dv_new = n * vn + Vec2{-n.y, n.x} * vt_new;
    a.velocity = vcm - dv_new * (w_a / w);
    b.velocity = vcm + dv_new * (w_b / w);
}

/// Raises both particles' impact stress for a pair at distance r from its
/// target distance t (skipped for "Proton", "Neutron", "Photon").
template <class P>
[[gnu::always_inline]] inline void raise_impact_stress(P& a, P& b, Vec2 n, float t, float r) {
    if (element_is_fast(a.element) || element_is_fast(b.element)) return;
    // A pair no closer than t, or not closing in, scores 0 on that count
    // (the divisions would give 0 or less, which the clamps make 0).
    const float p = t > r ? at_least((t - r) / at_least(t, 0.001f), 0.0f) : 0.0f;
    const float closing = at_least((a.velocity - b.velocity).dot(n), 0.0f);
    const float g = closing > 0.0f ? at_most(closing / 90.0f, 1.0f) : 0.0f;
    if (!(p > 0.0f || g > 0.0f)) return;
    const float heft = std::sqrt((mass_term_of(a) + mass_term_of(b)) * 0.5f / 0.3f);
    const float m = clamped(heft, 0.5f, 3.0f);
    const float value = clamped((p + 0.2f * g) * (1.0f + 0.5f * g) * m, 0.0f, 4.0f);
    if (!(a.impact_stress >= value)) a.impact_stress = value;
    if (!(b.impact_stress >= value)) b.impact_stress = value;
}

/// How far a same-element Solid pair still holds together, in contact
/// distances: 1.44 Iron, 1.45 Tungsten, 1.46 Diamond, 1.42 other bondable
/// pairs, 1.08 a granular element with itself; 1.28 anything else.
template <class P>
[[gnu::always_inline]] inline float reach_factor(const P& a, const P& b) {
    if (a.element != b.element || !is_solid(a) || !is_solid(b)) return 1.28f;
    switch (a.element) {
        case 2: return 1.44f;   // "Iron"
        case 3: return 1.45f;   // "Tungsten"
        case 53: return 1.46f;  // "Diamond"
        default: break;
    }
    if (element_is_granular(a.element)) return 1.08f;
    return element_is_rigid(a.element) ? 1.42f : 1.28f;
}

/// Rate of the grains' sliding friction. Grains at rest are held by
/// `GrainHold` (physics/blocked_velocity.h); this friction only slows grains
/// that slide. At the full rate of 8 a poured heap stood at 55 degrees,
/// far steeper than sand's 30 to 35.
inline constexpr float kGranularFrictionRate = 2.4f;

/// The grains' friction over `p` seconds of contact: the share
/// 1 - exp(-kGranularFrictionRate p) of a sliding pair's relative tangential
/// velocity that it removes. It is the same for every pair of a sweep, so a
/// sweep works it out once rather than an exponential per sliding pair.
struct GrainFriction {
    explicit GrainFriction(float p)
        : active(p > 0.0f), share(active ? 1.0f - det_exp(-kGranularFrictionRate * p) : 0.0f) {}
    bool active;  ///< p > 0: no friction otherwise
    float share;
};

/// Friction of a Solid contact with a granular member: removes
/// `friction.share` of the relative tangential velocity, by inverse mass.
template <class P>
void granular_friction(P& a, P& b, Vec2 n, float w_a, float w_b, const GrainFriction& friction) {
    if (!is_solid(a) || !is_solid(b)) return;
    if (!element_is_granular(a.element) && !element_is_granular(b.element)) return;
    const float w = w_a + w_b;
    if (!(w > 0.0001f) || !friction.active) return;
    const Vec2 dv = b.velocity - a.velocity;
    const Vec2 t = dv - n * dv.dot(n);
    if (!(t.length_squared() > 0.000001f)) return;
    const float f = friction.share / w;
    a.velocity += t * (w_a * f);
    b.velocity -= t * (w_b * f);
}

/// Pairs closing in slower than this (units per second) meet without a
/// bounce: a few substeps of gravity. A particle resting on another closes in
/// by gravity's speed every substep; bounced back each time, every particle
/// of a pile hops for ever and a stack shakes itself apart.
inline constexpr float kRestingApproachSpeed = 5.0f;

/// Impulse along n that removes (1 + e) of an approaching pair's relative
/// normal speed (only 1 of it for a pair closing in slower than
/// `kRestingApproachSpeed`); nothing for a separating pair.
template <class P>
[[gnu::always_inline]] inline void normal_impulse(P& a, P& b, Vec2 n, float w_a, float w_b, float e) {
    const float vn = (b.velocity - a.velocity).dot(n);
    if (vn < 0.0f) {
        if (vn > -kRestingApproachSpeed) e = 0.0f;
        const float j = -(1.0f + e) * vn / (w_a + w_b);
        a.velocity -= n * (w_a * j);
        b.velocity += n * (w_b * j);
    }
}

}  // namespace graincove
