#pragma once
// Velocity that contacts keep absorbing: after the passes of a substep each
// particle loses the part of its velocity that opposes the net correction
// its position received.

#include <span>
#include <vector>

#include "core/particle.h"
#include "physics/border.h"
#include "physics/removal.h"

namespace graincove {

/// Copies every position (the state after "integrate" of a substep).
void record_positions(std::span<const Particle> particles, std::vector<Vec2>& positions);
/// Removes the velocity that opposes the correction each position received
/// since `start` (at most correction / `substep_dt`). Under Wraparound
/// (`border.mode`) a jump across the seam is no correction.
void drop_blocked_velocity(std::span<Particle> particles, std::span<const Vec2> start, float substep_dt,
                           const BorderOperation& border);
/// `border_pass` followed by `drop_blocked_velocity`, in one walk over the
/// array: both act on each particle alone, so the result is that of the
/// two passes in a row.
ParticleTally border_and_drop_pass(std::span<Particle> particles, std::span<const Vec2> start, float substep_dt,
                                   const BorderOperation& border);

}  // namespace graincove
