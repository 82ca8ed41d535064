#pragma once
// Uniform grid of 16-unit cells over the simulation area, rebuilt from the
// particle array before every pass that needs neighbours.
//
// The build is a counting sort: every occupied cell owns one contiguous run
// of a single index array, cells in reading order (rows top to bottom, each
// left to right), indices in array order inside a cell. A cell coordinate is
// mapped to its run through a dense table (one u32 per cell) up to one
// million cells and through an open-addressing hash map above, which holds
// exactly the occupied cells of the last build. Every allocation is kept
// between builds; only a change of geometry reallocates the dense table.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <type_traits>
#include <vector>

#include "core/bond_table.h"
#include "core/particle.h"
#include "core/rect.h"
#include "core/workers.h"
#include "elements/element.h"
#include "elements/traits.h"
#include "solver/body.h"

namespace graincove {

inline constexpr float kCellSize = 16.0f;
inline constexpr std::int64_t kMaxDenseCells = 1'000'000;

/// One occupied cell: its particle indices (array order) and the OR of the
/// per-particle markers.
struct GridCell {
    std::span<const std::uint32_t> indices;  ///< valid until the next build
    std::uint32_t rigid_solids = 0;          ///< particles with marker A
    std::uint8_t marker_a = 0;               ///< a rigid Solid particle is in the cell
    std::uint8_t marker_b = 0;               ///< ... one with all bond slots empty (0 unless asked for)
};
static_assert(sizeof(GridCell) == 24, "cell records are 24 bytes");

/// What the pair sweeps test before touching a particle: a copy of its
/// position, radius and kind, stored in cell order beside the indices. A
/// sweep that moves particles writes their new positions back here.
struct SweepRecord {
    Vec2 position;
    float radius = 0.0f;
    float effective_radius = 0.0f;  ///< as `effective_radius` of the particle
    std::uint8_t flags = 0;  ///< kSweep... bits below
    Element element = 0;
    MatterState state = MatterState::Solid;
    std::uint8_t spare = 0;
};
static_assert(sizeof(SweepRecord) == 20, "sweep records are 20 bytes");
inline float effective_radius(const SweepRecord& r) { return r.effective_radius; }
/// "Proton", "Neutron", "Photon" or a vapour: no hard contacts.
inline constexpr std::uint8_t kSweepPassesThrough = 1;
/// Marker A: a rigid element in state Solid.
inline constexpr std::uint8_t kSweepRigidSolid = 2;
/// Vapour or hotter than 50 degrees: pair interactions may reach beyond
/// three radius sums.
inline constexpr std::uint8_t kSweepFarReaching = 4;
/// Marked for removal: takes part in no interaction.
inline constexpr std::uint8_t kSweepExpired = 8;

/// Whether a particle (or its body) earns kSweepFarReaching.
template <class P>
bool far_reaching(const P& p) {
    return p.state == MatterState::Vapour || p.temperature > kExpansionThreshold;
}

/// Marker A's particles: a rigid element in state Solid.
template <class P>
bool sweeps_as_rigid_solid(const P& p) {
    return traits(p.element).rigid && p.state == MatterState::Solid;
}

/// The sweep record of a particle (or its body) as it is now.
template <class P>
SweepRecord make_sweep_record(const P& p) {
    const ElementTraits& t = traits(p.element);
    const bool vapour = p.state == MatterState::Vapour;
    std::uint8_t flags = 0;
    if (t.fast || vapour) flags |= kSweepPassesThrough;
    if (sweeps_as_rigid_solid(p)) flags |= kSweepRigidSolid;
    if (far_reaching(p)) flags |= kSweepFarReaching;
    if (p.expired) flags |= kSweepExpired;
    float scaled;
    if constexpr (std::is_same_v<P, Body>) {
        scaled = p.effective_radius;
    } else {
        scaled = scaled_radius(p);
    }
    return {p.position, p.radius, scaled, flags, p.element, p.state, 0};
}

/// Rows of cells per band of the coloured sweeps. A cell's forward
/// neighbours lie at most one row below it, so the pairs of a band reach
/// one row into the next band and never into the band after it: bands of
/// one parity share no particle and are swept at once.
inline constexpr std::int32_t kBandRows = 2;

/// The occupied cells of one band: slots [first, end) of `occupied()`.
struct GridBand {
    std::uint32_t first = 0;
    std::uint32_t end = 0;
    std::uint32_t particles = 0;  ///< in its cells: the weight of its walk
};

struct CellCoord {
    std::int32_t column = 0;
    std::int32_t row = 0;
    constexpr bool operator==(const CellCoord&) const = default;
};

/// Element-family presence recorded by the last build.
struct PresenceFlags {
    bool has_soil = false;            ///< "Dirt" or "Mud"
    bool has_carbon = false;
    bool has_salt_water = false;
    bool has_organic_matter = false;
    bool has_bacteria = false;
};

/// Marker A of one particle: rigid element in state Solid.
bool grid_marker_a(const Particle& p);
/// Marker B: marker A and all eight bond slots (in `bonds`) empty.
bool grid_marker_b(const Particle& p, const BondTable& bonds);

class SpatialGrid {
public:
    static constexpr std::uint32_t kNoSlot = 0xFFFFFFFFu;

