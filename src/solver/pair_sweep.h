#pragma once
// Walking the grid's candidate pairs: every occupied cell with itself and
// with its four forward neighbours (each adjacent cell pair once), then,
// under wrap, the cell pairs that only meet across the seam. Crowded cells
// and cell pairs are bounded by a fixed pair budget filled from a sampler.
//
// `sweep_pairs` is the one sweep of the contact, relax and interaction
// passes; the structure and bonding passes reuse the walk, the regimes
// (`offer_cell`, `offer_cell_pair`) and the record pre-tests with their own
// budgets and counts.

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <span>
#include <type_traits>

#include "core/particle.h"
#include "core/workers.h"
#include "solver/grid.h"
#include "solver/pair_math.h"

namespace graincove {

/// How a sweep treats a cell or a cell pair, by its number of candidate
/// pairs: every pair up to `all_pairs`; up to `overlap_sweep` the pairs
/// closer than their contact distance followed by `samples` samples of the
/// others; beyond that `samples` samples.
struct PairRegimes {
    std::uint64_t all_pairs = 0;
    std::uint64_t overlap_sweep = 0;  ///< 0: no overlap regime
    std::uint32_t samples = 0;
};
/// The contact, relax and interaction sweeps.
inline constexpr PairRegimes kSweepRegimes{256, 2048, 256};
/// The structure and bonding sweeps, which count only pairs with a rigid
/// Solid member.
inline constexpr PairRegimes kStructureRegimes{384, 0, 384};
inline constexpr std::uint32_t kMaxSamples = 384;

/// splitmix64 pair sampler; every cell and cell pair of one pass starts
/// from the build generation, so all crowded cells draw the same sequence.
class PairSampler {
public:
    explicit PairSampler(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next() {
        const std::uint64_t z = splitmix64_mix(state_);
        state_ += kGolden64;
        return z;
    }
    /// Two distinct positions in a list of n >= 2.
    void within(std::size_t n, std::size_t& first, std::size_t& second) {
        const std::uint64_t z = next();
        first = static_cast<std::size_t>(z % n);
        std::size_t k = static_cast<std::size_t>((z >> 32) % (n - 1));
        if (k >= first) ++k;
        second = k;
    }
    /// A position in each of two lists.
    void across(std::size_t n, std::size_t m, std::size_t& first, std::size_t& second) {
        const std::uint64_t z = next();
        first = static_cast<std::size_t>(z % n);
        second = static_cast<std::size_t>((z >> 32) % m);
    }

private:
    std::uint64_t state_;
};

/// A cell's run is checked against the particle count once: indices ascend
/// inside a run, so its last one is the largest. A grid built for a longer
/// array is a caller bug; such cells are left out.
inline bool run_in_range(std::span<const std::uint32_t> run, std::size_t count) {
    const bool ok = run.empty() || run.back() < count;
    assert(ok && "grid indices beyond the particle array: rebuild the grid after changing it");
    return ok;
}

/// Under wrap, every pair of occupied cells that are neighbours only across
/// the wrap boundary, each unordered pair once and none that the forward
/// walk already pairs. The window is one cell, or two along an axis whose
/// period is not a whole number of cells (the partial last cell then lets a
/// pair within reach lie two cells apart).
template <class Across>
void for_each_seam_pair(const SpatialGrid& grid, Across&& across) {
    if (!grid.wraps()) return;
    const std::int32_t columns = grid.columns();
    const std::int32_t rows = grid.rows();
    const std::int32_t kc = grid.seam_window_columns();
    const std::int32_t kr = grid.seam_window_rows();
    const std::vector<CellCoord>& occupied = grid.occupied();
    const std::span<const GridCell> cells = grid.occupied_cells();

    for (std::size_t s = 0; s < occupied.size(); ++s) {
        const CellCoord a = occupied[s];
        const bool near_column_seam = a.column < kc || a.column >= columns - kc;
        const bool near_row_seam = a.row < kr || a.row >= rows - kr;
        if (!near_column_seam && !near_row_seam) continue;
        const std::int64_t a_linear = static_cast<std::int64_t>(a.row) * columns + a.column;

        // Distinct target cells only: on a tiny grid several offsets wrap
        // onto the same cell.
        std::int32_t seen[25];
        int seen_count = 0;
        for (std::int32_t dr = -kr; dr <= kr; ++dr) {
            const std::int32_t raw_row = a.row + dr;
            const bool row_wraps = raw_row < 0 || raw_row >= rows;
            const std::int32_t row = ((raw_row % rows) + rows) % rows;
            for (std::int32_t dc = -kc; dc <= kc; ++dc) {
                const std::int32_t raw_column = a.column + dc;
                const bool column_wraps = raw_column < 0 || raw_column >= columns;
                if (!row_wraps && !column_wraps) continue;
                const std::int32_t column = ((raw_column % columns) + columns) % columns;
                const std::int32_t straight_dc = column - a.column;
                const std::int32_t straight_dr = row - a.row;
                if (straight_dc >= -1 && straight_dc <= 1 && straight_dr >= -1 && straight_dr <= 1) continue;
                const std::int64_t b_linear = static_cast<std::int64_t>(row) * columns + column;
                if (b_linear <= a_linear) continue;  // the pair is met from its other cell
                const std::uint32_t other = grid.slot_of(column, row);
                if (other == SpatialGrid::kNoSlot) continue;
                bool repeat = false;
                for (int k = 0; k < seen_count; ++k) repeat |= seen[k] == static_cast<std::int32_t>(other);
                if (repeat) continue;
                seen[seen_count++] = static_cast<std::int32_t>(other);
                across(cells[s], cells[other]);
            }
        }
    }
}

/// Calls `in_cell(cell, lane)` for each occupied cell and
/// `across(cell, other, lane)` for each of its present forward neighbours
/// (c+1, r), (c-1, r+1), (c, r+1), (c+1, r+1); then, under wrap, the seam
/// pairs (`for_each_seam_pair`) on the calling thread (lane 0). A mirrored
/// walk is the same walk with left and right swapped: each row right to
/// left, the neighbours (c-1, r), (c+1, r+1), (c, r+1), (c-1, r+1). Both
/// meet every adjacent cell pair once.
///
/// The cells go band by band (`SpatialGrid::bands`), each band in reading
/// order: all even bands, then all odd bands (on one lane, an order with
/// the same result: `walk_bands`), then the seam. Bands of one parity
/// touch no common cell, so `workers` sweep them at once; the order in
/// which any one particle's pairs come is that of the colouring, not of the
/// workers. `lane` names the worker, for scratch of its own.
template <class InCell, class Across>
void walk_cell_pairs(const SpatialGrid& grid, std::size_t count, SweepDirection direction, const Workers& workers,
                     InCell&& in_cell, Across&& across) {
    static constexpr int kNeighbours[2][4][2] = {{{1, 0}, {-1, 1}, {0, 1}, {1, 1}},
                                                 {{-1, 0}, {1, 1}, {0, 1}, {-1, 1}}};
    const bool mirrored = direction == SweepDirection::Mirrored;
    const auto& forward = kNeighbours[mirrored ? 1 : 0];
    const std::vector<CellCoord>& occupied = grid.occupied();
    const std::span<const GridCell> cells = grid.occupied_cells();
    auto visit = [&](std::size_t s, unsigned lane) {
        const GridCell& cell = cells[s];
        if (!run_in_range(cell.indices, count)) return;
        in_cell(cell, lane);
        const CellCoord c = occupied[s];
        for (const auto& f : forward) {
            const std::uint32_t other = grid.slot_of(c.column + f[0], c.row + f[1]);
            if (other == SpatialGrid::kNoSlot) continue;
            if (!run_in_range(cells[other].indices, count)) continue;
            across(cell, cells[other], lane);
        }
    };
    auto walk_band = [&](const GridBand& band, unsigned lane) {
        for (std::size_t row_begin = band.first; row_begin < band.end;) {
            std::size_t row_end = row_begin + 1;
            while (row_end < band.end && occupied[row_end].row == occupied[row_begin].row) ++row_end;
            for (std::size_t k = row_begin; k < row_end; ++k) visit(mirrored ? row_end - 1 - (k - row_begin) : k, lane);
            row_begin = row_end;
        }
    };
    walk_bands(grid, workers, walk_band);
    for_each_seam_pair(grid, [&](const GridCell& a, const GridCell& b) {
        if (run_in_range(a.indices, count) && run_in_range(b.indices, count)) across(a, b, 0u);
    });
}

/// How a candidate pair stands before the resolver sees it.
enum class Proximity : std::uint8_t {
    Out,      ///< a vapour particle, or beyond 1.6 x the radius sum
    Band,     ///< within reach but not closer than the contact distance
    Overlap,  ///< closer than the contact distance
};

template <class P>
Proximity pair_proximity(const P& a, const P& b, const PairContext& ctx) {
    if (is_vapour(a) || is_vapour(b)) return Proximity::Out;
    const Vec2 d = pair_displacement(a, b, ctx);
    const float d2 = d.length_squared();
    const float reach = 1.6f * (a.radius + b.radius);
    if (d2 > reach * reach) return Proximity::Out;
    const float c = contact_distance(a, b);
    return d2 < c * c ? Proximity::Overlap : Proximity::Band;
}

// -----------------------------------------------------------------------------
// Pre-tests on the grid's sweep records
// -----------------------------------------------------------------------------
// A pre-test rejects only pairs its pair function would leave untouched, so
// using one never changes a pass's result; it spares reading the particles.
// `kBlockRows`: rows of pairs are pre-tested in blocks (`PairOffer::row`),
// which pays where few pairs pass (contacts, settling) and costs where most
// do (interactions, whose pairs reach three radius sums).

inline bool records_bondable(const SweepRecord& a, const SweepRecord& b) {
    return (a.element == b.element) & static_cast<bool>(a.flags & b.flags & kSweepRigidSolid);
}

/// What a visit may change of the two records, so what the offer rewrites
/// of their sweep records after it.
enum class Refresh : std::uint8_t {
    None,      ///< nothing a pre-test reads (or no pre-test reads records)
    Position,  ///< positions only
    Heat,      ///< temperatures only: the far-reaching flag
    Motion,    ///< positions and temperatures
    Whole,     ///< anything: temperature, kind, state, removal
    Reported,  ///< (a pre-test's) the visit returns which of the above
};

/// Every pair reaches the pair function (which may change anything).
struct EveryPair {
    static constexpr Refresh kRefresh = Refresh::None;
    static constexpr bool kBlockRows = false;
    bool operator()(const SweepRecord&, const SweepRecord&, const PairContext&) const { return true; }
};

/// Hard contacts: neither passes through, within 1.6 x the radius sum. A
/// pair that passes is also turned away when it is not bondable and not
/// closer than its contact distance: `resolve` would leave it alone.
struct ContactReach {
    static constexpr Refresh kRefresh = Refresh::Position;
    static constexpr bool kBlockRows = true;
    bool operator()(const SweepRecord& a, const SweepRecord& b, const PairContext& ctx) const {
        const bool through = (a.flags | b.flags) & kSweepPassesThrough;
        const float d2 = pair_displacement(a.position, b.position, ctx).length_squared();
        const float reach = 1.6f * (a.radius + b.radius);
        return !through & (d2 <= reach * reach);
    }
    bool refine(const SweepRecord& a, const SweepRecord& b, const PairContext& ctx) const {
        if (records_bondable(a, b)) return true;
        const float d2 = pair_displacement(a.position, b.position, ctx).length_squared();
        const float contact = contact_distance(a, b);
        return d2 < contact * contact;
    }
};

/// Settling: as hard contacts, not a bondable pair, and (refined) no
/// farther apart than the contact distance.
struct SettleReach {
    static constexpr Refresh kRefresh = Refresh::Position;
    static constexpr bool kBlockRows = true;
    bool operator()(const SweepRecord& a, const SweepRecord& b, const PairContext& ctx) const {
        return !records_bondable(a, b) && ContactReach{}(a, b, ctx);
    }
    bool refine(const SweepRecord& a, const SweepRecord& b, const PairContext& ctx) const {
        const float d2 = pair_displacement(a.position, b.position, ctx).length_squared();
        const float contact = contact_distance(a, b);
        return d2 <= contact * contact;
    }
};

/// Bond search: a bondable pair within 1.75 x the radius sum. Bonding
/// changes only bond slots, which no pre-test reads.
struct BondReach {
    static constexpr Refresh kRefresh = Refresh::None;
    static constexpr bool kBlockRows = false;
    bool operator()(const SweepRecord& a, const SweepRecord& b, const PairContext& ctx) const {
        if (!records_bondable(a, b)) return false;
        const float d2 = pair_displacement(a.position, b.position, ctx).length_squared();
        const float reach = 1.75f * (a.radius + b.radius);
        return d2 <= reach * reach;
    }
};

/// Rigid spacing: a rigid Solid member, and within the bond search reach
/// (bondable pairs) or the contact reach and (refined) the contact distance
/// (pairs that are settled instead).
struct RigidReach {
    static constexpr Refresh kRefresh = Refresh::Position;
    static constexpr bool kBlockRows = false;
    bool operator()(const SweepRecord& a, const SweepRecord& b, const PairContext& ctx) const {
        if (!((a.flags | b.flags) & kSweepRigidSolid)) return false;
        if (records_bondable(a, b)) return BondReach{}(a, b, ctx);
        return ContactReach{}(a, b, ctx);
    }
    bool refine(const SweepRecord& a, const SweepRecord& b, const PairContext& ctx) const {
        return records_bondable(a, b) || SettleReach{}.refine(a, b, ctx);
    }
};

/// Pair interactions: both records cold and solid or liquid (the far-pair
/// rule then stops beyond three radius sums), or either expired, end a pair
/// before it starts.
struct InteractionReach {
    static constexpr Refresh kRefresh = Refresh::Reported;
    static constexpr bool kBlockRows = false;
    bool operator()(const SweepRecord& a, const SweepRecord& b, const PairContext& ctx) const {
        const std::uint8_t flags = a.flags | b.flags;
        const float d2 = pair_displacement(a.position, b.position, ctx).length_squared();
        const float far = 3.0f * (a.radius + b.radius);
        return ((flags & kSweepExpired) == 0) & (static_cast<bool>(flags & kSweepFarReaching) | (d2 <= far * far));
    }
};

template <class Pretest>
concept RefinedPretest = requires(const Pretest& t, const SweepRecord& r, const PairContext& c) { t.refine(r, r, c); };

/// Hands the pairs of a built grid, named by their places in the grid's
/// index runs, to `visit(i, j)` after the pre-test, and rewrites both
/// records afterwards (position, and for chemistry also kind, state and
/// temperature class) so later pre-tests see the particles as they are.
/// `P` is the record the grid was built from: whole particles or bodies.
template <class P, class Visit, class Pretest>
class PairOffer {
public:
    PairOffer(std::span<P> particles, SpatialGrid& grid, const PairContext& ctx, Visit& visit)
        : ps_(particles.data()), index_(grid.sorted_indices().data()), record_(grid.sweep_records().data()),
          ctx_(ctx), visit_(visit) {}

