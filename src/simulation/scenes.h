#pragma once
// The three fixed benchmark scenes. Each appends exactly `count` particles,
// made at the ambient temperature with zero velocity.

#include <cstddef>
#include <vector>

#include "core/particle.h"
#include "core/rect.h"

namespace graincove {

/// Hexagonal rows 13.2 units apart: "Sand", "Sand", "Water", "Water", "Iron".
void build_mixed_scene(std::vector<Particle>& particles, std::size_t count, const Rect& world);
/// "Iron" on a hexagonal lattice at its bonding spacing.
void build_dense_iron_scene(std::vector<Particle>& particles, std::size_t count, const Rect& world);
/// "Water" on a golden-angle spiral within 26 units of one point.
void build_dense_water_scene(std::vector<Particle>& particles, std::size_t count, const Rect& world);

}  // namespace graincove
