// Placeholder until pair interactions land.
#include "solver/interactions.h"

namespace graincove {

void interact_pair(std::span<Particle>, std::size_t, std::size_t, const PairContext&, float) {}
void interaction_pass(std::span<Particle>, SpatialGrid&, const PairContext&, float, std::uint64_t, std::uint64_t) {}

}  // namespace graincove
