#pragma once
// A hash of every field of every particle, in array order: two runs that
// computed the same steps give the same digest. The benchmark prints it,
// the determinism tests compare it with recorded values.

#include <cstdint>
#include <span>

#include "core/bond_table.h"
#include "core/particle.h"

namespace graincove {

/// FNV-1a over each field of each particle (never the padding), its bond
/// slots included (where the slots are kept is left out).
std::uint64_t particle_digest(std::span<const Particle> particles, const BondTable& bonds);

}  // namespace graincove
