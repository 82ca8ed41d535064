// Placeholder until the neighbour search lands: a grid with no cells.
#include "core/grid.h"

namespace graincove {

SpatialGrid::SpatialGrid(std::size_t) {}

void SpatialGrid::build(std::span<const Particle> particles, const Rect&, bool wrap) {
    ++generation_;
    particle_count_ = particles.size();
    wrap_ = wrap;
}

std::span<const std::uint32_t> SpatialGrid::cell(std::int32_t, std::int32_t) const { return {}; }
const GridCell* SpatialGrid::find_cell(std::int32_t, std::int32_t) const { return nullptr; }
CellCoord SpatialGrid::cell_of(Vec2) const { return {}; }
GridCell* SpatialGrid::find_or_insert(std::int32_t, std::int32_t) { return nullptr; }

}  // namespace graincove
