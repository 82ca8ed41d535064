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
// `a` over `window` reads: in a crowded cell a window of kProbeWindow
// places of its run, from a start that varies with `a` and the build.
template <class Fn>
void for_each_probed_place(const SpatialGrid& grid, std::size_t a, const ProbeWindow& window, Fn&& fn) {
    for_each_window_cell(grid, window, [&](std::int32_t column, std::int32_t row) {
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
// two radii of `probe`, looked for over `window`: its place in the grid's
// runs, or kNoSlot. Reads only the grid's sweep records, which the pass
// keeps in step with its swaps.
std::uint32_t find_below(const SpatialGrid& grid, std::span<const SweepRecord> records, std::size_t a, float radius_a,
                        Vec2 probe, const ProbeWindow& window, const PairContext& ctx) {
    const std::uint32_t* const sorted = grid.sorted_indices().data();
    std::uint32_t best = SpatialGrid::kNoSlot;
    float best_d2 = std::numeric_limits<float>::infinity();
    for_each_probed_place(grid, a, window, [&](std::size_t place) {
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
    // Whether a trades places with the particle at place `at_b`.
    auto swaps = [&](std::size_t a, std::uint32_t at_b) {
        const Particle& pa = particles[a];
        const bool soft_b = soft_solid(records[at_b]);
        // Masses do not change in this pass: the build's copy is current.
        if (!(record_mass[at_b] + (soft_b ? kSoftMargin : kFluidMargin) < pa.mass)) return false;
        const Particle& pb = particles[sorted[at_b]];
        const std::uint64_t h = splitmix64_mix(generation + ((pa.id * 31u) ^ pb.id) * kGolden64);
        const std::uint64_t chance = (soft_b || soft_solid(pa)) ? kSoftSwapChance : kSwapChance;
        return h % 10000u < chance;
    };

    // a and the particle at place `at_b` trade places; both records stay in
    // the cells they were sorted into, and later probes see them at their
    // new places, as they would reading the particles.
    auto swap_with = [&](std::size_t a, std::uint32_t at_b) {
        Particle& pa = particles[a];
        Particle& pb = particles[sorted[at_b]];
        std::swap(pa.position, pb.position);
        std::swap(pa.velocity, pb.velocity);
        const std::uint32_t at_a = grid.record_of(a);
        if (at_a != SpatialGrid::kNoSlot) records[at_a].position = pa.position;
        records[at_b].position = pb.position;
    };

    // a probes over `window` from `at` and may trade places.
    auto probe_and_swap = [&](std::size_t a, Vec2 at, const ProbeWindow& window) {
        const std::uint32_t at_b = find_below(grid, records, a, particles[a].radius, at, window, ctx);
        if (at_b != SpatialGrid::kNoSlot && swaps(a, at_b)) swap_with(a, at_b);
    };

    // The sinkers go band by band, as the pair sweeps do (all even bands,
    // then all odd ones, or an order with that result: `walk_bands`), each
    // band in the order of its runs. A probe that
    // stays within its band's rows and one row on either side reads and
    // moves only particles sorted into those rows, which no other band of
    // its parity reaches, so the bands of a parity run at once. A probe
    // that would look further (a particle a swap has carried away from its
    // cell, or one across the wrap seam) waits for the end, where the
    // deferred go in the order of their places: the result is the same on
    // any pool. A particle's first probe comes from where it was sorted
    // in, within a cell of 16: a radius of up to 4 keeps it in those rows.
    static_assert(kBandRows >= 2, "a band and a row on either side must miss the next band of its parity");
    std::vector<std::vector<std::uint32_t>>& deferred = scratch.deferred;
    if (deferred.size() < workers.lanes()) deferred.resize(workers.lanes());
    for (std::vector<std::uint32_t>& d : deferred) d.clear();
    const std::vector<CellCoord>& occupied = grid.occupied();
    const std::span<const GridCell> cells = grid.occupied_cells();
    auto walk_band = [&](const GridBand& band, unsigned lane) {
        const std::int32_t first_row = occupied[band.first].row / kBandRows * kBandRows;
        std::int32_t lowest = first_row - 1;
        std::int32_t highest = first_row + kBandRows;
        if (grid.wraps()) {
            lowest = std::max(lowest, 0);
            highest = std::min(highest, grid.rows() - 1);
        }
        const std::size_t begin = grid.run_offset(cells[band.first]);
        const std::size_t end = grid.run_offset(cells[band.end - 1]) + cells[band.end - 1].indices.size();
        for (std::size_t place = begin; place < end; ++place) {
            const std::size_t a = sorted[place];
            if (!sinker(particles[a])) continue;
            Vec2 at;
            if (!probe_point(particles[a], at)) continue;
            const ProbeWindow window = probe_window(at, particles[a].radius);
            if (window.r0 < lowest || window.r1 > highest) {
                deferred[lane].push_back(static_cast<std::uint32_t>(place));
                continue;
            }
            probe_and_swap(a, at, window);
        }
    };
    walk_bands(grid, workers, walk_band);

    auto probe_from_here = [&](std::size_t a) {
        Vec2 at;
        if (probe_point(particles[a], at)) probe_and_swap(a, at, probe_window(at, particles[a].radius));
    };
    std::vector<std::uint32_t>& late = scratch.late;
    late.clear();
    for (const std::vector<std::uint32_t>& d : deferred) late.insert(late.end(), d.begin(), d.end());
    std::sort(late.begin(), late.end());
    for (const std::uint32_t place : late) probe_from_here(sorted[place]);
    // Last, in array order, the sinkers outside a walled grid.
    if (grid.sorted_indices().size() < n) {
        for (std::size_t a = 0; a < n; ++a) {
            if (grid.record_of(a) == SpatialGrid::kNoSlot && sinker(particles[a])) probe_from_here(a);
        }
    }
}

void density_swap_pass(std::span<Particle> particles, SpatialGrid& grid, const PairContext& ctx,
                       std::uint32_t gravity_mode, Vec2 radial_centre, const Workers& workers) {
    DensitySwapScratch scratch;
    density_swap_pass(particles, grid, ctx, gravity_mode, radial_centre, scratch, workers);
}

}  // namespace graincove
