// Density swaps: a heavier fluid-like particle trades places with a lighter
// one just ahead of it along its local gravity, so liquids and powders layer
// by density without waiting for the contact solver to push them through.
#include <algorithm>
#include <cmath>
#include <limits>

#include "physics/elements.h"
#include "simulation_loop/element_traits.h"
#include "simulation_loop/gravity.h"
#include "simulation_loop/stages.h"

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

struct FluidMasses {
    bool all_equal = true;  ///< each within 0.0001 of the previous fluid-like one
    float lightest = 0.0f;
};

FluidMasses fluid_masses(std::span<const Particle> particles) {
    FluidMasses f;
    bool have_previous = false;
    float previous = 0.0f;
    for (const Particle& p : particles) {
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

// Nearest fluid-like particle other than `a` whose centre lies within the
// two radii of `probe`, or -1.
std::int64_t find_below(std::span<const Particle> particles, const SpatialGrid& grid, std::size_t a, Vec2 probe,
                        const PairContext& ctx) {
    const Particle& pa = particles[a];
    const float reach = pa.radius + kMaxBaseRadius;
    const auto c0 = static_cast<std::int32_t>(std::floor((probe.x - reach) / kCellSize));
    const auto c1 = static_cast<std::int32_t>(std::floor((probe.x + reach) / kCellSize));
    const auto r0 = static_cast<std::int32_t>(std::floor((probe.y - reach) / kCellSize));
    const auto r1 = static_cast<std::int32_t>(std::floor((probe.y + reach) / kCellSize));
    std::int64_t best = -1;
    float best_d2 = std::numeric_limits<float>::infinity();
    for (std::int32_t r = r0; r <= r1; ++r) {
        for (std::int32_t c = c0; c <= c1; ++c) {
            const std::int32_t col = grid.wraps() ? wrap_index(c, grid.columns()) : c;
            const std::int32_t row = grid.wraps() ? wrap_index(r, grid.rows()) : r;
            for (std::uint32_t b : grid.cell(col, row)) {
                if (b == a || b >= particles.size()) continue;
                const Particle& pb = particles[b];
                if (!fluid_like(pb)) continue;
                Vec2 d = pb.position - probe;
                if (ctx.wrap) {
                    if (d.x > ctx.world.w * 0.5f) d.x -= ctx.world.w;
                    else if (d.x < -ctx.world.w * 0.5f) d.x += ctx.world.w;
                    if (d.y > ctx.world.h * 0.5f) d.y -= ctx.world.h;
                    else if (d.y < -ctx.world.h * 0.5f) d.y += ctx.world.h;
                }
                const float d2 = d.length_squared();
                const float limit = pa.radius + pb.radius;
                if (d2 <= limit * limit && d2 < best_d2) {
                    best_d2 = d2;
                    best = b;
                }
            }
        }
    }
    return best;
}

}  // namespace

void density_swap_pass(std::span<Particle> particles, SpatialGrid& grid, const StepParams& params) {
    grid.build(particles, params.pair.world, params.pair.wrap);
    const FluidMasses masses = fluid_masses(particles);
    if (masses.all_equal) return;
    // Nothing is lighter than the lightest by a margin: those need no probe.
    const float sinks_above = masses.lightest + kSoftMargin;
    const std::uint64_t generation = grid.generation();
    for (std::size_t a = 0; a < particles.size(); ++a) {
        Particle& pa = particles[a];
        if (!(pa.mass > sinks_above) || !fluid_like(pa)) continue;
        Vec2 down = gravity_for_mode(params.gravity_mode, pa.position, params.radial_centre) + pa.particle_gravity_accel;
        const float len2 = down.length_squared();
        if (!(len2 > kTinyAcceleration)) continue;
        down = down / std::sqrt(len2);
        const Vec2 probe = pa.position + down * (2.0f * pa.radius);
        const std::int64_t found = find_below(particles, grid, a, probe, params.pair);
        if (found < 0) continue;
        Particle& pb = particles[static_cast<std::size_t>(found)];
        const bool soft_b = soft_solid(pb);
        if (!(pb.mass + (soft_b ? kSoftMargin : kFluidMargin) < pa.mass)) continue;
        const std::uint64_t h =
            splitmix64_finalise(generation + ((pa.id * 31u) ^ pb.id) * 0x9E3779B97F4A7C15ull);
        const std::uint64_t chance = (soft_b || soft_solid(pa)) ? kSoftSwapChance : kSwapChance;
        if (h % 10000u >= chance) continue;
        std::swap(pa.position, pb.position);
        std::swap(pa.velocity, pb.velocity);
    }
}

}  // namespace graincove
