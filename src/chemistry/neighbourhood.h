#pragma once
// Neighbour lookups of the chemistry passes that run once per step (triple
// pass, wet-soil search, bacteria), over the spatial grid.

#include <cmath>
#include <cstdint>

#include "core/rect.h"
#include "core/vec2.h"
#include "solver/grid.h"

namespace graincove {

/// Cell coordinate of a canvas coordinate: floor(v / 16), saturating, NaN 0.
inline std::int64_t chemistry_cell(float v) {
    const float c = std::floor(v / kCellSize);
    if (!(c == c)) return 0;
    if (c < -2.0e9f) return -2'000'000'000;
    if (c > 2.0e9f) return 2'000'000'000;
    return static_cast<std::int64_t>(c);
}

/// Visits the particle indices of every grid cell that overlaps the square
/// of half-size `reach` around `centre`: rows top to bottom, columns left to
/// right, each cell in its sort-in order. Cells wrap when the grid was built
/// wrapping (a small grid may then visit a cell twice). `visit(index)`
/// returns false to stop early.
template <typename Visit>
void visit_cells_within(const SpatialGrid& grid, Vec2 centre, float reach, Visit&& visit) {
    const std::int64_t columns = grid.columns();
    const std::int64_t rows = grid.rows();
    if (columns <= 0 || rows <= 0) return;
    const std::int64_t c0 = chemistry_cell(centre.x - reach), c1 = chemistry_cell(centre.x + reach);
    const std::int64_t r0 = chemistry_cell(centre.y - reach), r1 = chemistry_cell(centre.y + reach);
    for (std::int64_t r = r0; r <= r1 && r - r0 < rows; ++r) {
        std::int64_t row = grid.wraps() ? ((r % rows) + rows) % rows : r;
        if (row < 0 || row >= rows) continue;
        for (std::int64_t c = c0; c <= c1 && c - c0 < columns; ++c) {
            std::int64_t column = grid.wraps() ? ((c % columns) + columns) % columns : c;
            if (column < 0 || column >= columns) continue;
            for (std::uint32_t index : grid.cell(static_cast<std::int32_t>(column), static_cast<std::int32_t>(row))) {
                if (!visit(index)) return;
            }
        }
    }
}

}  // namespace graincove
