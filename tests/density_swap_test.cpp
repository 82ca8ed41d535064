#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <random>
#include <tuple>

#include "core/create.h"
#include "core/random.h"
#include "core/settings.h"
#include "core/workers.h"
#include "elements/element.h"
#include "elements/traits.h"
#include "physics/gravity.h"
#include "solver/density_swap.h"
#include "solver/grid.h"

namespace graincove {
namespace {

// What the density swap takes from a step.
struct SwapParams {
    PairContext pair;
    std::uint32_t gravity_mode = 0;
    Vec2 radial_centre;
};

class DensitySwap : public ::testing::Test {
protected:
    void SetUp() override {
        reset_process_state();
        reset_random();
        particles.clear();
        params = SwapParams{};
        params.gravity_mode = kGravityNegative;
        params.pair = {Rect{0.0f, 0.0f, 320.0f, 240.0f}, 1.0f, false};
        params.radial_centre = params.pair.world.centre();
    }
    Particle make(Element e, Vec2 at, float temperature = 22.0f) {
        Particle p = create_particle(e, at.x, at.y, temperature);
        p.velocity = {static_cast<float>(particles.size()) + 1.0f, 0.0f};  // tells them apart
        return p;
    }
    // Runs passes (each a new grid generation, so a new chance) until
    // particle `a` has left `from`; returns the number of passes, or 0.
    int passes_until_moved(std::size_t a, Vec2 from, int limit = 60) {
        for (int k = 1; k <= limit; ++k) {
            density_swap_pass(particles, grid, params.pair, params.gravity_mode, params.radial_centre);
            if (!(particles[a].position == from)) return k;
        }
        return 0;
    }

