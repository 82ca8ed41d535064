#pragma once
// Repair of particle records that come from outside the simulation (a
// fuzzer, a hand-made record, a future file reader). Records made by
// `create_particle` and kept by the step pass through unchanged.

#include "core/create.h"
#include "core/bond_table.h"
#include "core/particle.h"

namespace graincove {

/// Positions farther than this from the canvas origin are not usable: the
/// largest canvas is 61,440 units wide, and particle gravity squares
/// distances in 32-bit floats.
inline constexpr float kMaxRecordCoordinate = 1.0e7f;
/// Velocity components are clamped to this many units per second.
inline constexpr float kMaxRecordSpeed = 1.0e6f;

/// Makes `p` fit to enter the particle store, or returns false when it
/// cannot: an element code of 90 or more, or a position that is not finite
/// or lies beyond 1e7 units. Otherwise every field is brought into its
/// domain, keeping every value that already lies in it:
/// - identity 0 or one the counter has not issued yet: a fresh identity;
/// - velocity: not finite -> 0, components clamped to +-1e6;
/// - temperature: NaN -> the ambient temperature; clamped to [-273.15, cap];
///   the same for the carried product temperatures;
/// - state above 2: derived from the temperature; mass, gravity mass not
///   finite, negative (mass: not positive) or above 1e4: those of the
///   element in its state; radius outside [0.5, 64]: the element's own;
/// - gravity_scale into [-1, 1] (NaN -> 1); level_a into [0, 1], level_b
///   into [0, 1.05]; stress, pressure and timers: not finite -> 0;
///   particle_gravity_accel: not finite -> 0;
/// - carried element codes above 89 -> empty; flags -> 0 or 1;
/// - no bond table entry (a record from outside has none in this
///   simulation's table; its slots, if it brings any, go through
///   `repair_bond_slots`).
bool repair_particle(Particle& p);

/// Bond slots that come with a record from outside, for the (repaired)
/// particle `p`: all emptied when its element is not rigid, else each slot
/// that names the particle itself or has a rest length that is not finite
/// and positive. Whether a slot is mirrored is left to the step's bond
/// validation.
void repair_bond_slots(const Particle& p, BondSlots& slots);

}  // namespace graincove
