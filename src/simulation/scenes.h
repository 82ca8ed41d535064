#pragma once
// The fixed benchmark scenes. Each appends exactly `count` particles,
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

/// A dam break: a square block of "Water" at its contact spacing,
/// `water_block_columns(count)` columns wide, in the bottom-left corner of
/// `world`.
void build_water_block_scene(std::vector<Particle>& particles, std::size_t count, const Rect& world);
/// Columns (and rows) of the water block of `count` particles: ceil(sqrt).
std::size_t water_block_columns(std::size_t count);
/// The box of four times the block's area that the water block is made for.
Rect water_block_world(std::size_t count);

}  // namespace graincove
