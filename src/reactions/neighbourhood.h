#pragma once
// Neighbour lookups of the chemistry passes that run once per step (triple
// pass, wet-soil search, bacteria): the 5 x 5 grid cells around a particle,
// which cover every centre within 18 units of it.

#include <cstdint>

#include "core/grid.h"
#include "core/rect.h"
#include "core/vec2.h"

namespace graincove {

/// Offset from `from` to `to`; the shortest wrapped offset when `wrap`.
inline Vec2 chemistry_offset(Vec2 from, Vec2 to, const Rect& world, bool wrap) {
    Vec2 d = to - from;
    if (wrap) {
        if (d.x > world.w * 0.5f) d.x -= world.w;
        else if (d.x < -world.w * 0.5f) d.x += world.w;
        if (d.y > world.h * 0.5f) d.y -= world.h;
        else if (d.y < -world.h * 0.5f) d.y += world.h;
    }
    return d;
}

/// Visits the particle indices of the cells within two cells of the cell of
/// `centre`: rows top to bottom, columns left to right, each cell in its
/// sort-in order. Cell coordinates wrap when the grid was built wrapping.
/// `visit(index)` returns false to stop early.
template <typename Visit>
void visit_nearby_cells(const SpatialGrid& grid, Vec2 centre, Visit&& visit) {
    const CellCoord home = grid.cell_of(centre);
    const std::int32_t columns = grid.columns();
    const std::int32_t rows = grid.rows();
    if (columns <= 0 || rows <= 0) return;
    for (std::int32_t dy = -2; dy <= 2; ++dy) {
        std::int64_t row = static_cast<std::int64_t>(home.row) + dy;
        if (grid.wraps()) row = ((row % rows) + rows) % rows;
        if (row < 0 || row >= rows) continue;
        for (std::int32_t dx = -2; dx <= 2; ++dx) {
            std::int64_t column = static_cast<std::int64_t>(home.column) + dx;
            if (grid.wraps()) column = ((column % columns) + columns) % columns;
            if (column < 0 || column >= columns) continue;
            for (std::uint32_t index : grid.cell(static_cast<std::int32_t>(column), static_cast<std::int32_t>(row))) {
                if (!visit(index)) return;
            }
        }
    }
}

}  // namespace graincove
