#pragma once
// The contact solver: contact distances and the position-based resolution
// of one pair, plus the contact pass that offers the grid's pairs to it.

#include <cstddef>
#include <cstdint>
#include <span>

#include "core/bond_table.h"
#include "core/particle.h"
#include "core/workers.h"
#include "core/rect.h"
#include "solver/grid.h"
#include "solver/pair_math.h"  // PairContext, effective_radius, contact_distance, ...

namespace graincove {

/// Distance a bondable pair settles at once it no longer overlaps: the
/// bond's rest length when a's slot for b holds a plausible one, else 1.2 x
/// the contact distance `contact`. Never above `contact` for other pairs.
float cohesion_distance(const Particle& a, const Particle& b, const BondTable& bonds, float contact);
/// The bondable pair's part of `cohesion_distance`: the rest length of a's
/// slot for `b_id` when it lies within 0.84..1.08 of the lattice spacing
/// 1.2 x `contact`, else that spacing.
float lattice_or_rest_length(const BondSlots& a_slots, std::uint64_t b_id, float contact);

/// Resolves one pair: pushes it apart to its contact distance (or, for a
/// bondable pair in the cohesion band, toward its lattice spacing),
/// recomposes velocities, applies restitution and raises impact stress.
/// Returns the overlap ratio, at least 0.08 after a hard impact; 0 when
/// nothing was done.
float resolve_pair(std::span<Particle> particles, const BondTable& bonds, std::size_t i, std::size_t j,
                   const PairContext& ctx);

/// One sweep of the grid (built for `particles`) through `resolve_pair`;
/// returns the largest overlap ratio (0 when nothing overlapped). The grid
/// is not rebuilt; its sweep records follow the particles it moves. The
/// pairs go in the coloured order of `walk_cell_pairs`, on `workers`.
float contact_pass(std::span<Particle> particles, const BondTable& bonds, SpatialGrid& grid, const PairContext& ctx,
                   const Workers& workers = Workers::serial());
/// The same over the substep's bodies (grid built from them); `particles`
/// (same order) name their bond slots in `bonds`.
float contact_pass(std::span<Body> bodies, std::span<const Particle> particles, const BondTable& bonds,
                   SpatialGrid& grid, const PairContext& ctx, const Workers& workers = Workers::serial());

}  // namespace graincove
