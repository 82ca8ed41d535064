// Solid bonds and the passes that keep rigid solids in shape.
//
// Sections: bond creation · validation · structure pass · bond pass.

#include "solver/bonds.h"

#include <cassert>
#include <cmath>

#include "solver/pair_sweep.h"
#include "solver/relax.h"

namespace graincove {

namespace {

/// Bonds are searched within this multiple of the radius sum.
constexpr float kBondSearchReach = 1.75f;
/// Pairs of the structure pass that do not bond settle at this stiffness.
constexpr float kStructureSettleStiffness = 1.0f;

int find_slot(const BondSlots& slots, std::uint64_t id) {
    for (int s = 0; s < kBondSlots; ++s) {
        if (slots[s].partner_id == id) return s;
    }
    return -1;
}

void clear_slot(Bond& bond) { bond = Bond{}; }

/// Index of a partner, checked against the array; -1 when it is gone.
std::ptrdiff_t partner_index(std::span<const Particle> particles, const IdentityMap& map, std::uint64_t id) {
    const IdentityMap::Entry* e = map.find(id);
    if (!e || e->second >= particles.size() || particles[e->second].id != id) return -1;
    return static_cast<std::ptrdiff_t>(e->second);
}

// =============================================================================
// Pair constraints
// =============================================================================

// `settled`: `settle_friction(kStructureSettleStiffness)`, worked out once
// per sweep.
template <class P>
void rigid(P& a, P& b, const PairContext& ctx, float stiffness, const GrainFriction& settled) {
    if (!is_rigid_solid(a) && !is_rigid_solid(b)) return;
    // 1.
    if (!is_bondable_pair(a, b)) {
        settle_particles(a, b, ctx, kStructureSettleStiffness, settled);
        return;
    }
    // 2.
    const Vec2 d = pair_displacement(a, b, ctx);
    const float d2 = d.length_squared();
    const float search = kBondSearchReach * (a.radius + b.radius);
    if (!(d2 <= search * search)) return;
    // 3.
    const float contact = contact_distance(a, b);
    const float reach = reach_factor(a, b) * contact;
    if (!(d2 <= reach * reach)) return;
    // 4.
    const PairNormal pn = pair_normal(d, d2, a.id, b.id);
    // 5.
    const float w_a = inverse_mass_of(a);
    const float w_b = inverse_mass_of(b);
    if (w_a + w_b <= 0.0001f) return;
    // 6. Toward the lattice spacing: together when farther, apart when closer.
    const float target = kBondLatticeFactor * contact;
    const Vec2 c = pn.n * (stiffness * (pn.r - target));
    const Shares shares = correction_shares(a, b, c, w_a, w_b, ctx);
    a.position += c * shares.a;
    b.position -= c * shares.b;
}

// `give_entries`: a particle without a bond table entry may be given one;
// otherwise such a pair stays unbonded (giving one may move every entry,
// which a sweep on several threads cannot allow).
inline void bond_if_allowed(Particle& a, Particle& b, BondTable& bonds, const PairContext& ctx,
                            bool give_entries = true) {
    // 1-2.
    if (&a == &b || !is_bondable_pair(a, b)) return;
    if (find_slot(bonds.of(a), b.id) >= 0 || find_slot(bonds.of(b), a.id) >= 0) return;
    const int slot_a = find_slot(bonds.of(a), 0);
    const int slot_b = find_slot(bonds.of(b), 0);
    if (slot_a < 0 || slot_b < 0) return;
    // 3.
    const Vec2 d = pair_displacement(a, b, ctx);
    const float r = d.length();
    if (r > kBondSearchReach * (a.radius + b.radius)) return;
    // 4.
    const float lattice = kBondLatticeFactor * contact_distance(a, b);
    if (!(r >= kBondBandLow * lattice && r <= kBondBandHigh * lattice)) return;
    // 5.
    if (!give_entries && (!bonds.has_entry(a) || !bonds.has_entry(b))) {
        assert(false && "bonding on several lanes: give_bond_entries first");
        return;
    }
    // Giving b an entry may move a's: take a's after.
    bonds.writable(b)[slot_b] = {a.id, r};
    bonds.writable(a)[slot_a] = {b.id, r};
}

}  // namespace

// =============================================================================
// Bond creation
// =============================================================================

void try_bond(std::span<Particle> particles, BondTable& bonds, std::size_t a, std::size_t b, const PairContext& ctx) {
    assert(a < particles.size() && b < particles.size());
    if (a >= particles.size() || b >= particles.size()) return;
    bond_if_allowed(particles[a], particles[b], bonds, ctx);
}

void give_bond_entries(std::span<Particle> particles, BondTable& bonds) {
    for (std::size_t i = 0; i < particles.size(); ++i) {
        prefetch_ahead(particles, i, offsetof(Particle, bond_entry));
        Particle& p = particles[i];
        if (!bonds.has_entry(p) && is_rigid_solid(p)) bonds.writable(p);
    }
}

void bonding_pass(std::span<Particle> particles, BondTable& bonds, SpatialGrid& grid, const PairContext& ctx,
                  const Workers& workers) {
    grid.build(particles, ctx.world, ctx.wrap, &bonds, workers);
    Particle* const ps = particles.data();
    const std::uint64_t seed = grid.generation();
    // Bands of one parity share no particle, so each bond slot is written
    // by one lane; the table itself must not grow meanwhile.
    const bool give_entries = workers.lanes() == 1;
    auto bond = [&](std::uint32_t i, std::uint32_t j) { bond_if_allowed(ps[i], ps[j], bonds, ctx, give_entries); };
    const PairOffer<Particle, decltype(bond), BondReach> offer(particles, grid, ctx, bond);

    auto in_cell = [&](const GridCell& cell, unsigned) {
        const std::size_t n = cell.indices.size();
        if (!cell.marker_b || n < 2) return;
        const std::size_t at = grid.run_offset(cell);
        // Nearest list neighbours first: a fresh lattice bonds along its rows.
        const std::size_t ring = n - 1 < 3 ? n - 1 : 3;
        for (std::size_t p = 0; p < n; ++p) {
            for (std::size_t o = 1; o <= ring; ++o) offer(at + p, at + (p + o) % n);
        }
        offer_cell(offer, at, n, static_cast<std::uint64_t>(n) * (n - 1) / 2, kStructureRegimes, seed, ctx.direction);
    };
    auto across = [&](const GridCell& home, const GridCell& other, unsigned) {
        if (!home.marker_b && !other.marker_b) return;
        const std::size_t n = home.indices.size();
        const std::size_t m = other.indices.size();
        offer_cell_pair(offer, grid.run_offset(home), n, grid.run_offset(other), m, static_cast<std::uint64_t>(n) * m,
                        kStructureRegimes, seed, ctx.direction);
    };
    walk_cell_pairs(grid, particles.size(), ctx.direction, workers, in_cell, across);
}

// =============================================================================
// Validation
// =============================================================================

void validate_bonds(std::span<Particle> particles, BondTable& bonds, const IdentityMap& map) {
    if (bonds.size() == 0) return;
    for (std::size_t i = 0; i < particles.size(); ++i) {
        prefetch_ahead(particles, i, offsetof(Particle, bond_entry));
        Particle& p = particles[i];
        BondSlots* const slots = bonds.find(p);
        if (slots == nullptr) continue;
        for (int s = 0; s < kBondSlots; ++s) {
            Bond& bond = (*slots)[s];
            if (bond.partner_id == 0) continue;
            // A slot naming the particle itself or repeating an earlier
            // partner breaks the slot invariants.
            bool repeated = bond.partner_id == p.id;
            for (int e = 0; e < s && !repeated; ++e) repeated = (*slots)[e].partner_id == bond.partner_id;
            const std::ptrdiff_t q = repeated ? -1 : partner_index(particles, map, bond.partner_id);
            if (q < 0) {
                clear_slot(bond);
                continue;
            }
            const Particle& partner = particles[static_cast<std::size_t>(q)];
            bool mirrored = false;
            for (const Bond& back : bonds.of(partner)) {
                if (back.partner_id == p.id && std::fabs(back.rest_length - bond.rest_length) <= kBondTolerance) {
                    mirrored = true;
                    break;
                }
            }
            bool keep = mirrored && is_bondable_pair(p, partner);
            if (keep) {
                const float lattice = kBondLatticeFactor * contact_distance(p, partner);
                keep = bond.rest_length >= kBondBandLow * lattice && bond.rest_length <= kBondBandHigh * lattice;
            }
            if (!keep) clear_slot(bond);
        }
    }
}

// =============================================================================
// Structure pass
// =============================================================================

void rigid_pair(std::span<Particle> particles, std::size_t a, std::size_t b, const PairContext& ctx, float stiffness) {
    assert(a < particles.size() && b < particles.size());
    if (a >= particles.size() || b >= particles.size() || a == b) return;
    rigid(particles[a], particles[b], ctx, stiffness, settle_friction(kStructureSettleStiffness));
}

namespace {

template <class P>
void structure_sweep(std::span<P> particles, SpatialGrid& grid, const PairContext& ctx, float stiffness,
                     const Workers& workers) {
    P* const ps = particles.data();
    const std::uint64_t seed = grid.generation();
    // The counts pick the regime; pairs without a rigid Solid member are
    // dropped by the pre-test (and by `rigid` itself).
    const GrainFriction settled = settle_friction(kStructureSettleStiffness);
    auto apply = [&](std::uint32_t i, std::uint32_t j) { rigid(ps[i], ps[j], ctx, stiffness, settled); };
    const PairOffer<P, decltype(apply), RigidReach> offer(particles, grid, ctx, apply);

    auto in_cell = [&](const GridCell& cell, unsigned) {
        const std::uint64_t n = cell.indices.size();
        const std::uint64_t ra = cell.rigid_solids;
        if (ra == 0 || n < 2) return;
        const std::uint64_t others = n - ra;
        const std::uint64_t plain_pairs = others < 2 ? 0 : others * (others - 1) / 2;
        const std::uint64_t candidates = n * (n - 1) / 2 - plain_pairs;
        offer_cell(offer, grid.run_offset(cell), n, candidates, kStructureRegimes, seed, ctx.direction);
    };
    auto across = [&](const GridCell& home, const GridCell& other, unsigned) {
        const std::uint64_t n = home.indices.size();
        const std::uint64_t m = other.indices.size();
        const std::uint64_t ra = home.rigid_solids;
        const std::uint64_t rb = other.rigid_solids;
        const std::uint64_t candidates = ra * m + (n - ra) * rb;
        if (candidates == 0) return;
        offer_cell_pair(offer, grid.run_offset(home), n, grid.run_offset(other), m, candidates, kStructureRegimes,
                        seed, ctx.direction);
    };
    walk_cell_pairs(grid, particles.size(), ctx.direction, workers, in_cell, across);
}

// Bond pass over `records` (whole particles or bodies, index for index
// with `particles`, which hold the bond slots).
template <class P>
void bond_sweep(std::span<P> records, std::span<Particle> particles, BondTable& bonds, const IdentityMap& map,
                const PairContext& ctx, float bond_factor) {
    if (bonds.size() == 0) return;
    const float fraction = clamped(bond_factor, 0.0f, 1.0f);  // NaN gives 0
    for (std::size_t i = 0; i < particles.size(); ++i) {
        prefetch_ahead(particles, i, offsetof(Particle, bond_entry));
        BondSlots* const own_slots = bonds.find(particles[i]);
        if (own_slots == nullptr) continue;
        P& p = records[i];
        for (int s = 0; s < kBondSlots; ++s) {
            const Bond bond = (*own_slots)[s];
            if (bond.partner_id <= p.id) continue;  // each bond once, from its lower-id side
            const std::ptrdiff_t qi = partner_index(particles, map, bond.partner_id);
            if (qi < 0) continue;
            BondSlots* const partner_slots = bonds.find(particles[static_cast<std::size_t>(qi)]);
            P& q = records[static_cast<std::size_t>(qi)];
            const Vec2 d = pair_displacement(p, q, ctx);
            const float d2 = d.length_squared();
            const float limit = kBondBreakStretch * bond.rest_length;
            if (!is_bondable_pair(p, q) || !(d2 <= limit * limit)) {  // a NaN position tears it too
                for (Bond& own : *own_slots) {
                    if (own.partner_id == q.id) clear_slot(own);
                }
                if (partner_slots != nullptr) {
                    for (Bond& back : *partner_slots) {
                        if (back.partner_id == p.id) clear_slot(back);
                    }
                }
                continue;
            }
            const PairNormal pn = pair_normal(d, d2, p.id, q.id);
            const float w_p = inverse_mass_of(p);
            const float w_q = inverse_mass_of(q);
            const float w = w_p + w_q;
            if (w <= 0.0001f) continue;
            // Positions: a stretched bond pulls p along +n, q along -n.
            const Vec2 c = pn.n * (fraction * (pn.r - bond.rest_length));
            const Shares shares = correction_shares(p, q, c, w_p, w_q, ctx);
            p.position += c * shares.a;
            q.position -= c * shares.b;
            // Velocities: the same fraction of the relative speed along the
            // bond is taken out, so the piece does not ring; a rigid motion
            // of the pair (no relative normal speed) is untouched.
            const float vn = (q.velocity - p.velocity).dot(pn.n);
            const float j = fraction * vn / w;
            p.velocity += pn.n * (w_p * j);
            q.velocity -= pn.n * (w_q * j);
        }
    }
}

}  // namespace

void structure_pass(std::span<Particle> particles, SpatialGrid& grid, const PairContext& ctx, float stiffness,
                    const Workers& workers) {
    grid.build(particles, ctx.world, ctx.wrap, nullptr, workers);
    structure_sweep(particles, grid, ctx, stiffness, workers);
}

void structure_pass(std::span<Body> bodies, SpatialGrid& grid, const PairContext& ctx, float stiffness,
                    const Workers& workers) {
    grid.build(bodies, ctx.world, ctx.wrap, workers);
    structure_sweep(bodies, grid, ctx, stiffness, workers);
}

// =============================================================================
// Bond pass
// =============================================================================

void bond_pass(std::span<Particle> particles, BondTable& bonds, const IdentityMap& map, const PairContext& ctx,
               float bond_factor) {
    bond_sweep(particles, particles, bonds, map, ctx, bond_factor);
}

void bond_pass(std::span<Body> bodies, std::span<Particle> particles, BondTable& bonds, const IdentityMap& map,
               const PairContext& ctx, float bond_factor) {
    assert(bodies.size() == particles.size());
    if (bodies.size() != particles.size()) return;
    bond_sweep(bodies, particles, bonds, map, ctx, bond_factor);
}

}  // namespace graincove
