// Placeholder until the contact solver lands.
#include "solver/contact.h"

namespace graincove {

float effective_radius(const Particle& p) { return p.radius; }
float contact_distance(const Particle& a, const Particle& b) { return a.radius + b.radius; }
bool is_bondable_pair(const Particle&, const Particle&) { return false; }
Vec2 pair_displacement(const Particle& a, const Particle& b, const PairContext&) { return b.position - a.position; }
Vec2 coincident_direction(std::uint64_t, std::uint64_t) { return {1.0f, 0.0f}; }
float inverse_mass(float) { return 1.0f; }
float resolve_pair(std::span<Particle>, std::size_t, std::size_t, const PairContext&) { return 0.0f; }
float contact_pass(std::span<Particle>, const SpatialGrid&, const PairContext&) { return 0.0f; }

}  // namespace graincove
