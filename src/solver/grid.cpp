#include "solver/grid.h"

#include "core/hash.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <limits>
#include <type_traits>

#include "elements/element.h"

namespace graincove {

namespace {

// A lookup entry whose cell a piece of the build has claimed, before the
// cell's slot is known.
constexpr std::uint32_t kClaimed = SpatialGrid::kNoSlot - 1;

// Below this many particles a piece of a build costs more to hand to a
// worker than to walk.
constexpr std::size_t kSmallestPiece = 4096;

// A lookup table at most this many times larger than its occupied cells is
// read in order to find them in reading order; a larger one has its cells
// sorted.
constexpr std::size_t kScanCellsPerClaim = 16;

// What a piece of the cell walk found: presence bits and the box of cells.
struct PieceSummary {
    std::uint8_t presence = 0;
    std::int32_t c0 = std::numeric_limits<std::int32_t>::max();
    std::int32_t c1 = std::numeric_limits<std::int32_t>::min();
    std::int32_t r0 = std::numeric_limits<std::int32_t>::max();
    std::int32_t r1 = std::numeric_limits<std::int32_t>::min();
};

/// float -> i32 with saturation; NaN gives 0.
std::int32_t saturate_i32(float v) {
    if (std::isnan(v)) return 0;
    if (v >= 2147483647.0f) return std::numeric_limits<std::int32_t>::max();
    if (v <= -2147483648.0f) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(v);
}

/// floor(x / 16) as a saturating i32 (NaN gives 0), without a library call.
std::int32_t cell_index(float x) {
    const float v = x * (1.0f / kCellSize);  // exact: a power of two
    if (v >= -2147483648.0f && v < 2147483648.0f) {
        const auto t = static_cast<std::int32_t>(v);  // toward zero
        return t - (static_cast<float>(t) > v ? 1 : 0);
    }
    return saturate_i32(v);
}

std::int32_t wrap_index(std::int32_t v, std::int32_t period) {
    // After the border operation cells lie within one period of the grid:
    // an addition or a subtraction gives the remainder, the division only
    // the rest.
    if (v >= 0 && v < period) return v;
    if (v < 0 && v >= -period) return v + period;
    if (v >= period && v - period < period) return v - period;
    const std::int32_t m = v % period;
    return m < 0 ? m + period : m;
}

std::uint64_t cell_key(std::int32_t column, std::int32_t row) {
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(column)) << 32) | static_cast<std::uint32_t>(row);
}

// A block of 8 x 4 cells shares a run of 32 entries (512 bytes), so a cell,
// its forward neighbours and the next cells of the walk mostly fall into
// the same few cache lines; the blocks themselves are spread by a
// multiplicative hash.
std::size_t map_home(std::int32_t column, std::int32_t row, std::size_t mask) {
    const std::uint64_t block = cell_key(column >> 3, row >> 2);
    const std::uint64_t h = (block * kGolden64) >> 27;
    return ((h << 5) | (static_cast<std::uint64_t>(row & 3) << 3) | static_cast<std::uint64_t>(column & 7)) & mask;
}

}  // namespace

bool grid_marker_a(const Particle& p) { return p.state == MatterState::Solid && traits(p.element).rigid; }

bool grid_marker_b(const Particle& p, const BondTable& bonds) { return grid_marker_a(p) && !bonds.has_bond(p); }

SpatialGrid::SpatialGrid(std::size_t capacity_hint) {
    const std::size_t n = std::min<std::size_t>(capacity_hint, std::size_t{1} << 26);
    indices_.reserve(n);
    particle_record_.reserve(n);
    masses_.reserve(n);
    records_.reserve(n);
    occupied_.reserve(n);
    cells_.reserve(n);
    counts_.reserve(n);
}

void SpatialGrid::build(std::span<const Particle> particles, const Rect& world, bool wrap,
                        const BondTable* bond_markers, const Workers& workers) {
    build_with(particles, world, wrap, bond_markers, workers);
}

void SpatialGrid::build(std::span<const Body> bodies, const Rect& world, bool wrap, const Workers& workers) {
    build_with(bodies, world, wrap, nullptr, workers);
}

