// Soft pair interactions of the "contacts" stage.
//
// Sections: strength tables · reaches · cohesion · the pair · the pass.

#include "solver/interactions.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <type_traits>

#include "elements/element.h"
#include "elements/traits.h"
#include "core/random.h"
#include "physics/heat.h"
#include "solver/pair_sweep.h"

namespace graincove {

namespace {

// Rate (per second) at which two touching liquid particles lose their
// relative normal speed. Without it the soft near-field and pressure forces
// pass energy back and forth for ever and a poured liquid never comes to rest.
constexpr float kLiquidViscosity = 20.0f;
// Largest pair inverse mass (w_a + w_b) whose near-field and pressure push
// the explicit step can follow. Near contact a pair's relative acceleration
// grows by about W x strength x 0.73 / C per unit of compression: 360 x
// 0.73 / 8.3 = 32 per unit for two Molten particles of radius 4. With six
// neighbours the fastest mode of a packed fluid is roughly 2.5 times the pair's
// frequency, and one substep of 1/60 s follows it only below 2 / dt = 120
// per second, i.e. while W stays below about 70. Two water particles have
// W = 40; two gas particles (mass 0.01 and less) have 200, and their pushes
// overshoot more at every step until a boxful of gas races about at 2000
// units/s and heats itself through impact stress. Lighter pairs are pushed
// as hard as a pair of W = 40, with both impulses scaled alike so momentum
// is kept.
constexpr float kSoftPushInverseMass = 40.0f;

// =============================================================================
// Strength tables
// =============================================================================

struct Strengths {
    float near_field;
    float pressure;
};

// The strengths and reach factors depend on four things only: whether each
// particle is a watery liquid and the two states. They are looked up by
// that combination, which spares the pair loop a chain of unpredictable
// branches (sand, water and iron pairs come in any order).
struct PairFactors {
    Strengths strengths;
    float pressure_reach;
    float near_field_reach;
};

constexpr PairFactors pair_factors(bool wet_a, bool wet_b, unsigned sa, unsigned sb) {
    PairFactors f{};
    if (wet_a && wet_b) {
        f.strengths = {340.0f, 105.0f};
    } else if (wet_a || wet_b) {
        f.strengths = {540.0f, 130.0f};
    } else if (sa == 2) {
        f.strengths = {300.0f, 190.0f};
    } else if (sb == 0) {
        f.strengths = sa == 0 ? Strengths{520.0f, 24.0f} : Strengths{470.0f, 82.0f};
    } else if (sb == 1) {
        f.strengths = sa == 1 ? Strengths{360.0f, 90.0f} : Strengths{470.0f, 82.0f};
    } else {
        f.strengths = {300.0f, 190.0f};
    }

    if (wet_a && wet_b) {
        f.pressure_reach = 1.72f;
    } else if (sa == 2 || sb == 2) {
        f.pressure_reach = 4.0f;
    } else if (sb == 0) {
        f.pressure_reach = sa == 0 ? 1.06f : 1.38f;
    } else {
        f.pressure_reach = sa == 1 ? 1.65f : 1.38f;
    }

    if (sa == 0) {
        f.near_field_reach = sb == 0 ? 1.1f : 1.16f;
    } else if (sb == 2) {
        f.near_field_reach = 1.26f;
    } else if (sb == 1) {
        f.near_field_reach = sa == 1 ? 1.14f : 1.26f;
    } else {
        f.near_field_reach = 1.16f;
    }
    return f;
}

constexpr std::array<PairFactors, 36> kPairFactors = [] {
    std::array<PairFactors, 36> t{};
    for (unsigned k = 0; k < 36; ++k) t[k] = pair_factors(k / 18 != 0, (k / 9) % 2 != 0, (k / 3) % 3, k % 3);
    return t;
}();

inline const PairFactors& factors_of(const ElementTraits& ta, const ElementTraits& tb, MatterState sa,
                                     MatterState sb) {
    const bool wet_a = ta.watery & (sa == MatterState::Molten);
    const bool wet_b = tb.watery & (sb == MatterState::Molten);
    const unsigned wet = static_cast<unsigned>(wet_a) * 2 + static_cast<unsigned>(wet_b);
    return kPairFactors[wet * 9 + state_index(sa) * 3 + state_index(sb)];
}

// =============================================================================
// Reaches
// =============================================================================

inline float pressure_reach(const PairFactors& factors, const ElementTraits& ta, const ElementTraits& tb,
                            float temperature_a, float temperature_b, float contact) {
    return contact * factors.pressure_reach *
           std::max(thermal_expansion(ta, temperature_a), thermal_expansion(tb, temperature_b));
}

template <class P>
float pressure_reach(const P& a, const P& b, float contact) {
    const ElementTraits& ta = traits(a.element);
    const ElementTraits& tb = traits(b.element);
    return pressure_reach(factors_of(ta, tb, a.state, b.state), ta, tb, a.temperature, b.temperature, contact);
}

float near_field_profile(float r, float reach) {
    const float amplify = clamped(reach / std::max(r, 0.2f * reach), 1.0f, 2.0f);
    const float depth = clamped((reach - r) / reach, 0.0f, 1.0f);
    return (0.5f * depth + 0.5f) * depth * amplify;
}

// =============================================================================
// Cohesion
// =============================================================================

struct SolidCohesion {
    float low;
    float high;
    float h;
};

// `bondable`: a bondable pair of `element`.
inline SolidCohesion solid_cohesion(Element element, const ElementTraits& t, bool bondable) {
    if (bondable) {
        switch (element) {
            case el::Iron: return {0.84f, 0.98f, 0.00004f};
            case el::Tungsten: return {0.86f, 0.99f, 0.00004f};
            case el::Diamond: return {0.94f, 0.995f, 0.00002f};
            default: return {0.76f, 0.94f, 0.006f};
        }
    }
    if (t.granular) return {0.001f, 0.018f, 0.0007f};
    return {0.08f, 0.2f, 0.025f};
}

template <class P>
float solid_strength(const P& p, const ElementTraits& props, float setting) {
    const float margin = clamped((props.melting_point - p.temperature) / 80.0f, 0.0f, 1.0f);
    const bool granular = props.granular;
    const float moisture = granular ? clamped(1.0f - 0.92f * p.level_a, 0.05f, 1.0f) : 1.0f;
    const float element_factor = granular ? 0.025f : 1.0f;
    return moisture * margin * element_factor * 0.6f * props.bond_strength * setting;
}

/// The pull of two Molten particles of one element toward 1.42 C.
template <class P>
void cohere_liquid(P& a, P& b, const ElementTraits& ta, const ElementTraits& tb, Vec2 n, float r, float contact,
                   float w_a, float w_b, float scale) {
    if (!(r > 1.02f * contact && r < 2.2f * contact)) return;
    const float x = r - 1.42f * contact;
    const float q = clamped(std::fabs(x) / (0.78f * contact), 0.0f, 1.0f);
    const float k = (0.6f * ta.cohesion + 0.6f * tb.cohesion) * 0.5f * (1.0f - q);
    const float rate = ta.watery && tb.watery ? 0.025f : 0.06f;
    const float f = rate * k * x;
    a.velocity += n * (w_a * scale * f);
    b.velocity -= n * (w_b * scale * f);
}

/// Same-element pull of two Solid particles: toward their lattice spacing
/// (bondable) or contact.
template <class P>
void cohere_solid(P& a, P& b, const ElementTraits& ta, const ElementTraits& tb, Vec2 n, float r, float contact,
                  float w_a, float w_b, float scale, float setting) {
    if (!(r < reach_factor(a, b) * contact)) return;
    const bool bondable = a.element == b.element && ta.rigid;
    const float x = bondable ? r - 1.2f * contact : std::max(r - contact, 0.0f);
    const float strength = 0.5f * (solid_strength(a, ta, setting) + solid_strength(b, tb, setting));
    const SolidCohesion row = solid_cohesion(a.element, ta, bondable);
    const float w = w_a + w_b;
    const float c = clamped(strength / 1350.0f, row.low, row.high);
    const float pull = c * x;
    a.position += n * (w_a / w * pull);
    b.position -= n * (w_b / w * pull);
    if (w > 0.0001f) recompose_velocities(a, b, n, r, std::max(r - pull, 0.001f), w_a, w_b);
    const float v = x * strength * row.h;
    a.velocity += n * (w_a * scale * v);
    b.velocity -= n * (w_b * scale * v);
}

/// Viscosity between two Molten particles (the caller checks that) of
/// elements with cohesion (gases have none and stay lively): their relative
/// normal speed decays at about `kLiquidViscosity` per second.
template <class P>
void damp_liquid_pair(P& a, P& b, const ElementTraits& ta, const ElementTraits& tb, Vec2 n, float w_a, float w_b,
                      float scale) {
    if (!(ta.cohesion > 0.0f) || !(tb.cohesion > 0.0f)) return;
    const float vn = (b.velocity - a.velocity).dot(n);
    // Never more than the whole relative speed, whatever the time step.
    const float j = std::min(1.0f, kLiquidViscosity * scale) * vn / (w_a + w_b);
    a.velocity += n * (w_a * j);
    b.velocity -= n * (w_b * j);
}

// =============================================================================
// The pair
// =============================================================================

// What every pair of one sweep shares beyond the context.
struct SweepTerms {
    SweepTerms(float iteration_seconds, float bond_setting)
        : scale(iteration_seconds), setting(bond_setting), friction(iteration_seconds) {}
    float scale;              ///< seconds of one iteration
    float setting;            ///< `bond_setting_multiplier`
    GrainFriction friction;   ///< over `scale`
};

template <class P>
bool screened_may_react(const P& a, const P& b, const PairChemistry& chemistry) {
    if (chemistry.screen == nullptr || a.element >= kElementCount || b.element >= kElementCount) return false;
    const std::uint8_t answer = chemistry.screen[a.element * kElementCount + b.element];
    if (answer == PairChemistry::kAlways) return true;
    return answer == PairChemistry::kAsked && chemistry.may_react(kind_of(a), kind_of(b));
}

// A pair out of the chemistry's reach is not handed over: it would come
// back untouched.
template <class P>
bool within_chemistry_reach(const P& a, const P& b, float r, float sum, const PairChemistry& chemistry) {
    return chemistry.reacts_beyond_reach == nullptr || !(r > chemistry.reach * sum) ||
           chemistry.reacts_beyond_reach[a.element] || chemistry.reacts_beyond_reach[b.element];
}

// Chemistry works on whole particles: a body pair is written back to its
// records first and reloaded from them after.
template <class P>
bool react(P& a, P& b, Particle& a_record, Particle& b_record, float r, float sum, Vec2 n,
           const PairChemistry& chemistry, std::uint64_t draw_seed) {
    // Pairs react on several threads at once: their draws are keyed by the
    // sweep and the pair, never taken from the shared generator.
    const KeyedDraws draws(draw_seed, a.id, b.id);
    if constexpr (std::is_same_v<P, Body>) {
        store_body(a, a_record);
        store_body(b, b_record);
        const bool consumed = chemistry.react(a_record, b_record, r, sum, n);
        reload_body(a, a_record);
        reload_body(b, b_record);
        return consumed;
    } else {
        return chemistry.react(a, b, r, sum, n);
    }
}

// Steps 3 to 8, for pairs the far-pair shortcut let through; out of line,
// so that the sweep's loop around the shortcut stays small.
// `a_record`, `b_record`: the whole particles of a and b (themselves when P
// is Particle).
template <class P>
[[gnu::noinline]] Refresh interact_near(P& a, P& b, Particle& a_record, Particle& b_record, Vec2 d, float d2,
                                     float sum, const PairContext& ctx, const SweepTerms& terms,
                                     const PairChemistry& chemistry) {
    const float scale = terms.scale;
    const float setting = terms.setting;
    // 3. Reach: never below 3 S, so the other reaches only matter beyond it.
    const float contact = contact_distance(a, b);
    const bool same = a.element == b.element;
    float pressure_r = -1.0f;  // computed on first use
    auto pressure_reach_of_pair = [&] {
        if (pressure_r < 0.0f) pressure_r = pressure_reach(a, b, contact);
        return pressure_r;
    };
    if (d2 > 9.0f * sum * sum) {
        float reach = pressure_reach_of_pair();
        if ((element_is_granular(a.element) && b.state == MatterState::Molten && element_is_watery(b.element)) ||
            (element_is_granular(b.element) && a.state == MatterState::Molten && element_is_watery(a.element))) {
            reach = std::max(reach, 1.75f * sum);
        }
        if (same) {
            if (a.state == MatterState::Molten && b.state == MatterState::Molten) {
                reach = std::max(reach, (element_is_watery(a.element) ? 2.45f : 2.2f) * contact);
            } else if (is_solid(a) && is_solid(b)) {
                reach = std::max(reach, reach_factor(a, b) * contact);
            }
        }
        if (d2 > reach * reach) return Refresh::None;
    }

    // 4.
    const PairNormal pn = pair_normal(d, d2, a.id, b.id);
    const Vec2 n = pn.n;
    const float r = pn.r;

    // 5. Chemistry gets the pair first.
    const float w_a = inverse_mass_of(a);
    const float w_b = inverse_mass_of(b);
    const bool vapour = is_vapour(a) || is_vapour(b);
    const bool may_react = screened_may_react(a, b, chemistry) && within_chemistry_reach(a, b, r, sum, chemistry);
    // Chemistry may change anything of the pair; short of it only motion,
    // stress and heat change.
    const Refresh changed = may_react ? Refresh::Whole : Refresh::Motion;
    if (vapour) {
        if (may_react) react(a, b, a_record, b_record, r, sum, n, chemistry, ctx.draw_seed);
        return may_react ? Refresh::Whole : Refresh::None;
    }
    raise_impact_stress(a, b, n, contact, r);
    if (may_react && react(a, b, a_record, b_record, r, sum, n, chemistry, ctx.draw_seed)) return changed;
    const float w = w_a + w_b;
    if (w <= 0.0001f) return changed;

    // The pair's kinds are read once: element and state are bytes, which
    // may alias every store below, so each use would read them and look
    // their traits up again.
    const ElementTraits& ta = traits(a.element);
    const ElementTraits& tb = traits(b.element);
    const MatterState sa = a.state;
    const MatterState sb = b.state;
    if (sa == MatterState::Solid && sb == MatterState::Solid) {
        // 6. Solid contacts: impulse, friction, thermal expansion.
        const bool hot_a = !ta.fast && a.temperature > kExpansionThreshold;
        const bool hot_b = !tb.fast && b.temperature > kExpansionThreshold;
        // A bounce inside a repulsive field gains the field's energy on every
        // contact: only cold solids, which feel none, collide elastically.
        if (r < contact) normal_impulse(a, b, n, w_a, w_b, (hot_a || hot_b) ? 0.0f : ctx.restitution);
        if (r <= 1.08f * contact) granular_friction(a, b, n, w_a, w_b, terms.friction);
        if ((hot_a || hot_b) && r < pressure_reach_of_pair()) {
            const float q = (pressure_r - r) / pressure_r;
            const float push = scale * factors_of(ta, tb, sa, sb).strengths.pressure * q;
            a.velocity -= n * (w_a * push);
            b.velocity += n * (w_b * push);
        }
        // Solid cohesion: same-element solids hold together here too.
        if (same) cohere_solid(a, b, ta, tb, n, r, contact, w_a, w_b, scale, setting);
    } else {
        // 7. Fluids and mixed pairs.
        const bool both_molten = sa == MatterState::Molten && sb == MatterState::Molten;
        const PairFactors& factors = factors_of(ta, tb, sa, sb);
        if (pressure_r < 0.0f) pressure_r = pressure_reach(factors, ta, tb, a.temperature, b.temperature, contact);
        const Strengths strengths = factors.strengths;
        const float light = w > kSoftPushInverseMass ? kSoftPushInverseMass / w : 1.0f;
        if (r < contact) {
            const float overlap = contact - r;
            const Shares shares = correction_shares(a, b, -n, w_a, w_b, ctx);
            a.position -= n * (shares.a * overlap);
            b.position += n * (shares.b * overlap);
            recompose_velocities(a, b, n, r, r + (shares.a + shares.b) * overlap, w_a, w_b);
            // Liquids and gases repel softly out to the pressure reach; an
            // elastic bounce on top of that would pump energy into them
            // until a poured liquid boils away like a gas.
            normal_impulse(a, b, n, w_a, w_b, 0.0f);
        }
        const float near_r = contact * factors.near_field_reach;
        if (r < near_r) {
            const float f = scale * strengths.near_field * near_field_profile(r, near_r) * light;
            a.velocity -= n * (w_a * f);
            b.velocity += n * (w_b * f);
        }
        if (r < pressure_r) {
            const float q = clamped((pressure_r - r) / pressure_r, 0.0f, 1.0f);
            const float push = scale * strengths.pressure * q * light;
            a.velocity -= n * (w_a * push);
            b.velocity += n * (w_b * push);
        }
        // Of the same-element pulls only the liquids' applies here: the
        // solids' needs two Solid particles.
        if (same && both_molten) cohere_liquid(a, b, ta, tb, n, r, contact, w_a, w_b, scale);
        if (both_molten && r < pressure_r) damp_liquid_pair(a, b, ta, tb, n, w_a, w_b, scale);
    }

    // 8. Heat.
    if (r < 3.0f * sum) conduct(a, b, scale);
    return changed;
}

// What the pair may have changed, for the sweep records.
template <class P>
Refresh interact(P& a, P& b, Particle& a_record, Particle& b_record, const PairContext& ctx,
                 const SweepTerms& terms, const PairChemistry& chemistry) {
    // 1.
    if (a.expired || b.expired) return Refresh::None;
    const float sum = a.radius + b.radius;
    const Vec2 d = pair_displacement(a, b, ctx);
    const float d2 = d.length_squared();
    if (std::isnan(d2)) return Refresh::None;  // a NaN position must not spread to its neighbours

    // 2. Cold far pairs: at most heat.
    if (!is_vapour(a) && !is_vapour(b) && a.temperature <= kExpansionThreshold && b.temperature <= kExpansionThreshold) {
        const float far = 3.0f * sum;
        if (d2 > far * far) return Refresh::None;
        if (!element_is_fast(a.element) && !element_is_fast(b.element)) {
            const float f = is_solid(a) && is_solid(b) ? 2.15f
                            : (a.state == MatterState::Molten && b.state == MatterState::Molten) ? 2.6f
                                                                                                 : 2.2f;
            if (d2 > (f * sum) * (f * sum)) {
                conduct(a, b, terms.scale);
                return Refresh::Heat;
            }
        }
    }
    return interact_near(a, b, a_record, b_record, d, d2, sum, ctx, terms, chemistry);
}

// `records`: the whole particles, index for index with `bodies` (the same
// array when P is Particle).
template <class P>
void interaction_sweeps(std::span<P> bodies, std::span<Particle> records, SpatialGrid& grid, const PairContext& ctx,
                        float substep_dt, std::uint64_t iterations, const InteractionOptions& options,
                        const Workers& workers) {
    if (iterations == 0) return;
    const SweepTerms terms(substep_dt / static_cast<float>(iterations), options.bond_setting);
    const PairChemistry& chemistry = options.chemistry;
    P* const ps = bodies.data();
    Particle* const whole = records.data();
    PairContext pass_ctx = ctx;
    for (std::uint64_t it = 0; it < iterations; ++it) {
        // Iterations alternate their direction, starting with the one asked for.
        pass_ctx.direction = it % 2 == 0 ? ctx.direction : opposite(ctx.direction);
        if constexpr (std::is_same_v<P, Body>) {
            grid.build(std::span<const Body>(bodies), ctx.world, ctx.wrap, workers);
        } else {
            grid.build(std::span<const Particle>(bodies), ctx.world, ctx.wrap, nullptr, workers);
        }
        pass_ctx.draw_seed = grid.generation();
        // In a large scene the whole particles of reacting pairs are read
        // from memory: they are asked for with the bodies of their cell.
        const Particle* const wholes = std::is_same_v<P, Body> && chemistry.screen != nullptr ? whole : nullptr;
        sweep_pairs_of<InteractionReach>(
            bodies, grid, pass_ctx, workers,
            [&](std::uint32_t i, std::uint32_t j) {
                return interact(ps[i], ps[j], whole[i], whole[j], pass_ctx, terms, chemistry);
            },
            wholes);
    }
}

}  // namespace

float bond_setting_multiplier(std::uint32_t solid_bonds) {
    constexpr float kMultipliers[5] = {0.2f, 0.4f, 0.75f, 1.1f, 1.45f};
    return solid_bonds < 5 ? kMultipliers[solid_bonds] : 0.75f;
}

void interact_pair(std::span<Particle> particles, std::size_t a, std::size_t b, const PairContext& ctx, float scale,
                   const InteractionOptions& options) {
    assert(a < particles.size() && b < particles.size());
    if (a >= particles.size() || b >= particles.size() || a == b) return;
    interact(particles[a], particles[b], particles[a], particles[b], ctx, SweepTerms(scale, options.bond_setting),
             options.chemistry);
}

void interaction_pass(std::span<Particle> particles, SpatialGrid& grid, const PairContext& ctx, float substep_dt,
                      std::uint64_t iterations, const InteractionOptions& options, const Workers& workers) {
    interaction_sweeps(particles, particles, grid, ctx, substep_dt, iterations, options, workers);
}

void interaction_pass(std::span<Body> bodies, std::span<Particle> particles, SpatialGrid& grid, const PairContext& ctx,
                      float substep_dt, std::uint64_t iterations, const InteractionOptions& options,
                      const Workers& workers) {
    assert(bodies.size() == particles.size());
    if (bodies.size() != particles.size()) return;
    interaction_sweeps(bodies, particles, grid, ctx, substep_dt, iterations, options, workers);
}

}  // namespace graincove