    std::vector<Particle> particles;
    SpatialGrid grid;
    SwapParams params;
};

TEST_F(DensitySwap, HeavierSinksThroughLighterAlongGravity) {
    struct Case {
        const char* name;
        std::uint32_t mode;
        Element upper;   // sits one diameter against gravity from `lower`
        Element lower;
        float lower_temperature;
        bool swaps;
    } cases[] = {
        {"sand through water", kGravityNegative, el::Sand, el::Water, 22, true},
        {"sand through water, gravity up", kGravityPositive, el::Sand, el::Water, 22, true},
        {"water over sand stays", kGravityNegative, el::Water, el::Sand, 22, false},
        {"same liquid", kGravityNegative, el::Water, el::Water, 22, false},
        {"brine over water: inside the margin", kGravityNegative, el::Brine, el::Water, 22, false},
        {"nothing falls under zero gravity", kGravityZero, el::Sand, el::Water, 22, false},
        {"vapour takes no part", kGravityNegative, el::Sand, el::Water, 150, false},
        {"solid iron takes no part", kGravityNegative, el::Iron, el::Water, 22, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        params.gravity_mode = c.mode;
        const float dir = c.mode == kGravityPositive ? -1.0f : 1.0f;
        const Vec2 upper_at{160.0f, 120.0f};
        const Vec2 lower_at{160.0f, 120.0f + dir * 8.0f};
        particles.push_back(make(c.upper, upper_at));
        particles.push_back(make(c.lower, lower_at, c.lower_temperature));
        particles.push_back(make(el::Oil, {40.0f, 40.0f}));  // a third mass, far away
        const Vec2 upper_velocity = particles[0].velocity;
        const Vec2 lower_velocity = particles[1].velocity;
        const int k = passes_until_moved(0, upper_at);
        if (!c.swaps) {
            EXPECT_EQ(k, 0);
            continue;
        }
        ASSERT_GT(k, 0);
        EXPECT_EQ(particles[0].position, lower_at);
        EXPECT_EQ(particles[1].position, upper_at);
        EXPECT_EQ(particles[0].velocity, lower_velocity);
        EXPECT_EQ(particles[1].velocity, upper_velocity);
    }
}

TEST_F(DensitySwap, ChanceComesFromTheHashOfBothIdentities) {
    particles.push_back(make(el::Sand, {160.0f, 120.0f}));
    particles.push_back(make(el::Water, {160.0f, 128.0f}));
    particles.push_back(make(el::Oil, {40.0f, 40.0f}));
    // Predict the first generation whose hash falls under 2200 of 10000.
    const std::uint64_t ida = particles[0].id;
    const std::uint64_t idb = particles[1].id;
    int predicted = 0;
    for (int k = 1; k <= 60 && predicted == 0; ++k) {
        const std::uint64_t generation = grid.generation() + static_cast<std::uint64_t>(k);
        const std::uint64_t h = splitmix64_mix(generation + ((ida * 31u) ^ idb) * kGolden64);
        if (h % 10000u < 2200u) predicted = k;
    }
    ASSERT_GT(predicted, 0);
    EXPECT_EQ(passes_until_moved(0, {160.0f, 120.0f}), predicted);
}

TEST_F(DensitySwap, SoftSolidsSwapRarely) {
    // Ice ("Water" below 0) is a soft solid: a grain of Sand sinks through
    // it with the smaller chance. Count swaps over many generations.
    int hard = 0;
    int soft = 0;
    for (int trial = 0; trial < 400; ++trial) {
        for (int kind = 0; kind < 2; ++kind) {
            particles.clear();
            particles.push_back(make(el::Sand, {160.0f, 120.0f}));
            particles.push_back(make(el::Water, {160.0f, 128.0f}, kind == 0 ? 22.0f : -20.0f));
            density_swap_pass(particles, grid, params.pair, params.gravity_mode, params.radial_centre);
            const bool moved = !(particles[0].position == Vec2{160.0f, 120.0f});
            (kind == 0 ? hard : soft) += moved ? 1 : 0;
        }
    }
    EXPECT_NEAR(hard / 400.0, 0.22, 0.07);
    EXPECT_NEAR(soft / 400.0, 0.04, 0.03);
}


// The pass in its plainest form: every particle is a candidate for every
// probe, read straight from the array, when the cell it was in at the start
// of the pass lies in the cells around the probe (a swapped particle is
// still looked for where it was sorted in) and, in a cell of more than 16,
// it is one of the 16 the probe's window of that cell covers (from a place
// drawn from the build and the prober, counted in array order). Nearest
// wins; the first of equals. The probers go by the cell they started in:
// those in bands of two rows of even number (row / 2), then those of odd
// number, each in reading order of cells and array order inside a cell.
// A probe whose rows reach beyond its band's rows and one on either side
// (or, with wrap, beyond the grid's rows) waits, and those that waited go
// last, in the same reading order; then those outside a walled grid, in
// array order.
void plain_density_swap(std::vector<Particle>& ps, std::uint64_t generation, const SwapParams& params) {
    const int columns = static_cast<int>(std::ceil(params.pair.world.w / 16.0f));
    const int rows = static_cast<int>(std::ceil(params.pair.world.h / 16.0f));
    const auto cell = [&](float v, int period) {
        int c = static_cast<int>(std::floor(v / 16.0f));
        if (params.pair.wrap) c = ((c % period) + period) % period;
        return c;
    };
    const auto window_holds = [&](float lo, float hi, int c, int period) {
        for (int k = static_cast<int>(std::floor(lo / 16.0f)); k <= static_cast<int>(std::floor(hi / 16.0f)); ++k) {
            if ((params.pair.wrap ? ((k % period) + period) % period : k) == c) return true;
        }
        return false;
    };
    std::vector<std::pair<int, int>> start_cell;
    for (const Particle& p : ps) start_cell.emplace_back(cell(p.position.x, columns), cell(p.position.y, rows));
    std::map<std::pair<int, int>, std::size_t> cell_count;
    std::vector<std::size_t> rank;  // place in its cell's run
    for (const auto& c : start_cell) rank.push_back(cell_count[c]++);
    const auto in_crowd_window = [&](std::size_t a, std::size_t b) {
        const std::size_t n = cell_count[start_cell[b]];
        if (n <= 16) return true;
        const std::size_t first = static_cast<std::size_t>(splitmix64_mix(generation ^ (a * kGolden64)) % n);
        return (rank[b] + n - first) % n < 16;
    };
    const auto fluid = [](const Particle& p) {
        return p.state != MatterState::Vapour && !(p.state == MatterState::Solid && traits(p.element).rigid);
    };
    const auto soft = [](const Particle& p) {
        return p.state == MatterState::Solid && !traits(p.element).rigid && !traits(p.element).granular;
    };
    const PairContext& ctx = params.pair;
    const auto inside = [&](std::size_t a) {
        return start_cell[a].first >= 0 && start_cell[a].first < columns && start_cell[a].second >= 0 &&
               start_cell[a].second < rows;
    };
    const auto reading_order = [&](std::size_t a, std::size_t b) {
        return std::tuple(start_cell[a].second, start_cell[a].first, a) <
               std::tuple(start_cell[b].second, start_cell[b].first, b);
    };
    // Probes and perhaps swaps; false when the probe must wait.
    const auto probe_from = [&](std::size_t a, bool may_wait) {
        Particle& pa = ps[a];
        if (!fluid(pa)) return true;
        Vec2 down = gravity_for_mode(params.gravity_mode, pa.position, params.radial_centre) + pa.particle_gravity_accel;
        const float len2 = down.length_squared();
        if (!(len2 > kTinyAcceleration)) return true;
        const Vec2 probe = pa.position + down / std::sqrt(len2) * (2.0f * pa.radius);
        const float reach = pa.radius + 4.0f;
        if (may_wait) {
            const int band_row = start_cell[a].second / 2 * 2;
            int lowest = band_row - 1;
            int highest = band_row + 2;
            if (params.pair.wrap) {
                lowest = std::max(lowest, 0);
                highest = std::min(highest, rows - 1);
            }
            if (static_cast<int>(std::floor((probe.y - reach) / 16.0f)) < lowest ||
                static_cast<int>(std::floor((probe.y + reach) / 16.0f)) > highest) {
                return false;
            }
        }
        std::size_t best = ps.size();
        float best_d2 = std::numeric_limits<float>::infinity();
        for (std::size_t b = 0; b < ps.size(); ++b) {
            if (b == a || !fluid(ps[b]) || !inside(b)) continue;
            if (!window_holds(probe.x - reach, probe.x + reach, start_cell[b].first, columns) ||
                !window_holds(probe.y - reach, probe.y + reach, start_cell[b].second, rows) ||
                !in_crowd_window(a, b)) {
                continue;
            }
            const float d2 = pair_displacement(probe, ps[b].position, ctx).length_squared();
            const float limit = pa.radius + ps[b].radius;
            if (d2 <= limit * limit && d2 < best_d2) {
                best_d2 = d2;
                best = b;
            }
        }
        if (best == ps.size()) return true;
        Particle& pb = ps[best];
        if (!(pb.mass + (soft(pb) ? 0.0001f : 0.015f) < pa.mass)) return true;
        const std::uint64_t h = splitmix64_mix(generation + ((pa.id * 31u) ^ pb.id) * kGolden64);
        if (h % 10000u >= ((soft(pa) || soft(pb)) ? 400u : 2200u)) return true;
        std::swap(pa.position, pb.position);
        std::swap(pa.velocity, pb.velocity);
        return true;
    };
    std::vector<std::size_t> waited;
    for (int parity = 0; parity < 2; ++parity) {
        std::vector<std::size_t> order;
        for (std::size_t a = 0; a < ps.size(); ++a) {
            if (inside(a) && start_cell[a].second / 2 % 2 == parity) order.push_back(a);
        }
        std::sort(order.begin(), order.end(), reading_order);
        for (const std::size_t a : order) {
            if (!probe_from(a, true)) waited.push_back(a);
        }
    }
    std::sort(waited.begin(), waited.end(), reading_order);
    for (const std::size_t a : waited) probe_from(a, false);
    for (std::size_t a = 0; a < ps.size(); ++a) {
        if (!inside(a)) probe_from(a, false);
    }
}

// The grid-based pass must pick the same partners as the plain one: random
// layered scenes under each gravity direction, with and without wrapping,
// spread out and crowded (cells of about 80, whose probes see windows of
// 16), compared bit for bit over several passes (each swap moves particles
// the later probes see).
TEST_F(DensitySwap, GridPassMatchesThePlainPass) {
    const Element kinds[] = {el::Sand, el::Water, el::Oil, el::Brine, el::Iron, el::Mud, el::Water};
    struct Case {
        std::uint32_t mode;
        bool wrap;
        float side;  // of the square the particles are strewn over
    } cases[] = {{kGravityNegative, false, 240.0f}, {kGravityPositive, true, 240.0f}, {kGravityRadial, false, 240.0f},
                 {kGravityRadial, true, 240.0f},    {kGravityNegative, false, 48.0f}, {kGravityPositive, true, 48.0f}};
    const Workers pool(4);
    for (const Case& c : cases) {
        for (std::uint32_t seed = 1; seed <= 4; ++seed) {
            SCOPED_TRACE(testing::Message() << "mode " << c.mode << " wrap " << c.wrap << " side " << c.side
                                            << " seed " << seed);
            SetUp();
            params.gravity_mode = c.mode;
            params.pair.wrap = c.wrap;
            std::mt19937 rng(seed);
            std::uniform_real_distribution<float> x(0.0f, c.side * 4.0f / 3.0f), y(0.0f, c.side), t(-30.0f, 140.0f);
            std::uniform_int_distribution<int> kind(0, 6);
            for (int i = 0; i < 700; ++i) {
                particles.push_back(make(kinds[kind(rng)], {x(rng), y(rng)}, t(rng)));
                if (i % 7 == 0) {
                    particles.back().particle_gravity_accel = {x(rng) - c.side * 2.0f / 3.0f, y(rng) - c.side / 2.0f};
                }
                // A few lie just outside a walled grid, above it and below it.
                if (!c.wrap && i % 20 == 0) particles.back().position.y = -1.0f - 0.05f * particles.back().position.y;
                if (!c.wrap && i % 20 == 10) particles.back().position.y = 241.0f + 0.05f * particles.back().position.y;
            }
            // The bands of a parity also run at once, on a pool of four.
            std::vector<Particle> plain = particles;
            std::vector<Particle> pooled = particles;
            SpatialGrid pool_grid;
            pool_grid.set_generation(grid.generation());  // the same draws
            DensitySwapScratch scratch;
            for (int pass = 0; pass < 3; ++pass) {
                density_swap_pass(particles, grid, params.pair, params.gravity_mode, params.radial_centre);
                density_swap_pass(pooled, pool_grid, params.pair, params.gravity_mode, params.radial_centre, scratch,
                                  pool);
                plain_density_swap(plain, grid.generation(), params);
            }
            int swapped = 0;
            for (std::size_t i = 0; i < particles.size(); ++i) {
                ASSERT_EQ(particles[i].position, plain[i].position) << "particle " << i;
                ASSERT_EQ(particles[i].velocity, plain[i].velocity) << "particle " << i;
                ASSERT_EQ(pooled[i].position, plain[i].position) << "particle " << i << " on the pool";
                ASSERT_EQ(pooled[i].velocity, plain[i].velocity) << "particle " << i << " on the pool";
                swapped += particles[i].velocity.x != static_cast<float>(i) + 1.0f ? 1 : 0;
            }
            EXPECT_GT(swapped, 10);  // the scenes do exercise swaps
        }
    }
}

// Tens of thousands of particles on one spot (a lattice clamped into a
// corner) must not make the pass quadratic; the heavier ones still sink
// through the lighter ones there.
TEST_F(DensitySwap, CrowdedSpotStillSwaps) {
    for (int i = 0; i < 40000; ++i) {
        particles.push_back(make(i % 2 == 0 ? el::Sand : el::Water, {317.0f, 237.0f}));
    }
    particles.push_back(make(el::Sand, {317.0f, 229.0f}));  // one grain above the pile
    density_swap_pass(particles, grid, params.pair, params.gravity_mode, params.radial_centre);
    int moved = 0;
    for (std::size_t i = 0; i < particles.size(); ++i) {
        moved += particles[i].velocity.x != static_cast<float>(i) + 1.0f ? 1 : 0;
    }
    EXPECT_GT(moved, 1000);
}

// Water alone: nothing can sink, so nothing moves; the pass still counts a
// grid build (later samplers draw from the build number), as it did when
// it built the grid before finding out.
TEST_F(DensitySwap, EqualMassesMoveNothingAndStillCountABuild) {
    for (int i = 0; i < 50; ++i) particles.push_back(make(el::Water, {100.0f + 3.0f * i, 100.0f}));
    const std::vector<Particle> before = particles;
    const std::uint64_t generation = grid.generation();
    density_swap_pass(particles, grid, params.pair, params.gravity_mode, params.radial_centre);
    EXPECT_EQ(grid.generation(), generation + 1);
    for (std::size_t i = 0; i < particles.size(); ++i) EXPECT_EQ(particles[i].position, before[i].position) << i;
}

}  // namespace
}  // namespace graincove
