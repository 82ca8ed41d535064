#include "solver/contact.h"

#include <algorithm>
#include <array>
#include <cassert>

#include "solver/pair_sweep.h"

namespace graincove {

namespace {

// Bondable pairs between their contact distance and their lattice spacing
// are drawn in at this stiffness; every other pair is left alone there.
constexpr float kBandStiffness = 0.985f;
// A ratio this high (or a hard hit) asks the step for extra contact passes.
constexpr float kHardRatio = 0.08f;

// The bond slots of one particle, looked up when first needed.
struct SlotsOf {
    const BondTable* bonds;
    const Particle* particle;
    const BondSlots& operator()() const { return bonds->of(*particle); }
};

template <class P>
bool hard_impact(const P& a, const P& b, Vec2 n, float ratio) {
    const bool soft_a = !is_solid(a) && !element_is_granular(a.element);
    const bool soft_b = !is_solid(b) && !element_is_granular(b.element);
    if (soft_a || soft_b) return false;
    if (ratio >= kHardRatio) return true;
    const bool one_slow = a.velocity.length_squared() <= 18.0f * 18.0f || b.velocity.length_squared() <= 18.0f * 18.0f;
    const Vec2 v = b.velocity - a.velocity;
    return one_slow && v.dot(n) < -42.0f && v.length_squared() >= 42.0f * 42.0f;
}

// Steps 4 to 11, for a pair already known to be within reach. Kept out of
// line: most candidate pairs of a sweep stop at the reach test.
template <class P>
[[gnu::noinline]] float resolve_within_reach(P& a, P& b, const SlotsOf& a_slots, Vec2 d, float d2,
                                             const PairContext& ctx) {
    // 4. Target distance and stiffness.
    const float contact = contact_distance(a, b);
    const bool bondable = is_bondable_pair(a, b);
    float target = contact;
    float stiffness = 1.0f;
    if (!(d2 < contact * contact)) {
        if (!bondable) return 0.0f;
        target = lattice_or_rest_length(a_slots(), b.id, contact);
        stiffness = kBandStiffness;
        if (d2 >= target * target) return 0.0f;
    }

    // 5-6. Normal, inverse masses, impact stress.
    const PairNormal pn = pair_normal(d, d2, a.id, b.id);
    const float w_a = inverse_mass_of(a);
    const float w_b = inverse_mass_of(b);
    const float w = w_a + w_b;
    raise_impact_stress(a, b, pn.n, target, pn.r);
    if (w <= 0.0001f) return 0.0f;

    // 7. Overlap ratio and the hard-impact test, on the incoming state.
    const float ratio = at_least((target - pn.r) / at_least(target, 0.001f), 0.0f);
    const bool hard = hard_impact(a, b, pn.n, ratio);

    // 8. Position correction; a pushed along -n, b along +n.
    const Shares shares = correction_shares(a, b, -pn.n, w_a, w_b, ctx);
    const float push = stiffness * (target - pn.r);
    a.position -= pn.n * (shares.a * push);
    b.position += pn.n * (shares.b * push);

    // 9. Velocities follow the correction (bonded lattices keep theirs).
    if (!bondable) recompose_velocities(a, b, pn.n, pn.r, pn.r + (shares.a + shares.b) * push, w_a, w_b);

    // 10. Restitution.
    normal_impulse(a, b, pn.n, w_a, w_b, ctx.restitution);

    // 11.
    return hard ? at_least(ratio, kHardRatio) : ratio;
}

// `a_slots()`: the bond slots of `a`, asked for only by a bondable pair in
// the band beyond its contact distance.
template <class P>
float resolve(P& a, P& b, const SlotsOf& a_slots, const PairContext& ctx) {
    // 1. Photons and the like pass through; vapour has no hard contacts.
    if (passes_through(a) || passes_through(b)) return 0.0f;
    // 2-3. Displacement and reach.
    const Vec2 d = pair_displacement(a, b, ctx);
    const float d2 = d.length_squared();
    const float reach = 1.6f * (a.radius + b.radius);
    if (!(d2 <= reach * reach)) return 0.0f;  // NaN positions touch nothing
    return resolve_within_reach(a, b, a_slots, d, d2, ctx);
}

// One lane's visit: its own largest ratio, on a cache line of its own, so
// lanes share nothing.
template <class P>
struct alignas(64) ContactVisit {
    P* ps = nullptr;
    const Particle* particles = nullptr;
    const BondTable* bonds = nullptr;
    const PairContext* ctx = nullptr;
    float largest = 0.0f;
    void operator()(std::uint32_t i, std::uint32_t j) {
        const float ratio = resolve(ps[i], ps[j], SlotsOf{bonds, &particles[i]}, *ctx);
        if (ratio > largest) largest = ratio;  // NaN never wins
    }
};

template <class P>
float contact_sweep(std::span<P> records, const Particle* particles, const BondTable& bonds, SpatialGrid& grid,
                    const PairContext& ctx, const Workers& workers) {
    std::array<ContactVisit<P>, kMaxLanes> lanes;
    for (ContactVisit<P>& lane : std::span(lanes).first(workers.lanes())) lane = {records.data(), particles, &bonds, &ctx};
    sweep_pairs_on<ContactReach>(records, grid, ctx, workers, [&](unsigned lane) -> auto& { return lanes[lane]; });
    // The largest of the lanes' largest is the sweep's, whoever met which pair.
    float largest = 0.0f;
    for (const ContactVisit<P>& lane : std::span(lanes).first(workers.lanes())) largest = std::max(largest, lane.largest);
    return largest;
}

}  // namespace

float lattice_or_rest_length(const BondSlots& a_slots, std::uint64_t b_id, float contact) {
    const float lattice = 1.2f * contact;
    for (const Bond& bond : a_slots) {
        if (bond.partner_id == b_id) {
            const float r = bond.rest_length;
            return (r >= 0.84f * lattice && r <= 1.08f * lattice) ? r : lattice;
        }
    }
    return lattice;
}

float cohesion_distance(const Particle& a, const Particle& b, const BondTable& bonds, float contact) {
    if (!is_bondable_pair(a, b)) return contact;
    return lattice_or_rest_length(bonds.of(a), b.id, contact);
}

float resolve_pair(std::span<Particle> particles, const BondTable& bonds, std::size_t i, std::size_t j, const PairContext& ctx) {
    assert(i < particles.size() && j < particles.size());
    if (i >= particles.size() || j >= particles.size() || i == j) return 0.0f;
    return resolve(particles[i], particles[j], SlotsOf{&bonds, &particles[i]}, ctx);
}

float contact_pass(std::span<Particle> particles, const BondTable& bonds, SpatialGrid& grid, const PairContext& ctx,
                   const Workers& workers) {
    return contact_sweep(particles, particles.data(), bonds, grid, ctx, workers);
}

float contact_pass(std::span<Body> bodies, std::span<const Particle> particles, const BondTable& bonds,
                   SpatialGrid& grid, const PairContext& ctx, const Workers& workers) {
    assert(bodies.size() == particles.size());
    return contact_sweep(bodies, particles.data(), bonds, grid, ctx, workers);
}

}  // namespace graincove