template <class P>
void SpatialGrid::build_with(std::span<const P> particles, const Rect& world, bool wrap,
                             const BondTable* bond_markers, const Workers& workers) {
    const std::size_t n = particles.size();
    // Marker B needs the bond slots, which only whole particles name; the
    // masses are kept for builds of whole particles only, too.
    constexpr bool kHasBonds = std::is_same_v<P, Particle>;
    [[maybe_unused]] const bool find_marker_b = kHasBonds && bond_markers != nullptr;

    // 1. Generation and count; presence is recomputed below.
    ++generation_;
    particle_count_ = n;

    // 2. Geometry.
    const std::int32_t columns = std::max(saturate_i32(std::ceil(world.w / kCellSize)), 0);
    const std::int32_t rows = std::max(saturate_i32(std::ceil(world.h / kCellSize)), 0);
    const bool sparse = static_cast<std::int64_t>(columns) * static_cast<std::int64_t>(rows) > kMaxDenseCells;
    const bool changed = !geometry_valid_ || columns != columns_ || rows != rows_ || sparse != sparse_;

    if (changed) {
        columns_ = columns;
        rows_ = rows;
        sparse_ = sparse;
        geometry_valid_ = true;
        if (!sparse) {
            // A fresh table of the new size; the old one is released.
            std::vector<std::uint32_t>(static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows), kNoSlot)
                .swap(dense_slot_);
            std::vector<MapEntry>().swap(map_);
        } else {
            std::vector<std::uint32_t>().swap(dense_slot_);
            std::fill(map_.begin(), map_.end(), MapEntry{});
        }
        std::fill(window_slot_.begin(), window_slot_.end(), kNoSlot);
        map_positions_.clear();
    } else if (!sparse_) {
        // 3. Same geometry: empty only the cells the last build filled.
        for (const CellCoord& c : occupied_) {
            dense_slot_[static_cast<std::size_t>(c.column) +
                        static_cast<std::size_t>(c.row) * static_cast<std::size_t>(columns_)] = kNoSlot;
        }
    } else {
        for (std::uint32_t pos : map_positions_) map_[pos] = MapEntry{};
        map_positions_.clear();
        if (window_) {
            for (const CellCoord& c : occupied_) window_slot_[window_entry(c.column, c.row)] = kNoSlot;
        }
    }
    window_ = false;
    wrap_ = wrap && columns_ > 0 && rows_ > 0;
    seam_columns_ = static_cast<float>(columns_) * kCellSize == world.w ? 1 : 2;
    seam_rows_ = static_cast<float>(rows_) * kCellSize == world.h ? 1 : 2;

    // 4. Empty the occupied list. Per-slot arrays only ever grow, so a
    // steady state allocates nothing and initialises nothing.
    occupied_.clear();
    if (particle_record_.size() < n) {
        particle_record_.resize(n);
        cells_.resize(n);
        counts_.resize(n);
    }
    // Bands hold a cell each at least: room for every band the particles
    // could fill, so a scene that spreads out allocates nothing either.
    const std::size_t most_bands = std::min<std::size_t>(n, static_cast<std::size_t>(rows_ / kBandRows) + 1);
    if (bands_.capacity() < most_bands) bands_.reserve(most_bands);
    std::uint32_t* const slot_of_particle = particle_record_.data();
    GridCell* const cells = cells_.data();
    std::uint32_t* const counts = counts_.data();

    // Particle i's cell, wrapped, and its element family in `presence`;
    // false (and no slot) for a particle outside a walled grid.
    auto locate = [&](std::size_t i, std::uint8_t& presence, std::int32_t& column, std::int32_t& row) {
        prefetch_ahead(particles, i);
        const P& p = particles[i];
        presence |= traits(p.element).presence;
        column = cell_index(p.position.x);
        row = cell_index(p.position.y);
        if (wrap_) {
            column = wrap_index(column, columns_);
            row = wrap_index(row, rows_);
        } else if (!in_grid(column, row)) {
            slot_of_particle[i] = kNoSlot;
            return false;
        }
        return true;
    };
    // The runs get room for every particle; they are cut to those placed
    // at the end. Only the density swap reads masses, from a build of
    // whole particles.
    if (indices_.size() < n) {
        indices_.resize(n);
        records_.resize(n);
    }
    if (kHasBonds && masses_.size() < n) masses_.resize(n);
    std::uint32_t* const indices = indices_.data();
    SweepRecord* const records = records_.data();
    float* const masses = masses_.data();
    auto place = [=](std::size_t i, std::uint32_t at) {
        slot_of_particle[i] = at;
        indices[at] = static_cast<std::uint32_t>(i);
        // Made here rather than kept from the count: at a million
        // particles a per-particle staging copy is tens of megabytes.
        records[at] = make_sweep_record(particles[i]);
        if constexpr (kHasBonds) masses[at] = particles[i].mass;
    };

    const std::size_t pieces = std::min<std::size_t>(workers.lanes(), n / kSmallestPiece + 1);
    PieceSummary all;
    std::uint32_t occupied_count = 0;
    std::uint32_t placed = 0;
    if (!sparse_ && pieces == 1) {
        // 5-7 on one lane over the dense table, in two walks of the array.
        // The first counts each cell's particles in its table entry (kNoSlot
        // for none yet) and lists the cells as they appear (in the staging
        // array, which this build needs for nothing else); each particle
        // keeps its entry meanwhile.
        std::uint32_t* const table_slots = dense_slot_.data();
        const auto stride = static_cast<std::size_t>(columns_);
        if (staged_cells_.size() < n) staged_cells_.resize(n);
        CellCoord* const seen = staged_cells_.data();
        for (std::size_t i = 0; i < n; ++i) {
            std::int32_t column, row;
            if (!locate(i, all.presence, column, row)) continue;
            const std::size_t e = static_cast<std::size_t>(column) + static_cast<std::size_t>(row) * stride;
            std::uint32_t& entry = table_slots[e];
            if (entry == kNoSlot) {
                entry = 0;
                seen[occupied_count++] = {column, row};
            }
            ++entry;
            slot_of_particle[i] = static_cast<std::uint32_t>(e);
        }
        // Reading order: a table not much larger than its cells is read in
        // order, else the list is sorted.
        const std::size_t table_cells = stride * static_cast<std::size_t>(rows_);
        if (table_cells > kScanCellsPerClaim * static_cast<std::size_t>(occupied_count)) {
            occupied_.assign(seen, seen + occupied_count);
            put_cells_in_reading_order(occupied_count);
        } else {
            for (std::size_t e = 0; e < table_cells; ++e) {
                if (table_slots[e] == kNoSlot) continue;
                occupied_.push_back({static_cast<std::int32_t>(e % stride), static_cast<std::int32_t>(e / stride)});
            }
        }
        // The entries become slots, and each slot's cursor the start of its run.
        if (piece_cursors_.size() < occupied_count) piece_cursors_.resize(occupied_count);
        std::uint32_t* const cursors = piece_cursors_.data();
        for (std::uint32_t s = 0; s < occupied_count; ++s) {
            std::uint32_t& entry = table_slots[static_cast<std::size_t>(occupied_[s].column) +
                                               static_cast<std::size_t>(occupied_[s].row) * stride];
            cursors[s] = placed;
            placed += entry;
            counts[s] = placed;  // the end of the cell's run
            entry = s;
        }
        for (std::size_t i = 0; i < n; ++i) {
            if (slot_of_particle[i] == kNoSlot) continue;
            place(i, cursors[table_slots[slot_of_particle[i]]]++);
        }
    } else {
        // 5. Each particle's cell, on the workers: the walk reads the
        // particle and writes only its own entries (slot entry 0, or
        // kNoSlot outside a walled grid).
        if (staged_cells_.size() < n) staged_cells_.resize(n);
        CellCoord* const staged_cells = staged_cells_.data();
        std::array<PieceSummary, kMaxLanes> summaries;
        workers.run_ranges(n, pieces, [&](std::size_t begin, std::size_t end, std::size_t piece, unsigned) {
            PieceSummary sum;
            for (std::size_t i = begin; i < end; ++i) {
                std::int32_t column, row;
                if (!locate(i, sum.presence, column, row)) continue;
                staged_cells[i] = {column, row};
                sum.c0 = std::min(sum.c0, column);
                sum.c1 = std::max(sum.c1, column);
                sum.r0 = std::min(sum.r0, row);
                sum.r1 = std::max(sum.r1, row);
                slot_of_particle[i] = 0;
            }
            summaries[piece] = sum;
        });
        for (const PieceSummary& sum : std::span(summaries).first(pieces)) {
            all.presence |= sum.presence;
            all.c0 = std::min(all.c0, sum.c0);
            all.c1 = std::max(all.c1, sum.c1);
            all.r0 = std::min(all.r0, sum.r0);
            all.r1 = std::max(all.r1, sum.r1);
        }
        // A sparse lookup covers just the box the particles occupy.
        if (sparse_) use_window(all.c0, all.c1, all.r0, all.r1, n);

        // 6. The occupied cells in reading order, each with its slot in the
        // lookup; then the slot of the particle at i is `slot_for(i)`.
        const bool table = !sparse_ || window_;
        occupied_count = table ? claim_table_cells(n, pieces, workers) : map_cells(n);
        // Copies, so that the walks below keep them in registers.
        const std::uint32_t* const table_slots = !sparse_ ? dense_slot_.data() : window_slot_.data();
        const std::uint32_t* const new_slot = new_slot_.data();
        const std::int64_t stride = !sparse_ ? columns_ : window_width_;
        const std::int64_t column0 = !sparse_ ? 0 : window_column_;
        const std::int64_t row0 = !sparse_ ? 0 : window_row_;
        auto slot_for = [=](std::size_t i) {
            if (!table) return new_slot[slot_of_particle[i]];
            const CellCoord c = staged_cells[i];
            return table_slots[static_cast<std::size_t>((c.column - column0) + (c.row - row0) * stride)];
        };

        // 7. Runs back to back in occupied order, each in array order.
        // Every piece of the array counts its particles per cell and gets
        // its own cursor in each cell, after those of the pieces before
        // it, so the pieces scatter at once and the runs come out as one
        // walk in array order would lay them.
        const std::size_t cursors_per_piece = occupied_count;
        if (piece_cursors_.size() < pieces * cursors_per_piece) piece_cursors_.resize(pieces * cursors_per_piece);
        std::uint32_t* const cursors = piece_cursors_.data();
        workers.run_ranges(n, pieces, [&](std::size_t begin, std::size_t end, std::size_t piece, unsigned) {
            std::uint32_t* const mine = cursors + piece * cursors_per_piece;
            std::fill_n(mine, cursors_per_piece, 0u);
            for (std::size_t i = begin; i < end; ++i) {
                if (slot_of_particle[i] == kNoSlot) continue;
                const std::uint32_t slot = slot_for(i);
                slot_of_particle[i] = slot;
                ++mine[slot];
            }
        });
        for (std::uint32_t s = 0; s < occupied_count; ++s) {
            for (std::size_t piece = 0; piece < pieces; ++piece) {
                std::uint32_t& cursor = cursors[piece * cursors_per_piece + s];
                const std::uint32_t length = cursor;
                cursor = placed;
                placed += length;
            }
            counts[s] = placed;  // the end of the cell's run
        }
        workers.run_ranges(n, pieces, [&](std::size_t begin, std::size_t end, std::size_t piece, unsigned) {
            std::uint32_t* const mine = cursors + piece * cursors_per_piece;
            for (std::size_t i = begin; i < end; ++i) {
                if (slot_of_particle[i] == kNoSlot) continue;
                place(i, mine[slot_of_particle[i]]++);
            }
        });
    }
    indices_.resize(placed);
    records_.resize(placed);
    masses_.resize(kHasBonds ? placed : 0);

    // 8. Each cell's run and markers, read from its records.
    workers.run_ranges(occupied_count, pieces, [&](std::size_t first, std::size_t last, std::size_t, unsigned) {
        for (std::size_t s = first; s < last; ++s) {
            const std::uint32_t begin = s == 0 ? 0 : counts[s - 1];
            const std::uint32_t end = counts[s];
            std::uint32_t rigid = 0;
            std::uint8_t unbonded = 0;
            for (std::uint32_t at = begin; at < end; ++at) {
                if (!(records[at].flags & kSweepRigidSolid)) continue;
                ++rigid;
                if constexpr (kHasBonds) {
                    if (find_marker_b && !bond_markers->has_bond(particles[indices[at]])) unbonded = 1;
                }
            }
            cells[s] = GridCell{std::span<const std::uint32_t>(indices + begin, end - begin), rigid,
                                static_cast<std::uint8_t>(rigid > 0 ? 1 : 0), unbonded};
        }
    });

    find_bands();

    presence_.has_soil = all.presence & kPresenceSoil;
    presence_.has_carbon = all.presence & kPresenceCarbon;
    presence_.has_salt_water = all.presence & kPresenceSaltWater;
    presence_.has_organic_matter = all.presence & kPresenceOrganicMatter;
    presence_.has_bacteria = all.presence & kPresenceBacteria;
}

