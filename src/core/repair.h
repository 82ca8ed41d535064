#pragma once
// Repair of particle records that come from outside the simulation (a
// fuzzer, a hand-made record, a scene file). Records made by
// `create_particle` and kept by the step pass through unchanged.

#include <span>

#include "core/bond_table.h"
#include "core/create.h"
#include "core/identity_map.h"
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
/// particle `p`: all emptied when it is not a rigid Solid (only those bond),
/// else each slot that names the particle itself, repeats the partner of an
/// earlier slot (the first one stays) or has a rest length that is not
/// finite and positive.
void repair_bond_slots(const Particle& p, BondSlots& slots);

/// The bonds of a whole array from outside, whose slots went through
/// `repair_bond_slots` and whose identities are unique: a bond stays only
/// when its partner is present, is a Solid of the same rigid element and
/// names it back with a rest length within `kBondTolerance`. Every other
/// slot is emptied, and with it the partner's side, so no bond is left held
/// one way: a slot naming a missing particle, a bond held one way only, a
/// bond between different elements or to a particle that cannot bond, and
/// two ends that disagree on the rest length (neither end can be trusted;
/// a pair that sits at lattice spacing bonds afresh, at its measured
/// distance, in the next step's bonding pass). Sound bonds are left as they
/// are. `map` is a workspace.
void repair_bonds(std::span<const Particle> particles, BondTable& bonds, IdentityMap& map);

}  // namespace graincove
