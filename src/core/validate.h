#pragma once
// Whole-structure check of the particle array between steps: the invariants
// every step must leave behind. For tests, the soak run and the fuzz
// targets; too slow for the frame loop (it maps every identity).

#include <cstdint>
#include <span>
#include <string>

#include "core/bond_table.h"
#include "core/particle.h"
#include "core/rect.h"

namespace graincove {

/// Empty when every invariant holds, else a description of the first
/// violation found (particle index, identity and the offending values):
/// - at most 1,000,000 particles and 10,000 photons;
/// - element codes 0..89 and states 0..2;
/// - finite position, velocity, temperature, mass, gravity mass and radius;
/// - temperature within [-273.15, cap] (cap 760, "Stardust" 200);
/// - identities non-zero and unique;
/// - no particle marked expired;
/// - with a "Wall" border every centre inside `world` (edges included), with
///   "Void" none outside it (`border_mode`: BorderMode);
/// - bond table entries: each held by one particle at most, none a freed one;
/// - bonds only between Solid particles of the same rigid element, each slot
///   naming a present particle other than itself, at most once, with a
///   finite positive rest length, and mirrored by that partner with a rest
///   length within 0.01.
std::string validate_particles(std::span<const Particle> particles, const BondTable& bonds, const Rect& world,
                               std::uint32_t border_mode);

}  // namespace graincove