void SpatialGrid::put_in_cell_order(std::vector<Particle>& particles, const Rect& world, bool wrap,
                                    std::vector<std::uint32_t>& order, const Workers& workers) {
    const std::size_t n = particles.size();
    // Places are marked done in their top bit.
    constexpr std::uint32_t kDone = 0x80000000u;
    if (n >= kDone) return;
    const std::uint64_t generation = generation_;
    build(std::span<const Particle>(particles), world, wrap, nullptr, workers);
    generation_ = generation;
    // Rows alternate their direction (left to right, then right to left):
    // a particle that enters a cell between two reorders takes its place in
    // the cell's run by its array index, so in plain reading order those
    // that came from the left would always come first, and the sweeps would
    // take a cell's pairs in an order that leans one way.
    const std::size_t placed = indices_.size();
    order.resize(n);
    std::size_t next = 0;
    for (std::size_t first = 0; first < occupied_.size();) {
        std::size_t end = first;
        while (end < occupied_.size() && occupied_[end].row == occupied_[first].row) ++end;
        const bool reversed = occupied_[first].row % 2 != 0;
        for (std::size_t q = first; q < end; ++q) {
            const GridCell& cell = cells_[reversed ? end - 1 - (q - first) : q];
            const std::size_t offset = run_offset(cell);
            for (std::size_t k = 0; k < cell.indices.size(); ++k) order[next++] = indices_[offset + k];
        }
        first = end;
    }
    for (std::size_t i = 0; i < n; ++i) {
        if (particle_record_[i] == kNoSlot) order[next++] = static_cast<std::uint32_t>(i);
    }
    // The runs keep their places; each now names the particle's new index.
    for (std::size_t k = 0; k < placed; ++k) {
        const std::uint32_t at = particle_record_[order[k]];
        indices_[at] = static_cast<std::uint32_t>(k);
    }
    for (std::size_t at = 0; at < placed; ++at) particle_record_[indices_[at]] = static_cast<std::uint32_t>(at);
    for (std::size_t i = placed; i < n; ++i) particle_record_[i] = kNoSlot;
    // Place k takes the particle at order[k]: moved in place one cycle of
    // the permutation at a time, so no second array of particles is needed.
    for (std::size_t k = 0; k < n; ++k) {
        if ((order[k] & kDone) != 0 || order[k] == k) continue;
        const Particle held = particles[k];
        std::size_t j = k;
        for (;;) {
            const std::uint32_t from = order[j];
            order[j] = from | kDone;
            if (from == k) {
                particles[j] = held;
                break;
            }
            particles[j] = particles[from];
            j = from;
        }
    }
}