    SpatialGrid() = default;
    /// Reserves room for about `capacity_hint` particles.
    explicit SpatialGrid(std::size_t capacity_hint);

    /// Rebuilds from the particle array. Columns = ceil(world.w / 16) and
    /// rows = ceil(world.h / 16) (the world's origin is the canvas origin);
    /// with `wrap`, cell coordinates are reduced modulo columns and rows.
    /// Marker B stays 0 in every cell unless the build is given the bond
    /// slots (`bond_markers`): only the bonding pass asks for it.
    /// The walks over the particles run on `workers`; the result is the
    /// same for any pool.
    void build(std::span<const Particle> particles, const Rect& world, bool wrap,
               const BondTable* bond_markers = nullptr, const Workers& workers = Workers::serial());
    /// Puts the particle array in cell order after a fresh build: rows top
    /// to bottom, even rows left to right and odd rows right to left, array
    /// order inside a cell, the particles outside a walled grid last in
    /// array order. The grid then describes the new array, and its build
    /// count is left as it was: the reorder is no build the sweeps count.
    /// `order`: scratch.
    void put_in_cell_order(std::vector<Particle>& particles, const Rect& world, bool wrap,
                           std::vector<std::uint32_t>& order, const Workers& workers = Workers::serial());
    /// Counts a build that is not made (the grid keeps its cells): the
    /// generation goes on as if it had been, for the samplers it seeds.
    void skip_build() { ++generation_; }
    /// The same from the bodies of a substep (index for index the
    /// particles'); bodies hold no bonds, so marker B stays 0.
    void build(std::span<const Body> bodies, const Rect& world, bool wrap,
               const Workers& workers = Workers::serial());

    /// Indices of a cell; empty for a cell outside the grid or not present.
    std::span<const std::uint32_t> cell(std::int32_t column, std::int32_t row) const;
    /// The cell record, or nullptr when outside the grid or absent.
    const GridCell* find_cell(std::int32_t column, std::int32_t row) const;

    /// Cell of a position: floor(x / 16), floor(y / 16), saturating (NaN
    /// gives 0); wrapped when the last build wrapped. May lie outside the grid.
    CellCoord cell_of(Vec2 position) const;

