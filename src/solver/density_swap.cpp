// Density swaps: a heavier fluid-like particle trades places with a lighter
// one just ahead of it along its local gravity, so liquids and powders layer
// by density without waiting for the contact solver to push them through.
#include <algorithm>
#include <vector>
#include <cmath>
#include <limits>

#include "solver/density_swap.h"

#include "core/hash.h"
#include "elements/element.h"
#include "elements/traits.h"
#include "physics/gravity.h"

namespace graincove {

namespace {

constexpr float kMaxBaseRadius = 4.0f;       // largest radius a particle is created with
constexpr float kSoftMargin = 0.0001f;       // mass margin when B is a soft solid
constexpr float kFluidMargin = 0.015f;
constexpr std::uint64_t kSwapChance = 2200;  // out of 10000
constexpr std::uint64_t kSoftSwapChance = 400;

// Neither Vapour nor a Solid particle of the rigid set.
bool fluid_like(const Particle& p) {
    return p.state != MatterState::Vapour && !(p.state == MatterState::Solid && traits(p.element).rigid);
}

// Solid, but neither rigid nor granular (ices of watery elements, sugars...).
bool soft_solid(const Particle& p) {
    if (p.state != MatterState::Solid) return false;
    const ElementTraits& t = traits(p.element);
    return !t.rigid && !t.granular;
}

bool soft_solid(const SweepRecord& r) {
    if (r.state != MatterState::Solid) return false;
    const ElementTraits& t = traits(r.element);
    return !t.rigid && !t.granular;
}

struct FluidMasses {
    bool all_equal = true;  ///< each within 0.0001 of the previous fluid-like one
    float lightest = 0.0f;
};

FluidMasses fluid_masses(std::span<const Particle> particles) {
    FluidMasses f;
    bool have_previous = false;
    float previous = 0.0f;
    for (std::size_t i = 0; i < particles.size(); ++i) {
        prefetch_ahead(particles, i);
        const Particle& p = particles[i];
        if (!fluid_like(p)) continue;
        if (have_previous) {
            if (!(std::fabs(p.mass - previous) <= 0.0001f)) f.all_equal = false;
            f.lightest = std::min(f.lightest, p.mass);
        } else {
            f.lightest = p.mass;
        }
        previous = p.mass;
        have_previous = true;
    }
    return f;
}

std::int32_t wrap_index(std::int32_t i, std::int32_t n) {
    if (n <= 0) return i;
    i %= n;
    return i < 0 ? i + n : i;
}

// A cell holds a handful of particles at contact spacing; more than this
// means particles piled onto one spot (clamped to a wall, poured into a
// corner), where every particle of the cell is about as near as any other.
// A probe then looks at a window of this many of them, starting at a place
// that varies with the probing particle and the build, so the work per
// probe stays bounded.
constexpr std::size_t kProbeWindow = 16;

// Fluid-like on the sweep record: neither Vapour nor a rigid Solid.
bool fluid_like(const SweepRecord& r) {
    return r.state != MatterState::Vapour && !(r.flags & kSweepRigidSolid);
}

// The cells a probe looks in: those the square of half-side `reach`
// around it touches (before any wrap).
struct ProbeWindow {
    std::int32_t c0, c1, r0, r1;
};

ProbeWindow probe_window(Vec2 probe, float radius_a) {
    const float reach = radius_a + kMaxBaseRadius;
    return {static_cast<std::int32_t>(std::floor((probe.x - reach) / kCellSize)),
            static_cast<std::int32_t>(std::floor((probe.x + reach) / kCellSize)),
            static_cast<std::int32_t>(std::floor((probe.y - reach) / kCellSize)),
            static_cast<std::int32_t>(std::floor((probe.y + reach) / kCellSize))};
}

// Calls `fn(column, row)` for each cell of the window, wrapped when the grid wraps.
template <class Fn>
void for_each_window_cell(const SpatialGrid& grid, const ProbeWindow& w, Fn&& fn) {
    for (std::int32_t r = w.r0; r <= w.r1; ++r) {
        for (std::int32_t c = w.c0; c <= w.c1; ++c) {
            if (grid.wraps()) {
                fn(wrap_index(c, grid.columns()), wrap_index(r, grid.rows()));
            } else {
                fn(c, r);
            }
        }
    }
}

// Calls `fn(place)` for each place of the grid's runs that a probe from
// `a` at `probe` reads: in a crowded cell a window of kProbeWindow places
// of its run, from a start that varies with `a` and the build.
template <class Fn>
void for_each_probed_place(const SpatialGrid& grid, std::size_t a, float radius_a, Vec2 probe, Fn&& fn) {
    for_each_window_cell(grid, probe_window(probe, radius_a), [&](std::int32_t column, std::int32_t row) {
        const GridCell* cell = grid.find_cell(column, row);
        if (cell == nullptr) return;
        const std::size_t n = cell->indices.size();
        std::size_t first = 0;
        std::size_t count = n;
        if (n > kProbeWindow) {
            first = static_cast<std::size_t>(splitmix64_mix(grid.generation() ^ (a * kGolden64)) % n);
            count = kProbeWindow;
        }
        const std::size_t at = grid.run_offset(*cell);
        for (std::size_t k = 0; k < count; ++k) {
            std::size_t place = first + k;
            if (place >= n) place -= n;
            fn(at + place);
        }
    });
}

// Nearest fluid-like particle other than `a` whose centre lies within the
// two radii of `probe`: its place in the grid's runs, or kNoSlot. Reads only
// the grid's sweep records, which the pass keeps in step with its swaps.
std::uint32_t find_below(const SpatialGrid& grid, std::span<const SweepRecord> records, std::size_t a, float radius_a,
                        Vec2 probe, const PairContext& ctx) {
    const std::uint32_t* const sorted = grid.sorted_indices().data();
    std::uint32_t best = SpatialGrid::kNoSlot;
    float best_d2 = std::numeric_limits<float>::infinity();
    for_each_probed_place(grid, a, radius_a, probe, [&](std::size_t place) {
        const SweepRecord& rb = records[place];
        if (sorted[place] == a || !fluid_like(rb)) return;
        const float d2 = pair_displacement(probe, rb.position, ctx).length_squared();
        const float limit = radius_a + rb.radius;
        if (d2 <= limit * limit && d2 < best_d2) {
            best_d2 = d2;
            best = static_cast<std::uint32_t>(place);
        }
    });
    return best;
}

// The places in the runs whose records a swap has moved. A probe reads
// only records, and only their positions change: one that reads no marked
// place finds what it found before the swaps.
class MovedRecords {
public:
    /// Clears the bits kept in `bits` for `places` places.
    MovedRecords(std::vector<std::uint64_t>& bits, std::size_t places) : bits_(bits) {
        bits_.assign((places + 63) / 64, 0);
    }
    bool any() const { return any_; }
    void mark(std::size_t at) {
        bits_[at >> 6] |= std::uint64_t{1} << (at & 63);
        any_ = true;
    }
    bool marked(std::size_t at) const { return (bits_[at >> 6] >> (at & 63)) & 1; }

private:
    std::vector<std::uint64_t>& bits_;
    bool any_ = false;
};

// Decisions of the first walk, per particle.
constexpr std::uint32_t kNotSinker = 0xFFFFFFFFu;  // not probed
constexpr std::uint32_t kNoSwap = 0xFFFFFFFEu;     // probed, stays
constexpr std::uint32_t kStale = 0xFFFFFFFDu;      // moved by an earlier swap: probe again

}  // namespace

void density_swap_pass(std::span<Particle> particles, SpatialGrid& grid, const PairContext& ctx,
                       std::uint32_t gravity_mode, Vec2 radial_centre, DensitySwapScratch& scratch,
                       const Workers& workers) {
    // With every fluid-like mass alike nothing sinks and the neighbours are
    // not needed; the build is still counted, as its number seeds every
    // later sampler.
    const FluidMasses masses = fluid_masses(particles);
    if (masses.all_equal) {
        grid.skip_build();
        return;
    }
    grid.build(particles, ctx.world, ctx.wrap, nullptr, workers);
    // Nothing is lighter than the lightest by a margin: those need no probe.
    const float sinks_above = masses.lightest + kSoftMargin;
    const std::uint64_t generation = grid.generation();
    const std::span<SweepRecord> records = grid.sweep_records();
    const std::span<const float> record_mass = grid.record_masses();
    const std::uint32_t* const sorted = grid.sorted_indices().data();
    const std::size_t n = particles.size();

    auto sinker = [&](const Particle& pa) { return pa.mass > sinks_above && fluid_like(pa); };
    // Where `a` probes, or no place when its gravity is too weak to say.
    auto probe_point = [&](const Particle& pa, Vec2& at) {
        Vec2 down = gravity_for_mode(gravity_mode, pa.position, radial_centre) + pa.particle_gravity_accel;
        const float len2 = down.length_squared();
        if (!(len2 > kTinyAcceleration)) return false;
        at = pa.position + down / std::sqrt(len2) * (2.0f * pa.radius);
        return true;
    };
    // Place in the runs of the fluid-like particle ahead of `a`, or kNoSlot.
    auto probe = [&](std::size_t a) -> std::uint32_t {
        Vec2 at;
        if (!probe_point(particles[a], at)) return SpatialGrid::kNoSlot;
        return find_below(grid, records, a, particles[a].radius, at, ctx);
    };
    // Whether a trades places with the particle at place `at_b`: its place,
    // or kNoSwap.
    auto decide = [&](std::size_t a, std::uint32_t at_b) -> std::uint32_t {
        if (at_b == SpatialGrid::kNoSlot) return kNoSwap;
        const Particle& pa = particles[a];
        const bool soft_b = soft_solid(records[at_b]);
        // Masses do not change in this pass: the build's copy is current.
        if (!(record_mass[at_b] + (soft_b ? kSoftMargin : kFluidMargin) < pa.mass)) return kNoSwap;
        const Particle& pb = particles[sorted[at_b]];
        const std::uint64_t h = splitmix64_mix(generation + ((pa.id * 31u) ^ pb.id) * kGolden64);
        const std::uint64_t chance = (soft_b || soft_solid(pa)) ? kSoftSwapChance : kSwapChance;
        return h % 10000u < chance ? at_b : kNoSwap;
    };

    // a and the particle at place `at_b` trade places; both records stay in
    // the cells they were sorted into, and later probes see them at their
    // new places, as they would reading the particles. Returns a's place
    // (kNoSlot when it lies outside the grid).
    auto swap_with = [&](std::size_t a, std::uint32_t at_b) {
        Particle& pa = particles[a];
        Particle& pb = particles[sorted[at_b]];
        std::swap(pa.position, pb.position);
        std::swap(pa.velocity, pb.velocity);
        const std::uint32_t at_a = grid.record_of(a);
        if (at_a != SpatialGrid::kNoSlot) records[at_a].position = pa.position;
        records[at_b].position = pb.position;
        return at_a;
    };

    // One walk in array order probes, decides and swaps in turn. The walks
    // below come to the same, split so that the probes run at once; but the
    // swaps still walk the whole array alone after them, and on two lanes
    // the split measured slower than the one walk at every size (10,000 to
    // 1,000,000 particles), so it waits for more lanes to share the probes.
    constexpr unsigned kSplitFromLanes = 4;
    if (workers.lanes() < kSplitFromLanes) {
        for (std::size_t a = 0; a < n; ++a) {
            prefetch_ahead(particles, a);
            if (!sinker(particles[a])) continue;
            const std::uint32_t at_b = decide(a, probe(a));
            if (at_b != kNoSwap) swap_with(a, at_b);
        }
        return;
    }

    // 1. On the workers, every sinker probes the records as the build left
    // them and decides. The partner a probe finds is a random particle of a
    // crowded run, a cache miss: the next probe runs while it is fetched.
    if (scratch.decisions.size() < n) scratch.decisions.resize(n);
    std::uint32_t* const decisions = scratch.decisions.data();
    constexpr std::size_t kSmallestPiece = 256;
    const std::size_t pieces = std::min<std::size_t>(workers.lanes() * 4, n / kSmallestPiece + 1);
    workers.run_ranges(n, pieces, [&](std::size_t begin, std::size_t end, std::size_t, unsigned) {
        std::size_t pending = end;
        std::uint32_t pending_at = SpatialGrid::kNoSlot;
        for (std::size_t a = begin; a < end; ++a) {
            prefetch_ahead(particles, a);
            if (!sinker(particles[a])) {
                decisions[a] = kNotSinker;
                continue;
            }
            const std::uint32_t at = probe(a);
            if (at != SpatialGrid::kNoSlot) __builtin_prefetch(&particles[sorted[at]]);
            if (pending != end) decisions[pending] = decide(pending, pending_at);
            pending = a;
            pending_at = at;
        }
        if (pending != end) decisions[pending] = decide(pending, pending_at);
    });

    // 2. In array order, the swaps. A swap moves two records; a later
    // sinker none of whose probed places holds either, and which did not
    // move itself, decides as it did, and the others probe again: every
    // probe sees the swaps before it, as one walk making each in turn would.
    MovedRecords moved(scratch.moved_records, records.size());
    auto reads_moved = [&](std::size_t a) {
        Vec2 at;
        if (!probe_point(particles[a], at)) return false;
        bool found = false;
        for_each_probed_place(grid, a, particles[a].radius, at,
                              [&](std::size_t place) { found = found || moved.marked(place); });
        return found;
    };
    for (std::size_t a = 0; a < n; ++a) {
        prefetch_ahead(particles, a);
        std::uint32_t at_b = decisions[a];
        if (at_b == kNotSinker) continue;
        if (at_b == kStale || (moved.any() && reads_moved(a))) at_b = decide(a, probe(a));
        if (at_b == kNoSwap) continue;
        const std::uint32_t at_a = swap_with(a, at_b);
        if (at_a != SpatialGrid::kNoSlot) moved.mark(at_a);
        moved.mark(at_b);
        const std::uint32_t b = sorted[at_b];
        if (b > a && decisions[b] != kNotSinker) decisions[b] = kStale;
    }
}

void density_swap_pass(std::span<Particle> particles, SpatialGrid& grid, const PairContext& ctx,
                       std::uint32_t gravity_mode, Vec2 radial_centre, const Workers& workers) {
    DensitySwapScratch scratch;
    density_swap_pass(particles, grid, ctx, gravity_mode, radial_centre, scratch, workers);
}

}  // namespace graincove