std::uint32_t SpatialGrid::claim_table_cells(std::size_t n, std::size_t pieces, const Workers& workers) {
    std::uint32_t* const table_slots = !sparse_ ? dense_slot_.data() : window_slot_.data();
    const std::size_t stride = static_cast<std::size_t>(columns_);
    auto table_entry = [&](CellCoord c) {
        return !sparse_ ? static_cast<std::size_t>(c.column) + static_cast<std::size_t>(c.row) * stride
                        : window_entry(c.column, c.row);
    };
    const std::uint32_t* const slot_of_particle = particle_record_.data();
    const CellCoord* const staged_cells = staged_cells_.data();
    // Each piece claims the cells its particles are in, first come first
    // served, and lists the particles that claimed (in `counts_`, from the
    // piece's own start: a piece claims no more cells than it has particles).
    std::uint32_t* const claimants = counts_.data();
    std::array<std::uint32_t, kMaxLanes> claims{};
    workers.run_ranges(n, pieces, [&](std::size_t begin, std::size_t end, std::size_t piece, unsigned) {
        std::uint32_t k = 0;
        std::size_t last = std::numeric_limits<std::size_t>::max();
        for (std::size_t i = begin; i < end; ++i) {
            if (slot_of_particle[i] == kNoSlot) continue;
            const std::size_t e = table_entry(staged_cells[i]);
            if (e == last) continue;  // consecutive particles often share a cell
            last = e;
            bool won;
            if (pieces == 1) {
                // Alone: no other piece to race, and a locked exchange per cell costs.
                won = table_slots[e] == kNoSlot;
                if (won) table_slots[e] = kClaimed;
            } else {
                std::atomic_ref<std::uint32_t> entry(table_slots[e]);
                std::uint32_t expected = kNoSlot;
                won = entry.load(std::memory_order_relaxed) == kNoSlot &&
                      entry.compare_exchange_strong(expected, kClaimed, std::memory_order_relaxed);
            }
            if (won) claimants[begin + k++] = static_cast<std::uint32_t>(i);
        }
        claims[piece] = k;
    });
    std::uint32_t claimed = 0;
    for (std::size_t piece = 0; piece < pieces; ++piece) claimed += claims[piece];

    // Which piece claimed a cell is left to chance; the reading order is
    // not. A table not much larger than its cells is read in order; else
    // the claimed cells are sorted.
    const std::size_t table_cells = !sparse_ ? static_cast<std::size_t>(columns_) * static_cast<std::size_t>(rows_)
                                             : static_cast<std::size_t>(window_width_ * window_height_);
    if (table_cells <= kScanCellsPerClaim * static_cast<std::size_t>(claimed)) {
        const std::int32_t width = !sparse_ ? columns_ : static_cast<std::int32_t>(window_width_);
        const std::int32_t column0 = !sparse_ ? 0 : window_column_;
        const std::int32_t row0 = !sparse_ ? 0 : window_row_;
        for (std::size_t e = 0; e < table_cells; ++e) {
            if (table_slots[e] != kClaimed) continue;
            table_slots[e] = static_cast<std::uint32_t>(occupied_.size());
            const auto offset = static_cast<std::int64_t>(e);
            occupied_.push_back({column0 + static_cast<std::int32_t>(offset % width),
                                 row0 + static_cast<std::int32_t>(offset / width)});
        }
        return claimed;
    }
    for (std::size_t piece = 0; piece < pieces; ++piece) {
        const std::size_t begin = n * piece / pieces;
        for (std::uint32_t k = 0; k < claims[piece]; ++k) occupied_.push_back(staged_cells[claimants[begin + k]]);
    }
    put_cells_in_reading_order(claimed);
    for (std::uint32_t s = 0; s < claimed; ++s) table_slots[table_entry(occupied_[s])] = s;
    return claimed;
}

