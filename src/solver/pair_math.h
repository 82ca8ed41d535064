#pragma once
// Per-pair arithmetic shared by every pass of the solver: element tables,
// contact distances, displacements, inverse masses, the correction split
// with wall bracing, velocity recomposition and impact stress. Inline,
// because the pair loops of the sweeps are the hottest code of the program.
//
// Sections: pair context · element tables · distances · pair helpers.

#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>

#include "core/particle.h"
#include "core/rect.h"

namespace graincove {

// =============================================================================
// Pair context
// =============================================================================

/// What every pair pass of one substep shares.
struct PairContext {
    Rect world;               ///< also the wrap periods
    float restitution = 0.0f; ///< 1 under Wall + perfect elasticity, else 0
    bool wrap = false;        ///< border is Wraparound: minimum-image distances
    bool elastic() const { return restitution == 1.0f; }
};

// =============================================================================
// Element tables
// =============================================================================

namespace pair_tables {

inline constexpr unsigned kStates = 3;

constexpr bool rigid(unsigned e) { return is_rigid(static_cast<Element>(e)); }
constexpr bool granular(unsigned e) { return is_granular(static_cast<Element>(e)); }
constexpr bool watery(unsigned e) { return is_watery(static_cast<Element>(e)); }
constexpr bool fast(unsigned e) { return is_fast_particle(static_cast<Element>(e)); }

/// Effective-radius factor by element and state; granular Solid particles
/// additionally shrink by 0.05 x level_a (their wetness).
struct RadiusRow {
    float by_state[kStates];
    float wet_shrink;  ///< applied in state Solid only
};

constexpr RadiusRow radius_row(unsigned e) {
    if ((e >= 4 && e <= 19) || (e >= 26 && e <= 29) || e == 32) return {{1.06f, 1.04f, 1.22f}, 0.05f};
    if (watery(e)) return {{1.18f, 1.04f, 1.32f}, 0.0f};
    if (e == 2) return {{1.16f, 1.16f, 1.25f}, 0.0f};
    if (e == 3) return {{1.17f, 1.16f, 1.25f}, 0.0f};
    if ((e >= 20 && e <= 25) || (e >= 36 && e <= 39) || e == 64) return {{1.1f, 1.16f, 1.25f}, 0.0f};
    if (e == 53) return {{1.18f, 1.04f, 1.28f}, 0.0f};
    if (e == 66 || e == 81) return {{1.44f, 1.44f, 1.44f}, 0.0f};
    if (fast(e)) return {{0.72f, 0.72f, 0.72f}, 0.0f};
    return {{1.1f, 1.04f, 1.28f}, 0.0f};
}

/// Contact-distance rules of the four special solids, in radius sums:
/// two Solid particles of the element, and a Solid one against a non-Solid.
struct SpecialSolid {
    float same = 0.0f;   ///< 0: not a special solid
    float cross = 0.0f;
};

constexpr SpecialSolid special_solid(unsigned e) {
    switch (e) {
        case 2: return {1.16f, 1.55f};   // "Iron"
        case 3: return {1.17f, 1.56f};   // "Tungsten"
        case 31: return {1.08f, 1.48f};  // "Stone"
        case 53: return {1.18f, 1.57f};  // "Diamond"
        default: return {};
    }
}

/// Packed element flags, one byte per code (codes above 89 have none).
enum : std::uint8_t { kRigid = 1, kGranular = 2, kWatery = 4, kFast = 8 };

struct Tables {
    std::array<RadiusRow, 256> radius{};
    std::array<SpecialSolid, 256> special{};
    std::array<std::uint8_t, 256> flags{};
};

constexpr Tables make_tables() {
    Tables t{};
    for (unsigned e = 0; e < 256; ++e) {
        t.radius[e] = e < 90 ? radius_row(e) : RadiusRow{{1.1f, 1.04f, 1.28f}, 0.0f};
        t.special[e] = special_solid(e);
        t.flags[e] = static_cast<std::uint8_t>((rigid(e) ? kRigid : 0) | (granular(e) ? kGranular : 0) |
                                               (watery(e) ? kWatery : 0) | (fast(e) ? kFast : 0));
    }
    return t;
}

inline constexpr Tables kTables = make_tables();

}  // namespace pair_tables

/// max(v, lo) for a constant bound; NaN gives the bound. (std::fmax is a
/// library call without fast-math, and these sit in the pair loops.)
constexpr float at_least(float v, float lo) { return v > lo ? v : lo; }
/// min(v, hi) for a constant bound; NaN gives the bound.
constexpr float at_most(float v, float hi) { return v < hi ? v : hi; }
/// clamp(v, lo, hi); NaN gives lo.
constexpr float clamped(float v, float lo, float hi) { return at_most(at_least(v, lo), hi); }

inline bool element_is_rigid(Element e) { return pair_tables::kTables.flags[e] & pair_tables::kRigid; }
inline bool element_is_granular(Element e) { return pair_tables::kTables.flags[e] & pair_tables::kGranular; }
inline bool element_is_watery(Element e) { return pair_tables::kTables.flags[e] & pair_tables::kWatery; }
inline bool element_is_fast(Element e) { return pair_tables::kTables.flags[e] & pair_tables::kFast; }

inline unsigned state_index(MatterState s) {
    const auto v = static_cast<unsigned>(s);
    return v < pair_tables::kStates ? v : pair_tables::kStates - 1;
}
inline bool is_solid(const Particle& p) { return p.state == MatterState::Solid; }
inline bool is_vapour(const Particle& p) { return p.state == MatterState::Vapour; }
/// "Proton", "Neutron", "Photon" or a vapour: no hard contacts, no settling.
inline bool passes_through(const Particle& p) { return element_is_fast(p.element) || is_vapour(p); }
/// Rigid element in state Solid (the particles that bond).
inline bool is_rigid_solid(const Particle& p) { return is_solid(p) && element_is_rigid(p.element); }

// =============================================================================
// Distances
// =============================================================================

/// Radius scaled by the element/state factor.
inline float effective_radius(const Particle& p) {
    const pair_tables::RadiusRow& row = pair_tables::kTables.radius[p.element];
    const unsigned s = state_index(p.state);
    float factor = row.by_state[s];
    if (s == 0) factor -= row.wet_shrink * p.level_a;
    return p.radius * factor;
}

/// Distance the pair keeps apart, canvas units.
inline float contact_distance(const Particle& a, const Particle& b) {
    const float sum = a.radius + b.radius;
    const float base = effective_radius(a) + effective_radius(b);
    const bool solid_a = is_solid(a);
    const bool solid_b = is_solid(b);
    const float floor_factor = solid_a && solid_b ? 1.2f : (solid_a || solid_b ? 1.08f : 1.0f);
    const float floor = floor_factor * sum;
    const float kept = base > floor ? base : floor;  // a NaN base gives the floor

    const pair_tables::SpecialSolid& sa = pair_tables::kTables.special[a.element];
    const pair_tables::SpecialSolid& sb = pair_tables::kTables.special[b.element];
    float special = 0.0f;
    if (solid_a && solid_b) {
        if (a.element == b.element) {
            special = sa.same * sum;
        } else if (sa.same > 0.0f || sb.same > 0.0f) {
            special = 1.24f * sum;
        }
    } else if (solid_a && sa.same > 0.0f) {
        special = sa.cross * sum;
    } else if (solid_b && sb.same > 0.0f) {
        special = sb.cross * sum;
    }
    return special > kept ? special : kept;
}

/// Same rigid element, both Solid.
inline bool is_bondable_pair(const Particle& a, const Particle& b) {
    return a.element == b.element && is_solid(a) && is_solid(b) && element_is_rigid(a.element);
}

/// Displacement b - a, minimum image under wrap (one period at most).
inline Vec2 pair_displacement(Vec2 from, Vec2 to, const PairContext& ctx) {
    return wrapped_offset(from, to, ctx.world, ctx.wrap);
}
inline Vec2 pair_displacement(const Particle& a, const Particle& b, const PairContext& ctx) {
    return pair_displacement(a.position, b.position, ctx);
}

// =============================================================================
// Pair helpers
// =============================================================================

inline constexpr std::uint64_t kGolden64 = 0x9E3779B97F4A7C15ull;
inline constexpr std::uint64_t kMixA = 0xBF58476D1CE4E5B9ull;
inline constexpr std::uint64_t kMixB = 0x94D049BB133111EBull;

/// The splitmix64 finaliser.
constexpr std::uint64_t splitmix64_mix(std::uint64_t z) {
    z = (z ^ (z >> 30)) * kMixA;
    z = (z ^ (z >> 27)) * kMixB;
    return z ^ (z >> 31);
}

/// Deterministic, antisymmetric direction for two particles at one point.
inline Vec2 coincident_direction(std::uint64_t id_a, std::uint64_t id_b) {
    const std::uint64_t lo = id_a < id_b ? id_a : id_b;
    const std::uint64_t hi = id_a < id_b ? id_b : id_a;
    std::uint64_t z = (lo * kGolden64) ^ (hi * kMixA);
    z = (z ^ (z >> 30)) * kMixA;
    z = (z ^ (z >> 27)) * kMixB;
    const double u = static_cast<double>((z >> 11) ^ (z >> 42)) * 0x1.0p-53;
    const float angle = static_cast<float>(u) * (2.0f * std::numbers::pi_v<float>);
    const Vec2 n{std::cos(angle), std::sin(angle)};
    return id_a > id_b ? -n : n;
}

/// 1 / max(mass, 0.01); a NaN mass counts as 0.01.
inline float inverse_mass(float mass) { return 1.0f / (mass > 0.01f ? mass : 0.01f); }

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

inline bool pushed_into_wall(const Particle& p, Vec2 push, const Rect& world) {
    const float reach = p.radius + 1.0f;
    return (push.x < 0.0f && p.position.x <= world.x + reach) ||
           (push.x > 0.0f && p.position.x >= world.x + world.w - reach) ||
           (push.y < 0.0f && p.position.y <= world.y + reach) ||
           (push.y > 0.0f && p.position.y >= world.y + world.h - reach);
}

struct Shares {
    float a;
    float b;
};
/// Split of a position correction: a moves along `push_a`, b the opposite
/// way; a particle braced against a wall takes 0.08 of its mass share.
inline Shares correction_shares(const Particle& a, const Particle& b, Vec2 push_a, float w_a, float w_b,
                                const PairContext& ctx) {
    float h_a = 1.0f;
    float h_b = 1.0f;
    if (!ctx.wrap) {
        if (pushed_into_wall(a, push_a, ctx.world)) h_a = kWallBracing;
        if (pushed_into_wall(b, -push_a, ctx.world)) h_b = kWallBracing;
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
inline void recompose_velocities(Particle& a, Particle& b, Vec2 n, float r, float new_r, float w_a, float w_b) {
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
inline void raise_impact_stress(Particle& a, Particle& b, Vec2 n, float t, float r, float w_a, float w_b) {
    if (element_is_fast(a.element) || element_is_fast(b.element)) return;
    const float p = at_least((t - r) / at_least(t, 0.001f), 0.0f);
    const float closing = at_least((a.velocity - b.velocity).dot(n), 0.0f);
    const float g = at_most(closing / 90.0f, 1.0f);
    if (!(p > 0.0f || g > 0.0f)) return;
    const float heft = std::sqrt((1.0f / w_a + 1.0f / w_b) * 0.5f / 0.3f);
    const float m = clamped(heft, 0.5f, 3.0f);
    const float value = clamped((p + 0.2f * g) * (1.0f + 0.5f * g) * m, 0.0f, 4.0f);
    if (!(a.impact_stress >= value)) a.impact_stress = value;
    if (!(b.impact_stress >= value)) b.impact_stress = value;
}

/// How far a same-element Solid pair still holds together, in contact
/// distances: 1.44 Iron, 1.45 Tungsten, 1.46 Diamond, 1.42 other bondable
/// pairs, 1.08 a granular element with itself; 1.28 anything else.
inline float reach_factor(const Particle& a, const Particle& b) {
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

/// Friction of a Solid contact with a granular member: removes the share
/// 1 - exp(-8 p) of the relative tangential velocity, by inverse mass.
inline void granular_friction(Particle& a, Particle& b, Vec2 n, float w_a, float w_b, float p) {
    if (!is_solid(a) || !is_solid(b)) return;
    if (!element_is_granular(a.element) && !element_is_granular(b.element)) return;
    const float w = w_a + w_b;
    if (!(w > 0.0001f) || !(p > 0.0f)) return;
    const Vec2 dv = b.velocity - a.velocity;
    const Vec2 t = dv - n * dv.dot(n);
    if (!(t.length_squared() > 0.000001f)) return;
    const float f = (1.0f - std::exp(-8.0f * p)) / w;
    a.velocity += t * (w_a * f);
    b.velocity -= t * (w_b * f);
}

/// Impulse along n that removes (1 + e) of an approaching pair's relative
/// normal speed; nothing for a separating pair.
inline void normal_impulse(Particle& a, Particle& b, Vec2 n, float w_a, float w_b, float e) {
    const float vn = (b.velocity - a.velocity).dot(n);
    if (vn < 0.0f) {
        const float j = -(1.0f + e) * vn / (w_a + w_b);
        a.velocity -= n * (w_a * j);
        b.velocity += n * (w_b * j);
    }
}

}  // namespace graincove
