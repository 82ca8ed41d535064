// Density swaps: a heavier fluid-like particle trades places with a lighter
// one just ahead of it along its local gravity, so liquids and powders layer
// by density without waiting for the contact solver to push them through.
#include <algorithm>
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

// Nearest fluid-like particle other than `a` whose centre lies within the
// two radii of `probe`: its place in the grid's runs, or kNoSlot. Reads only
// the grid's sweep records, which the pass keeps in step with its swaps.
std::uint32_t find_below(const SpatialGrid& grid, std::span<const SweepRecord> records, std::size_t a, float radius_a,
                        Vec2 probe, const PairContext& ctx) {
    const float reach = radius_a + kMaxBaseRadius;
    const auto c0 = static_cast<std::int32_t>(std::floor((probe.x - reach) / kCellSize));
    const auto c1 = static_cast<std::int32_t>(std::floor((probe.x + reach) / kCellSize));
    const auto r0 = static_cast<std::int32_t>(std::floor((probe.y - reach) / kCellSize));
    const auto r1 = static_cast<std::int32_t>(std::floor((probe.y + reach) / kCellSize));
    const std::uint32_t* const sorted = grid.sorted_indices().data();
    std::uint32_t best = SpatialGrid::kNoSlot;
    float best_d2 = std::numeric_limits<float>::infinity();
    for (std::int32_t r = r0; r <= r1; ++r) {
        for (std::int32_t c = c0; c <= c1; ++c) {
            const std::int32_t col = grid.wraps() ? wrap_index(c, grid.columns()) : c;
            const std::int32_t row = grid.wraps() ? wrap_index(r, grid.rows()) : r;
            const GridCell* cell = grid.find_cell(col, row);
            if (cell == nullptr) continue;
            const std::size_t at = grid.run_offset(*cell);
            const std::size_t n = cell->indices.size();
            std::size_t first = 0;
            std::size_t count = n;
            if (n > kProbeWindow) {
                first = static_cast<std::size_t>(splitmix64_mix(grid.generation() ^ (a * kGolden64)) % n);
                count = kProbeWindow;
            }
            for (std::size_t k = 0; k < count; ++k) {
                std::size_t place = first + k;
                if (place >= n) place -= n;
                const SweepRecord& rb = records[at + place];
                const std::uint32_t b = sorted[at + place];
                if (b == a || !fluid_like(rb)) continue;
                const float d2 = pair_displacement(probe, rb.position, ctx).length_squared();
                const float limit = radius_a + rb.radius;
                if (d2 <= limit * limit && d2 < best_d2) {
                    best_d2 = d2;
                    best = static_cast<std::uint32_t>(at + place);
                }
            }
        }
    }
    return best;
}

}  // namespace

void density_swap_pass(std::span<Particle> particles, SpatialGrid& grid, const PairContext& ctx,
                       std::uint32_t gravity_mode, Vec2 radial_centre, const Workers& workers) {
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
    const std::size_t n = particles.size();

    auto next_sinker = [&](std::size_t a) {
        for (; a < n; ++a) {
            prefetch_ahead(particles, a);
            const Particle& pa = particles[a];
            if (pa.mass > sinks_above && fluid_like(pa)) break;
        }
        return a;
    };
    // Place in the runs of the fluid-like particle ahead of `a`, or kNoSlot.
    auto probe = [&](std::size_t a) -> std::uint32_t {
        const Particle& pa = particles[a];
        Vec2 down = gravity_for_mode(gravity_mode, pa.position, radial_centre) + pa.particle_gravity_accel;
        const float len2 = down.length_squared();
        if (!(len2 > kTinyAcceleration)) return SpatialGrid::kNoSlot;
        down = down / std::sqrt(len2);
        const Vec2 at = pa.position + down * (2.0f * pa.radius);
        return find_below(grid, records, a, pa.radius, at, ctx);
    };
    const std::uint32_t* const sorted = grid.sorted_indices().data();
    // True when a and the particle at place `at_b` traded places.
    auto try_swap = [&](std::size_t a, std::uint32_t at_b) {
        Particle& pa = particles[a];
        const SweepRecord& rb = records[at_b];
        const bool soft_b = soft_solid(rb);
        // Masses do not change in this pass: the build's copy is current.
        if (!(record_mass[at_b] + (soft_b ? kSoftMargin : kFluidMargin) < pa.mass)) return false;
        Particle& pb = particles[sorted[at_b]];
        const std::uint64_t h =
            splitmix64_mix(generation + ((pa.id * 31u) ^ pb.id) * kGolden64);
        const std::uint64_t chance = (soft_b || soft_solid(pa)) ? kSoftSwapChance : kSwapChance;
        if (h % 10000u >= chance) return false;
        std::swap(pa.position, pb.position);
        std::swap(pa.velocity, pb.velocity);
        // Both stay in the cells they were sorted into; later probes see
        // them at their new places, as they would reading the particles.
        const std::uint32_t at_a = grid.record_of(a);
        if (at_a != SpatialGrid::kNoSlot) records[at_a].position = pa.position;
        records[at_b].position = pb.position;
        return true;
    };

    // The partner a probe finds is a random particle of a crowded run, a
    // cache miss: the next probe runs while it is fetched. A probe reads
    // only records, which change only by a swap; after a swap the next
    // probe is made again, so every probe sees what the plain loop sees.
    std::size_t a = next_sinker(0);
    std::uint32_t found = a < n ? probe(a) : SpatialGrid::kNoSlot;
    while (a < n) {
        if (found != SpatialGrid::kNoSlot) __builtin_prefetch(&particles[sorted[found]]);
        const std::size_t next = next_sinker(a + 1);
        std::uint32_t next_found = next < n ? probe(next) : SpatialGrid::kNoSlot;
        if (found != SpatialGrid::kNoSlot && try_swap(a, found) && next < n) next_found = probe(next);
        a = next;
        found = next_found;
    }
}

}  // namespace graincove