std::uint32_t SpatialGrid::map_cells(std::size_t n) {
    // Slots in order of first appearance, in array order; consecutive
    // particles usually share a cell, so the last lookup is remembered.
    std::uint32_t* const slot_of_particle = particle_record_.data();
    const CellCoord* const staged_cells = staged_cells_.data();
    std::int32_t last_column = std::numeric_limits<std::int32_t>::min();
    std::int32_t last_row = std::numeric_limits<std::int32_t>::min();
    std::uint32_t last_slot = kNoSlot;
    for (std::size_t i = 0; i < n; ++i) {
        if (slot_of_particle[i] == kNoSlot) continue;
        const CellCoord c = staged_cells[i];
        if (c.column != last_column || c.row != last_row) {
            const auto fresh = static_cast<std::uint32_t>(occupied_.size());
            last_slot = sparse_slot_or_insert(c.column, c.row, fresh);
            if (last_slot == fresh) occupied_.push_back(c);
            last_column = c.column;
            last_row = c.row;
        }
        slot_of_particle[i] = last_slot;
    }
    const auto count = static_cast<std::uint32_t>(occupied_.size());
    put_cells_in_reading_order(count);
    return count;
}

void SpatialGrid::put_cells_in_reading_order(std::uint32_t count) {
    // An LSD radix sort of (key, slot) on the key row x columns + column, in
    // digits of 11 bits: linear in the occupied cells, and a sorted list
    // (cells usually keep their order between builds) costs the same.
    // `new_slot_` maps a slot of the counting pass to its sorted place.
    sort_keys_.resize(count);
    sort_slots_.resize(count);
    sort_keys_scratch_.resize(count);
    sort_slots_scratch_.resize(count);
    new_slot_.resize(count);
    std::uint64_t* keys = sort_keys_.data();
    std::uint32_t* slots = sort_slots_.data();
    std::uint64_t* keys_out = sort_keys_scratch_.data();
    std::uint32_t* slots_out = sort_slots_scratch_.data();
    const auto stride = static_cast<std::uint64_t>(columns_);
    std::uint64_t largest = 0;
    bool sorted = true;
    for (std::uint32_t s = 0; s < count; ++s) {
        const CellCoord c = occupied_[s];
        keys[s] = static_cast<std::uint64_t>(c.row) * stride + static_cast<std::uint64_t>(c.column);
        slots[s] = s;
        sorted &= s == 0 || keys[s - 1] < keys[s];
        largest = std::max(largest, keys[s]);
    }
    if (!sorted) {
        constexpr int kDigitBits = 11;
        constexpr std::uint32_t kBuckets = 1u << kDigitBits;
        std::array<std::uint32_t, kBuckets> bucket{};
        const int bits = static_cast<int>(std::bit_width(largest));
        for (int shift = 0; shift < bits; shift += kDigitBits) {
            bucket.fill(0);
            for (std::uint32_t s = 0; s < count; ++s) ++bucket[(keys[s] >> shift) & (kBuckets - 1)];
            std::uint32_t sum = 0;
            for (std::uint32_t& b : bucket) {
                const std::uint32_t here = b;
                b = sum;
                sum += here;
            }
            for (std::uint32_t s = 0; s < count; ++s) {
                const std::uint32_t at = bucket[(keys[s] >> shift) & (kBuckets - 1)]++;
                keys_out[at] = keys[s];
                slots_out[at] = slots[s];
            }
            std::swap(keys, keys_out);
            std::swap(slots, slots_out);
        }
    }
    if (sorted) {
        for (std::uint32_t s = 0; s < count; ++s) new_slot_[s] = s;
        return;
    }
    // The list moves to its sorted order, and the map's slots follow (a
    // table's are written by the caller).
    sort_coords_scratch_.resize(count);
    for (std::uint32_t k = 0; k < count; ++k) {
        new_slot_[slots[k]] = k;
        sort_coords_scratch_[k] = occupied_[slots[k]];
    }
    std::copy_n(sort_coords_scratch_.begin(), count, occupied_.begin());
    if (sparse_ && !window_) {
        for (std::uint32_t pos : map_positions_) map_[pos].slot = new_slot_[map_[pos].slot];
    }
}

