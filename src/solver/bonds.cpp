// Placeholder until solid bonds land.
#include "solver/bonds.h"

namespace graincove {

void build_identity_map(std::span<const Particle>, IdentityMap& map) { map.clear(); }
void try_bond(std::span<Particle>, std::size_t, std::size_t, const PairContext&) {}
void bonding_pass(std::span<Particle>, SpatialGrid&, const PairContext&) {}
void validate_bonds(std::span<Particle>, const IdentityMap&) {}
void rigid_pair(std::span<Particle>, std::size_t, std::size_t, const PairContext&, float) {}
void settle_pair(std::span<Particle>, std::size_t, std::size_t, const PairContext&, float) {}
void relax_pass(std::span<Particle>, SpatialGrid&, const PairContext&, float) {}
void structure_pass(std::span<Particle>, SpatialGrid&, const PairContext&, float) {}
void bond_pass(std::span<Particle>, const IdentityMap&, const PairContext&, float) {}

}  // namespace graincove