    /// Occupied cells in reading order: rows top to bottom, each row left to
    /// right (the order the sweeps visit them in).
    const std::vector<CellCoord>& occupied() const { return occupied_; }
    /// The bands that hold occupied cells: those of even band number
    /// (row / kBandRows) first, then the odd ones, each group top to
    /// bottom. Bands of one group share no cell, so the order among them
    /// changes no result (`walk_bands`).
    std::span<const GridBand> bands() const { return bands_; }
    /// How many of `bands()` are even.
    std::size_t even_bands() const { return even_bands_; }
    /// Cell records parallel to `occupied()`.
    std::span<const GridCell> occupied_cells() const { return {cells_.data(), occupied_.size()}; }
    /// All cells' index runs back to back, in occupied order.
    std::span<const std::uint32_t> sorted_indices() const { return indices_; }
    /// Sweep records of all cells, parallel to `sorted_indices`.
    std::span<SweepRecord> sweep_records() { return records_; }
    /// Position of a cell's run in the index array (and in `sweep_records`).
    std::size_t run_offset(const GridCell& cell) const {
        return static_cast<std::size_t>(cell.indices.data() - indices_.data());
    }
    /// Masses as of the last build of whole particles, parallel to
    /// `sweep_records` (empty after a build from bodies; the sweeps do not
    /// keep them current; a pass that changes no mass may use them).
    std::span<const float> record_masses() const { return masses_; }
    /// Place of particle `i` in `sorted_indices` and `sweep_records`, or
    /// kNoSlot when the last build left it out (outside the grid).
    std::uint32_t record_of(std::size_t i) const { return particle_record_[i]; }
    /// Position in `occupied()` of a cell, or kNoSlot (outside, absent, empty).
    std::uint32_t slot_of(std::int32_t column, std::int32_t row) const {
        if (!in_grid(column, row)) return kNoSlot;
        if (!sparse_) return dense_slot_[static_cast<std::size_t>(column) + static_cast<std::size_t>(row) * static_cast<std::size_t>(columns_)];
        if (window_) {
            // Inline: the sweeps look up four neighbours of every cell.
            const std::int64_t dc = static_cast<std::int64_t>(column) - window_column_;
            const std::int64_t dr = static_cast<std::int64_t>(row) - window_row_;
            if (dc < 0 || dr < 0 || dc >= window_width_ || dr >= window_height_) return kNoSlot;
            return window_slot_[static_cast<std::size_t>(dc + dr * window_width_)];
        }
        return map_slot(column, row);
    }

    std::int32_t columns() const { return columns_; }
    std::int32_t rows() const { return rows_; }
    bool sparse() const { return sparse_; }
    bool wraps() const { return wrap_; }
    /// Cells to look across the wrap seam: 1 when the world's width
    /// (height) is a whole number of cells, else 2.
    std::int32_t seam_window_columns() const { return seam_columns_; }
    std::int32_t seam_window_rows() const { return seam_rows_; }
    std::uint64_t generation() const { return generation_; }
    /// Continues the build count of a saved scene: the count seeds the pair
    /// sampling, the bonding order and the density swaps, so a loaded scene
    /// steps on exactly as the saved one would have.
    void set_generation(std::uint64_t generation) { generation_ = generation; }
    /// Number of particles the last build was given (those outside a
    /// walled grid included).
    std::uint64_t particle_count() const { return particle_count_; }
    const PresenceFlags& presence() const { return presence_; }
    /// Slots of the sparse map (0 when dense).
    std::size_t map_capacity() const { return map_.size(); }

private:
    template <class P>
    void build_with(std::span<const P> particles, const Rect& world, bool wrap, const BondTable* bond_markers,
                    const Workers& workers);

    struct MapEntry {
        std::uint64_t key = 0;
        std::uint32_t slot = kNoSlot;  ///< kNoSlot marks a free entry
    };
    static_assert(sizeof(MapEntry) == 16, "sparse map entries are 16 bytes");

    /// Finds the occupied cells through the dense table or the window: the
    /// pieces of the array claim them in their lookup entries at once, and
    /// the claimed cells are numbered in reading order. Returns their count.
    std::uint32_t claim_table_cells(std::size_t n, std::size_t pieces, const Workers& workers);
    /// The same through the hash map, in one walk: slots in order of first
    /// appearance, then sorted; `new_slot_` maps the first to the second.
    std::uint32_t map_cells(std::size_t n);
    /// Puts the `count` cells of `occupied_` in reading order (rows top to
    /// bottom, each left to right); the map's slots follow, and `new_slot_`
    /// maps old to new.
    void put_cells_in_reading_order(std::uint32_t count);
    /// Fills `bands_` from the occupied list (in reading order).
    void find_bands();
    /// Slot of a cell through the hash map (a sparse build without a window).
    std::uint32_t map_slot(std::int32_t column, std::int32_t row) const;
    /// Slot of the cell, creating an empty one (next slot) when absent.
    std::uint32_t sparse_slot_or_insert(std::int32_t column, std::int32_t row, std::uint32_t new_slot);
    void sparse_rehash(std::size_t capacity);
    /// Picks the lookup of a sparse build: a table over the box of
    /// occupied cells (columns c0..c1, rows r0..r1) when it is small
    /// enough, else the hash map.
    void use_window(std::int32_t c0, std::int32_t c1, std::int32_t r0, std::int32_t r1, std::size_t n);
    std::size_t window_entry(std::int32_t column, std::int32_t row) const {
        return static_cast<std::size_t>((static_cast<std::int64_t>(column) - window_column_) +
                                        (static_cast<std::int64_t>(row) - window_row_) * window_width_);
    }
    bool in_grid(std::int32_t column, std::int32_t row) const {
        return column >= 0 && row >= 0 && column < columns_ && row < rows_;
    }