void SpatialGrid::find_bands() {
    // Two walks over the occupied list, even bands then odd; each band is a
    // run of consecutive slots, since the list is in reading order.
    bands_.clear();
    const std::size_t count = occupied_.size();
    for (std::int32_t parity = 0; parity < 2; ++parity) {
        for (std::size_t s = 0; s < count;) {
            const std::int32_t band = occupied_[s].row / kBandRows;
            std::size_t end = s + 1;
            while (end < count && occupied_[end].row / kBandRows == band) ++end;
            if (band % 2 == parity) {
                const std::size_t particles = run_offset(cells_[end - 1]) + cells_[end - 1].indices.size() -
                                              run_offset(cells_[s]);
                bands_.push_back({static_cast<std::uint32_t>(s), static_cast<std::uint32_t>(end),
                                  static_cast<std::uint32_t>(particles)});
            }
            s = end;
        }
        if (parity == 0) even_bands_ = bands_.size();
    }
}

std::span<const std::uint32_t> SpatialGrid::cell(std::int32_t column, std::int32_t row) const {
    const GridCell* c = find_cell(column, row);
    return c ? c->indices : std::span<const std::uint32_t>{};
}

const GridCell* SpatialGrid::find_cell(std::int32_t column, std::int32_t row) const {
    const std::uint32_t slot = slot_of(column, row);
    return slot == kNoSlot ? nullptr : &cells_[slot];
}

