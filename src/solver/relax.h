#pragma once
// Settling: the relax passes push overlapping pairs apart in full, with an
// inelastic impulse and granular friction; rigid solids' non-bondable pairs
// settle the same way in the structure pass.

#include <cstddef>
#include <span>

#include "core/particle.h"
#include "core/workers.h"
#include "solver/grid.h"
#include "solver/pair_math.h"

namespace graincove {

/// The grains' friction of a settling at `stiffness`: that of 1/60 s per
/// unit of stiffness.
inline GrainFriction settle_friction(float stiffness) { return GrainFriction(stiffness / 60.0f); }

/// Settles an overlapping non-bondable pair: full position correction,
/// inelastic normal impulse, friction for granular Solid contacts
/// (`friction`: `settle_friction(stiffness)`, which a sweep works out once),
/// and under the elastic flag a partial impulse plus a separation kick. For
/// whole particles and for bodies.
template <class P>
void settle_particles(P& a, P& b, const PairContext& ctx, float stiffness, const GrainFriction& friction);
/// `settle_particles` on two entries of the array.
void settle_pair(std::span<Particle> particles, std::size_t a, std::size_t b, const PairContext& ctx, float stiffness);

/// Grid build + one sweep through `settle_pair`.
void relax_pass(std::span<Particle> particles, SpatialGrid& grid, const PairContext& ctx, float stiffness,
                const Workers& workers = Workers::serial());
/// The same over the substep's bodies.
void relax_pass(std::span<Body> bodies, SpatialGrid& grid, const PairContext& ctx, float stiffness,
                const Workers& workers = Workers::serial());

}  // namespace graincove
