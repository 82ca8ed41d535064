#pragma once
// Uniform grid of 16-unit cells over the simulation area, rebuilt from the
// particle array before every pass that needs neighbours. Dense array up to
// one million cells, hash map above. Every allocation is kept between builds.

#include <cstdint>
#include <span>
#include <unordered_map>
#include <vector>

#include "core/particle.h"
#include "core/rect.h"

namespace graincove {

inline constexpr float kCellSize = 16.0f;
inline constexpr std::int64_t kMaxDenseCells = 1'000'000;

struct GridCell {
    std::vector<std::uint32_t> indices;  ///< particle indices in sort-in order
    std::uint8_t marker_a = 0;           ///< a rigid Solid particle is in the cell
    std::uint8_t marker_b = 0;           ///< ... one with all bond slots empty
};

struct CellCoord {
    std::int32_t column = 0;
    std::int32_t row = 0;
};

/// Element-family presence recorded by the last build.
struct PresenceFlags {
    bool has_soil = false;            ///< "Dirt" or "Mud"
    bool has_carbon = false;
    bool has_salt_water = false;
    bool has_organic_matter = false;
    bool has_bacteria = false;
};

class SpatialGrid {
public:
    SpatialGrid() = default;
    /// Reserves room for about `capacity_hint` particles.
    explicit SpatialGrid(std::size_t capacity_hint);

    /// Rebuilds from the particle array. Columns = ceil(world.w / 16) and
    /// rows = ceil(world.h / 16) (the world's origin is the canvas origin);
    /// with `wrap`, cell coordinates are reduced modulo columns and rows.
    void build(std::span<const Particle> particles, const Rect& world, bool wrap);

    /// Indices of a cell; empty for a cell outside the grid or not present.
    std::span<const std::uint32_t> cell(std::int32_t column, std::int32_t row) const;
    /// The cell record, or nullptr when outside the grid or absent.
    const GridCell* find_cell(std::int32_t column, std::int32_t row) const;

    /// Cell of a position: floor(x / 16), floor(y / 16), saturating; wrapped
    /// when the last build wrapped. May lie outside the grid.
    CellCoord cell_of(Vec2 position) const;

    const std::vector<CellCoord>& occupied() const { return occupied_; }
    std::int32_t columns() const { return columns_; }
    std::int32_t rows() const { return rows_; }
    bool sparse() const { return sparse_; }
    bool wraps() const { return wrap_; }
    std::uint64_t generation() const { return generation_; }
    /// Number of particles sorted in by the last build.
    std::uint64_t particle_count() const { return particle_count_; }
    const PresenceFlags& presence() const { return presence_; }

private:
    GridCell* find_or_insert(std::int32_t column, std::int32_t row);

    std::int32_t columns_ = 0;
    std::int32_t rows_ = 0;
    bool sparse_ = false;
    bool wrap_ = false;
    bool geometry_valid_ = false;
    std::vector<GridCell> dense_;
    std::unordered_map<std::uint64_t, GridCell> map_;
    std::vector<CellCoord> occupied_;
    std::uint64_t generation_ = 0;
    std::uint64_t particle_count_ = 0;
    PresenceFlags presence_;
};

}  // namespace graincove
