// The relax passes: settling overlapping pairs.

#include "solver/relax.h"

#include <cassert>

#include "solver/pair_sweep.h"

namespace graincove {

namespace {

// Steps 2 (from the contact distance on) to 7; out of line, as most
// candidate pairs stop at the reach test.
template <class P>
[[gnu::noinline]] void settle_within_reach(P& a, P& b, Vec2 d, float d2, const PairContext& ctx, float stiffness,
                                           const GrainFriction& friction) {
    const float contact = contact_distance(a, b);
    // The squared comparison drops pairs inside the reach but outside contact before pair_normal
    // runs; the negated form also drops NaN.
    if (!(d2 <= contact * contact)) return;
    const PairNormal pn = pair_normal(d, d2, a.id, b.id);
    // Only a strict overlap is settled, so a pair exactly at contact distance is left alone.
    if (!(pn.r < contact)) return;
    // 3.
    const float w_a = inverse_mass_of(a);
    const float w_b = inverse_mass_of(b);
    const float w = w_a + w_b;
    // Nothing moves when both inverse masses are about zero, and this keeps the divisions by w
    // below finite.
    if (w <= 0.0001f) return;
    // 4. Full correction, a along -n and b along +n.
    const float overlap = contact - pn.r;
    const Shares shares = correction_shares(a, b, -pn.n, w_a, w_b, ctx);
    a.position -= pn.n * (shares.a * overlap);
    b.position += pn.n * (shares.b * overlap);
    // Passes the separation before the move (pn.r) and after it (pn.r plus the summed shares of
    // the overlap).
    recompose_velocities(a, b, pn.n, pn.r, pn.r + (shares.a + shares.b) * overlap, w_a, w_b);
    // 5. Inelastic, or partly elastic under the elastic flag.
    const bool elastic = ctx.elastic();
    const float vn = (b.velocity - a.velocity).dot(pn.n);
    // Only approaching pairs get an impulse. j = -vn / w cancels the whole approach: vn -2 and w 2
    // give j 1, and the relative normal velocity changes by w × j = 2, to 0. The elastic factor
    // cancels only 55% of it.
    if (vn < 0.0f) {
        const float j = (elastic ? 0.55f : 1.0f) * -vn / w;
        a.velocity -= pn.n * (w_a * j);
        b.velocity += pn.n * (w_b * j);
    }
    // 6.
    granular_friction(a, b, pn.n, w_a, w_b, friction);
    // 7. Elastic scenes keep some bounce in piles.
    if (elastic) {
        // Split by each side's share of w, so the lighter grain moves more and the relative normal
        // velocity grows by exactly kick.
        const float kick = 3.5f * stiffness * overlap;
        a.velocity -= pn.n * (w_a / w * kick);
        b.velocity += pn.n * (w_b / w * kick);
    }
}

}  // namespace

template <class P>
void settle_particles(P& a, P& b, const PairContext& ctx, float stiffness, const GrainFriction& friction) {
    // 1.
    if (passes_through(a) || passes_through(b) || is_bondable_pair(a, b)) return;
    // 2.
    const Vec2 d = pair_displacement(a, b, ctx);
    const float d2 = d.length_squared();
    const float reach = 1.6f * (a.radius + b.radius);
    if (!(d2 <= reach * reach)) return;  // NaN positions touch nothing
    settle_within_reach(a, b, d, d2, ctx, stiffness, friction);
}

// The template is defined only in this file, so these two instantiations are the forms callers can
// link against.
template void settle_particles(Particle&, Particle&, const PairContext&, float, const GrainFriction&);
template void settle_particles(Body&, Body&, const PairContext&, float, const GrainFriction&);

namespace {
template <class P>
void relax_sweep(std::span<P> records, SpatialGrid& grid, const PairContext& ctx, float stiffness,
                 const Workers& workers) {
    P* const ps = records.data();
    // Worked out once per sweep; settle_pair works it out on every call.
    const GrainFriction friction = settle_friction(stiffness);
    sweep_pairs_of<SettleReach>(records, grid, ctx, workers, [&](std::uint32_t i, std::uint32_t j) {
        settle_particles(ps[i], ps[j], ctx, stiffness, friction);
    });
}
}  // namespace

void settle_pair(std::span<Particle> particles, std::size_t a, std::size_t b, const PairContext& ctx,
                 float stiffness) {
    assert(a < particles.size() && b < particles.size());
    // With the assert compiled out, out-of-range indices and a == b (a grain against itself)
    // return here.
    if (a >= particles.size() || b >= particles.size() || a == b) return;
    settle_particles(particles[a], particles[b], ctx, stiffness, settle_friction(stiffness));
}

void relax_pass(std::span<Particle> particles, SpatialGrid& grid, const PairContext& ctx, float stiffness,
                const Workers& workers) {
    // Rebuilt on every pass so the sweep sees this pass's positions.
    grid.build(particles, ctx.world, ctx.wrap, nullptr, workers);
    relax_sweep(particles, grid, ctx, stiffness, workers);
}

void relax_pass(std::span<Body> bodies, SpatialGrid& grid, const PairContext& ctx, float stiffness,
                const Workers& workers) {
    grid.build(bodies, ctx.world, ctx.wrap, workers);
    relax_sweep(bodies, grid, ctx, stiffness, workers);
}

}  // namespace graincove