CellCoord SpatialGrid::cell_of(Vec2 position) const {
    std::int32_t column = cell_index(position.x);
    std::int32_t row = cell_index(position.y);
    if (wrap_) {
        column = wrap_index(column, columns_);
        row = wrap_index(row, rows_);
    }
    return {column, row};
}

void SpatialGrid::use_window(std::int32_t c0, std::int32_t c1, std::int32_t r0, std::int32_t r1, std::size_t n) {
    // The table holds only kNoSlot here: the last build's entries were
    // cleared. A box too large for it (particles scattered over a huge
    // canvas) falls back to the hash map, sized for one cell per particle
    // at half load and shrunk when far larger than that.
    if (c0 <= c1 && r0 <= r1) {
        const std::uint64_t width = static_cast<std::uint64_t>(static_cast<std::int64_t>(c1) - c0 + 1);
        const std::uint64_t height = static_cast<std::uint64_t>(static_cast<std::int64_t>(r1) - r0 + 1);
        const std::uint64_t area = width * height;
        if (area <= kWindowCellsPerParticle * static_cast<std::uint64_t>(n) + kWindowMinCells) {
            if (window_slot_.size() < area) window_slot_.resize(static_cast<std::size_t>(area), kNoSlot);
            window_ = true;
            window_column_ = c0;
            window_row_ = r0;
            window_width_ = static_cast<std::int64_t>(width);
            window_height_ = static_cast<std::int64_t>(height);
            return;
        }
    }
    const std::size_t want = std::bit_ceil(std::max<std::size_t>(n, 16) * 2);
    if (map_.size() < want || map_.size() > want * 8) sparse_rehash(want);
}