    void operator()(std::size_t at_a, std::size_t at_b) const {
        if (!Pretest{}(record_[at_a], record_[at_b], ctx_)) return;
        visit(at_a, at_b);
    }
    /// Offers (at_a, at_b + k) for k = 0 .. count - 1, in that order (in
    /// the reverse order when `backwards`). The pre-tests of up to eight
    /// pairs are worked out together, without a branch each (whether a pair
    /// is within reach is a coin toss for the branch predictor); a visit may
    /// rewrite the record of at_a, so those after it are worked out again.
    /// Visits change only their own pair's records, so every pre-test sees
    /// the records as `operator()` would.
    void row(std::size_t at_a, std::size_t at_b, std::size_t count, bool backwards = false) const {
        // One walk per direction: a direction chosen per pair would cost
        // every pre-test a select.
        if (backwards) {
            row_walk<true>(at_a, at_b, count);
        } else {
            row_walk<false>(at_a, at_b, count);
        }
    }
    template <bool kBack>
    void row_walk(std::size_t at_a, std::size_t at_b, std::size_t count) const {
        // The place of the k-th pair of the walk.
        auto place = [&](std::size_t k) { return kBack ? at_b + (count - 1 - k) : at_b + k; };
        if constexpr (!Pretest::kBlockRows) {
            // The pre-test stays in the walk: a pair it turns away costs
            // no call.
            for (std::size_t k = 0; k < count; ++k) {
                const std::size_t at_b_k = place(k);
                if (Pretest{}(record_[at_a], record_[at_b_k], ctx_)) visit(at_a, at_b_k);
            }
        } else {
            constexpr std::size_t kBlock = 8;
            std::size_t k = 0;  // pairs done, from the end the row starts at
            while (k < count) {
                const std::size_t block = std::min(count - k, kBlock);
                const SweepRecord a = record_[at_a];
                unsigned mask = 0;
                for (std::size_t q = 0; q < block; ++q) {
                    mask |= static_cast<unsigned>(Pretest{}(a, record_[place(k + q)], ctx_)) << q;
                }
                if (mask == 0) {
                    k += block;
                    continue;
                }
                k += static_cast<std::size_t>(std::countr_zero(mask));
                visit(at_a, place(k));
                ++k;
            }
        }
    }
    /// The pair after a passed pre-test (and its refinement, when the
    /// pre-test has one).
    void visit(std::size_t at_a, std::size_t at_b) const {
        if constexpr (RefinedPretest<Pretest>) {
            if (!Pretest{}.refine(record_[at_a], record_[at_b], ctx_)) return;
        }
        const std::uint32_t i = index_[at_a];
        const std::uint32_t j = index_[at_b];
        if constexpr (Pretest::kRefresh == Refresh::Reported) {
            const Refresh changed = visit_(i, j);
            refresh(changed, at_a, i);
            refresh(changed, at_b, j);
        } else {
            visit_(i, j);
            refresh(Pretest::kRefresh, at_a, i);
            refresh(Pretest::kRefresh, at_b, j);
        }
    }
    /// Rewrites the sweep record at `at` (particle `i`) for what changed.
    void refresh(Refresh changed, std::size_t at, std::uint32_t i) const {
        SweepRecord& rec = record_[at];
        const P& p = ps_[i];
        switch (changed) {
            case Refresh::Whole: rec = make_sweep_record(p); break;
            case Refresh::Motion: rec.position = p.position; [[fallthrough]];
            case Refresh::Heat: {
                rec.flags = static_cast<std::uint8_t>((rec.flags & ~kSweepFarReaching) |
                                                      (far_reaching(p) ? kSweepFarReaching : 0));
                break;
            }
            case Refresh::Position: rec.position = p.position; break;
            default: break;
        }
    }
    /// Offers the sampled pairs (at_a + xs[k], at_b + ys[k]) in order (in
    /// reverse when `backwards`). The draws depend on nothing a visit
    /// changes, so each pair's particles are asked for a few pairs before
    /// their turn (samples land anywhere in a crowded run).
    void samples(std::size_t at_a, std::size_t at_b, const std::uint32_t* xs, const std::uint32_t* ys,
                 std::uint32_t count, bool backwards = false) const {
        constexpr std::uint32_t kAhead = 6;
        auto nth = [&](std::uint32_t k) { return backwards ? count - 1 - k : k; };
        for (std::uint32_t k = 0; k < kAhead && k < count; ++k) {
            prefetch(at_a + xs[nth(k)]);
            prefetch(at_b + ys[nth(k)]);
        }
        for (std::uint32_t k = 0; k < count; ++k) {
            if (k + kAhead < count) {
                prefetch(at_a + xs[nth(k + kAhead)]);
                prefetch(at_b + ys[nth(k + kAhead)]);
            }
            (*this)(at_a + xs[nth(k)], at_b + ys[nth(k)]);
        }
    }
    /// Asks for the particle at a place of the runs ahead of its use.
    void prefetch(std::size_t at) const { __builtin_prefetch(ps_ + index_[at]); }
    Proximity proximity(std::size_t at_a, std::size_t at_b) const {
        // A sweep whose pre-test reads the records keeps them as current as
        // the particles (`refresh`), and they lie in place order: a crowded
        // cell's walk reads them instead of particles scattered in memory.
        if constexpr (Pretest::kRefresh != Refresh::None) {
            return pair_proximity(record_[at_a], record_[at_b], ctx_);
        } else {
            return pair_proximity(ps_[index_[at_a]], ps_[index_[at_b]], ctx_);
        }
    }

private:
    P* ps_;
    const std::uint32_t* index_;
    SweepRecord* record_;
    const PairContext& ctx_;
    Visit& visit_;
};

/// `offer_cell` in one direction (`kBack`: mirrored).
template <bool kBack, class Offer>
void offer_cell_walk(const Offer& offer, std::size_t at, std::size_t n, std::uint64_t candidates,
                     const PairRegimes& regimes, std::uint64_t seed) {
    // The k-th place of a walk over n places.
    auto nth = [](std::size_t k, std::size_t count) { return kBack ? count - 1 - k : k; };
    if (candidates <= regimes.all_pairs) {
        for (std::size_t k = 0; k + 1 < n; ++k) {
            const std::size_t x = nth(k, n - 1);
            offer.row(at + x, at + x + 1, n - x - 1, kBack);
        }
        return;
    }
    PairSampler sampler(seed);
    std::uint32_t xs[kMaxSamples], ys[kMaxSamples];
    const std::uint32_t samples = std::min(regimes.samples, kMaxSamples);
    for (std::uint32_t k = 0; k < samples; ++k) {
        std::size_t x, y;
        sampler.within(n, x, y);
        xs[k] = static_cast<std::uint32_t>(x);
        ys[k] = static_cast<std::uint32_t>(y);
    }
    if (candidates <= regimes.overlap_sweep) {
        for (std::size_t k = 0; k + 1 < n; ++k) {
            const std::size_t x = nth(k, n - 1);
            for (std::size_t q = 0; q < n - x - 1; ++q) {
                const std::size_t y = x + 1 + nth(q, n - x - 1);
                if (offer.proximity(at + x, at + y) == Proximity::Overlap) offer(at + x, at + y);
            }
        }
        for (std::uint32_t k = 0; k < samples; ++k) {
            const std::uint32_t s = static_cast<std::uint32_t>(nth(k, samples));
            if (offer.proximity(at + xs[s], at + ys[s]) != Proximity::Overlap) offer(at + xs[s], at + ys[s]);
        }
        return;
    }
    offer.samples(at, at, xs, ys, samples, kBack);
}

/// The pairs of one cell (its `n` particles from place `at` of the runs)
/// in the regime `regimes` picks for `candidates` pairs. A mirrored sweep
/// offers the same pairs, each list walked back to front.
template <class Offer>
void offer_cell(const Offer& offer, std::size_t at, std::size_t n, std::uint64_t candidates,
                const PairRegimes& regimes, std::uint64_t seed, SweepDirection direction) {
    if (n < 2) return;
    // One walk per direction, as `PairOffer::row`.
    if (direction == SweepDirection::Mirrored) {
        offer_cell_walk<true>(offer, at, n, candidates, regimes, seed);
    } else {
        offer_cell_walk<false>(offer, at, n, candidates, regimes, seed);
    }
}

/// `offer_cell_pair` in one direction (`kBack`: mirrored).
template <bool kBack, class Offer>
void offer_cell_pair_walk(const Offer& offer, std::size_t at_a, std::size_t n, std::size_t at_b, std::size_t m,
                          std::uint64_t candidates, const PairRegimes& regimes, std::uint64_t seed) {
    auto nth = [](std::size_t k, std::size_t count) { return kBack ? count - 1 - k : k; };
    if (candidates <= regimes.all_pairs) {
        for (std::size_t k = 0; k < n; ++k) offer.row(at_a + nth(k, n), at_b, m, kBack);
        return;
    }
    PairSampler sampler(seed);
    std::uint32_t xs[kMaxSamples], ys[kMaxSamples];
    const std::uint32_t samples = std::min(regimes.samples, kMaxSamples);
    for (std::uint32_t k = 0; k < samples; ++k) {
        std::size_t x, y;
        sampler.across(n, m, x, y);
        xs[k] = static_cast<std::uint32_t>(x);
        ys[k] = static_cast<std::uint32_t>(y);
    }
    if (candidates <= regimes.overlap_sweep) {
        for (std::size_t k = 0; k < n; ++k) {
            const std::size_t x = nth(k, n);
            for (std::size_t q = 0; q < m; ++q) {
                const std::size_t y = nth(q, m);
                if (offer.proximity(at_a + x, at_b + y) == Proximity::Overlap) offer(at_a + x, at_b + y);
            }
        }
        for (std::uint32_t k = 0; k < samples; ++k) {
            const std::uint32_t s = static_cast<std::uint32_t>(nth(k, samples));
            if (offer.proximity(at_a + xs[s], at_b + ys[s]) != Proximity::Overlap) offer(at_a + xs[s], at_b + ys[s]);
        }
        return;
    }
    offer.samples(at_a, at_b, xs, ys, samples, kBack);
}

/// The pairs between two cells (`n` particles from `at_a`, `m` from
/// `at_b`), as `offer_cell`.
template <class Offer>
void offer_cell_pair(const Offer& offer, std::size_t at_a, std::size_t n, std::size_t at_b, std::size_t m,
                     std::uint64_t candidates, const PairRegimes& regimes, std::uint64_t seed,
                     SweepDirection direction) {
    if (n == 0 || m == 0) return;
    if (direction == SweepDirection::Mirrored) {
        offer_cell_pair_walk<true>(offer, at_a, n, at_b, m, candidates, regimes, seed);
    } else {
        offer_cell_pair_walk<false>(offer, at_a, n, at_b, m, candidates, regimes, seed);
    }
}

/// The sweep of the contact, relax and interaction passes: `visit(i, j)`
/// for each candidate pair in the regime (`kSweepRegimes`) of its cell or
/// cell pair, on `workers` (`walk_cell_pairs`). `visit_of(lane)` gives the
/// visit of a lane: visits of different lanes run at once. `Pretest` may
/// drop pairs that `visit` would leave untouched. The grid must have been
/// built from `particles` (whole particles or bodies). `wholes`: the whole
/// particles, index for index with bodies, when the visits read them too;
/// they are then asked for ahead of their cell with the bodies.
template <class Pretest = EveryPair, class P, class VisitOf>
void sweep_pairs_on(std::span<P> particles, SpatialGrid& grid, const PairContext& ctx, const Workers& workers,
                    VisitOf&& visit_of, const Particle* wholes = nullptr) {
    using Visit = std::remove_reference_t<decltype(visit_of(0u))>;
    using Offer = PairOffer<P, Visit, Pretest>;
    const std::uint64_t seed = grid.generation();
    const std::span<const GridCell> cells = grid.occupied_cells();
    const std::uint32_t* const index = grid.sorted_indices().data();
    auto prefetch_cell = [&](const GridCell& cell) {
        const std::size_t at = grid.run_offset(cell);
        const std::size_t count = std::min<std::size_t>(cell.indices.size(), 16);
        for (std::size_t k = 0; k < count; ++k) __builtin_prefetch(particles.data() + index[at + k]);
        // Both lines of a whole particle: chemistry reads its kind from the
        // first and its timers and marks from the second.
        if (wholes != nullptr) {
            for (std::size_t k = 0; k < count; ++k) {
                const char* w = reinterpret_cast<const char*>(wholes + index[at + k]);
                __builtin_prefetch(w);
                __builtin_prefetch(w + 64);
            }
        }
    };

    auto in_cell = [&](const GridCell& cell, unsigned lane) {
        const Offer offer(particles, grid, ctx, visit_of(lane));
        // The next cell's particles are read soon after this one's.
        const std::size_t next = static_cast<std::size_t>(&cell - cells.data()) + 1;
        if (next < cells.size()) prefetch_cell(cells[next]);
        const std::uint64_t n = cell.indices.size();
        offer_cell(offer, grid.run_offset(cell), n, n * (n - 1) / 2, kSweepRegimes, seed, ctx.direction);
    };
    auto across = [&](const GridCell& home, const GridCell& other, unsigned lane) {
        const Offer offer(particles, grid, ctx, visit_of(lane));
        const std::size_t n = home.indices.size();
        const std::size_t m = other.indices.size();
        offer_cell_pair(offer, grid.run_offset(home), n, grid.run_offset(other), m, static_cast<std::uint64_t>(n) * m,
                        kSweepRegimes, seed, ctx.direction);
    };
    walk_cell_pairs(grid, particles.size(), ctx.direction, workers, in_cell, across);
}

/// `sweep_pairs_on` with one visit for every lane: it must touch nothing
/// but the pair it is given.
template <class Pretest = EveryPair, class P, class Visit>
void sweep_pairs_of(std::span<P> particles, SpatialGrid& grid, const PairContext& ctx, const Workers& workers,
                    Visit&& visit, const Particle* wholes = nullptr) {
    sweep_pairs_on<Pretest>(particles, grid, ctx, workers, [&](unsigned) -> auto& { return visit; }, wholes);
}

template <class Pretest = EveryPair, class Visit>
void sweep_pairs(std::span<Particle> particles, SpatialGrid& grid, const PairContext& ctx, Visit&& visit) {
    sweep_pairs_of<Pretest>(particles, grid, ctx, Workers::serial(), visit);
}
template <class Pretest = EveryPair, class Visit>
void sweep_pairs(std::span<Body> bodies, SpatialGrid& grid, const PairContext& ctx, Visit&& visit) {
    sweep_pairs_of<Pretest>(bodies, grid, ctx, Workers::serial(), visit);
}

}  // namespace graincove