    std::int32_t columns_ = 0;
    std::int32_t rows_ = 0;
    bool sparse_ = false;
    bool wrap_ = false;
    bool geometry_valid_ = false;
    std::int32_t seam_columns_ = 1;
    std::int32_t seam_rows_ = 1;

    std::vector<std::uint32_t> dense_slot_;      ///< per cell: slot or kNoSlot
    std::vector<MapEntry> map_;                  ///< sparse: power-of-two, linear probing
    std::vector<std::uint32_t> map_positions_;   ///< entries used by the last build
    // Sparse lookup over the box the last build's cells occupy: one entry
    // per cell of the box, kNoSlot where empty.
    static constexpr std::uint64_t kWindowCellsPerParticle = 8;
    static constexpr std::uint64_t kWindowMinCells = 1u << 20;
    bool window_ = false;
    std::int32_t window_column_ = 0;
    std::int32_t window_row_ = 0;
    std::int64_t window_width_ = 0;
    std::int64_t window_height_ = 0;
    std::vector<std::uint32_t> window_slot_;
    std::vector<CellCoord> staged_cells_;        ///< per particle, its cell

    std::vector<CellCoord> occupied_;
    std::vector<GridBand> bands_;                ///< even bands, then odd
    std::size_t even_bands_ = 0;
    std::vector<GridCell> cells_;                ///< per slot; only the first occupied_.size() are live
    std::vector<std::uint32_t> counts_;          ///< per slot, the end of its run (while cells are claimed: the claimants)
    std::vector<std::uint32_t> particle_record_; ///< per particle: cell slot, then place in the runs
    std::vector<std::uint32_t> indices_;         ///< all cells' runs, back to back
    std::vector<SweepRecord> records_;           ///< parallel to indices_
    std::vector<float> masses_;                  ///< parallel to indices_
    std::vector<std::uint32_t> piece_cursors_;   ///< per piece of a build, per slot: fill cursor
    // Scratch of `put_cells_in_reading_order`, per occupied cell.
    std::vector<std::uint64_t> sort_keys_, sort_keys_scratch_;
    std::vector<std::uint32_t> sort_slots_, sort_slots_scratch_, new_slot_;
    std::vector<CellCoord> sort_coords_scratch_;

    std::uint64_t generation_ = 0;
    std::uint64_t particle_count_ = 0;
    PresenceFlags presence_;
};

/// Calls `walk(band, lane)` for every band of `grid`: the even ones at once
/// on `workers`, then the odd ones. Both groups are cut among the lanes by
/// their particles, so that a lane meets the same rows in each.
///
/// One lane takes the bands in another order with the same result: odd
/// band b right after even band b + 1. Only neighbouring bands share
/// particles, and each odd band still comes after the even bands on either
/// side of it, so every particle meets its pairs in the same order. The
/// walk then goes down the grid once, each band's rows still in cache when
/// the band below them comes, where the even bands and then the odd ones
/// would read every row of a large scene from memory twice.
template <class Walk>
void walk_bands(const SpatialGrid& grid, const Workers& workers, Walk&& walk) {
    const std::span<const GridBand> bands = grid.bands();
    const std::size_t even = grid.even_bands();
    if (workers.lanes() == 1) {
        const std::vector<CellCoord>& occupied = grid.occupied();
        auto number = [&](const GridBand& band) { return occupied[band.first].row / kBandRows; };
        std::size_t e = 0;
        std::size_t o = even;
        while (e < even || o < bands.size()) {
            const bool odd_next = o < bands.size() && (e == even || number(bands[o]) + 1 < number(bands[e]));
            walk(odd_next ? bands[o++] : bands[e++], 0u);
        }
        return;
    }
    const auto group = [&](std::span<const GridBand> some) {
        workers.run_weighted(
            some.size(), [&](std::size_t k) { return std::size_t{some[k].particles}; },
            [&](std::size_t k, unsigned lane) { walk(some[k], lane); });
    };
    group(bands.first(even));
    group(bands.subspan(even));
}

}  // namespace graincove