std::uint32_t SpatialGrid::map_slot(std::int32_t column, std::int32_t row) const {
    if (map_.empty()) return kNoSlot;
    const std::size_t mask = map_.size() - 1;
    const std::uint64_t key = cell_key(column, row);
    for (std::size_t pos = map_home(column, row, mask);; pos = (pos + 1) & mask) {
        const MapEntry& e = map_[pos];
        if (e.slot == kNoSlot) return kNoSlot;
        if (e.key == key) return e.slot;
    }
}

std::uint32_t SpatialGrid::sparse_slot_or_insert(std::int32_t column, std::int32_t row, std::uint32_t new_slot) {
    // The map is sized for one cell per particle at half load, so it never
    // fills up within a build.
    const std::size_t mask = map_.size() - 1;
    const std::uint64_t key = cell_key(column, row);
    for (std::size_t pos = map_home(column, row, mask);; pos = (pos + 1) & mask) {
        MapEntry& e = map_[pos];
        if (e.slot == kNoSlot) {
            e.key = key;
            e.slot = new_slot;
            map_positions_.push_back(static_cast<std::uint32_t>(pos));
            return new_slot;
        }
        if (e.key == key) return e.slot;
    }
}

void SpatialGrid::sparse_rehash(std::size_t capacity) {
    // Called before the cells are inserted, with the map empty.
    std::vector<MapEntry>(capacity).swap(map_);
    map_positions_.clear();
    map_positions_.reserve(capacity / 2);
}

}  // namespace graincove
