// Per-call cost of the grid build and the solver passes on the mixed scene
// (40 % "Sand", 40 % "Water", 20 % "Iron" on a 13.2-unit hexagonal lattice),
// first let fall for a second so that the piles are packed.
//
//   build/bench/solver_bench --benchmark_filter=/100k$ --benchmark_repetitions=5
//                            --benchmark_report_aggregates_only=true
//
// Scenes: "10k" and "100k" in a square walled world the lattice fits in,
// "100k_720p" in the default 1280 x 624 simulation area (most of the lattice
// clamped onto the walls: crowded cells), "100k_64k" on the 64K canvas
// (hashed cells).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/create.h"
#include "core/random.h"
#include "core/settings.h"
#include "elements/element.h"
#include "physics/border.h"
#include "physics/gravity.h"
#include "simulation/simulation.h"
#include "solver/bonds.h"
#include "solver/contact.h"
#include "solver/grid.h"
#include "solver/interactions.h"
#include "solver/pair_sweep.h"

namespace graincove {
namespace {

constexpr float kDt = 1.0f / 60.0f;
constexpr float kBondFactor = 0.342f;

struct Scene {
    std::vector<Particle> particles;
    BondTable bonds;
    SpatialGrid grid;
    IdentityMap map;
    PairContext ctx;
};

void clamp_to_walls(Particle& p, const Rect& world) { apply_border(p, world, kBorderWall, true); }

/// The solver's share of one step at the quality the step uses for large
/// scenes with rigid solids: one substep, two interaction iterations, two
/// relax passes, one contact pass, the structure and bond passes.
void solver_step(Scene& s) {
    std::vector<Particle>& ps = s.particles;
    bool unbonded_rigid = false;
    bool any_bond = false;
    for (const Particle& p : ps) {
        unbonded_rigid |= grid_marker_b(p, s.bonds);
        any_bond |= s.bonds.has_bond(p);
    }
    if (unbonded_rigid) bonding_pass(ps, s.bonds, s.grid, s.ctx);
    if (any_bond) {
        build_identity_map(ps, s.map);
        validate_bonds(ps, s.bonds, s.map);
    }
    interaction_pass(ps, s.grid, s.ctx, kDt, 2, interaction_options(settings()));
    relax_pass(ps, s.grid, s.ctx, 0.5f);
    relax_pass(ps, s.grid, s.ctx, 0.5f);
    s.grid.build(ps, s.ctx.world, s.ctx.wrap);
    contact_pass(ps, s.bonds, s.grid, s.ctx);
    structure_pass(ps, s.grid, s.ctx, kBondFactor);
    bond_pass(ps, s.bonds, s.map, s.ctx, kBondFactor);
}

/// Gravity, motion and walls, then the solver: a rough stand-in for the
/// step, enough to pack the scene.
void fall(Scene& s, int frames) {
    const std::uint32_t gravity_mode = settings().gravity_mode;
    for (int f = 0; f < frames; ++f) {
        for (Particle& p : s.particles) {
            move_particle(p, gravity_mode, s.ctx.world.centre(), kDt);
            clamp_to_walls(p, s.ctx.world);
        }
        solver_step(s);
    }
}

std::unique_ptr<Scene> mixed_scene(std::size_t count, Rect world) {
    reset_process_state();
    reset_random();
    auto s = std::make_unique<Scene>();
    s->ctx = PairContext{world, 1.0f, false};
    const std::size_t columns = std::max<std::size_t>(1, static_cast<std::size_t>(std::sqrt(static_cast<double>(count))));
    const Element kinds[5] = {el::Sand, el::Sand, el::Water, el::Water, el::Iron};
    s->particles.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t row = i / columns;
        const std::size_t column = i % columns;
        const float x = static_cast<float>(column) * 13.2f + 16.0f + (row % 2 ? 6.6f : 0.0f);
        const float y = static_cast<float>(row) * 13.2f + 16.0f;
        Particle p = create_particle(kinds[i % 5], x, y, 22.0f);
        p.velocity = {0.0f, 0.0f};
        clamp_to_walls(p, world);
        s->particles.push_back(p);
    }
    s->grid = SpatialGrid(count);
    fall(*s, 60);
    return s;
}

Scene& scene(const std::string& name) {
    static std::map<std::string, std::unique_ptr<Scene>> scenes;
    auto it = scenes.find(name);
    if (it != scenes.end()) return *it->second;
    std::unique_ptr<Scene> s;
    if (name == "10k") s = mixed_scene(10'000, Rect{0, 0, 1440, 1440});
    if (name == "100k") s = mixed_scene(100'000, Rect{0, 0, 4480, 4480});
    if (name == "100k_720p") s = mixed_scene(100'000, Rect{0, 0, 1280, 624});
    if (name == "100k_64k") s = mixed_scene(100'000, Rect{0, 0, 61440, 34464});
    return *scenes.emplace(name, std::move(s)).first->second;
}

template <class Pass>
void run(benchmark::State& state, const std::string& name, Pass pass) {
    Scene& s = scene(name);
    for (auto _ : state) {
        pass(s);
        benchmark::ClobberMemory();
    }
    state.counters["particles"] = static_cast<double>(s.particles.size());
    // Candidate pairs the shared sweep offers for the current grid.
    s.grid.build(s.particles, s.ctx.world, s.ctx.wrap);
    double pairs = 0;
    sweep_pairs(s.particles, s.grid, s.ctx, [&](std::uint32_t, std::uint32_t) { pairs += 1; });
    state.counters["pairs"] = pairs;
    double near = 0;
    sweep_pairs<ContactReach>(s.particles, s.grid, s.ctx, [&](std::uint32_t, std::uint32_t) { near += 1; });
    state.counters["in_reach"] = near;
}

void register_all() {
    for (const char* name : {"10k", "100k", "100k_720p", "100k_64k"}) {
        const std::string n = name;
        auto add = [&](const char* pass, auto fn) {
            benchmark::RegisterBenchmark((std::string(pass) + "/" + n).c_str(),
                                         [n, fn](benchmark::State& st) { run(st, n, fn); })
                ->Unit(benchmark::kMillisecond)
                // The machine is shared: the fastest repetition is the figure.
                ->ComputeStatistics("min", [](const std::vector<double>& v) {
                    return *std::min_element(v.begin(), v.end());
                });
        };
        add("grid_build", [](Scene& s) { s.grid.build(s.particles, s.ctx.world, s.ctx.wrap); });
        add("contact_pass+build", [](Scene& s) {
            s.grid.build(s.particles, s.ctx.world, s.ctx.wrap);
            contact_pass(s.particles, s.bonds, s.grid, s.ctx);
        });
        add("sweep_only", [](Scene& s) {
            // The walk alone, with a distance test per pair.
            float near = 0;
            sweep_pairs(s.particles, s.grid, s.ctx, [&](std::uint32_t i, std::uint32_t j) {
                const Vec2 d = s.particles[j].position - s.particles[i].position;
                near += d.length_squared() < 164.0f ? 1.0f : 0.0f;
            });
            benchmark::DoNotOptimize(near);
        });
        add("relax_pass", [](Scene& s) { relax_pass(s.particles, s.grid, s.ctx, 0.5f); });
        add("interaction_pass_1it", [](Scene& s) { interaction_pass(s.particles, s.grid, s.ctx, kDt, 1, interaction_options(settings())); });
        add("structure_pass", [](Scene& s) { structure_pass(s.particles, s.grid, s.ctx, kBondFactor); });
        add("bonding_pass", [](Scene& s) { bonding_pass(s.particles, s.bonds, s.grid, s.ctx); });
        add("identity_map+validate", [](Scene& s) {
            build_identity_map(s.particles, s.map);
            validate_bonds(s.particles, s.bonds, s.map);
        });
        add("bond_pass", [](Scene& s) {
            build_identity_map(s.particles, s.map);
            bond_pass(s.particles, s.bonds, s.map, s.ctx, kBondFactor);
        });
        add("solver_step", [](Scene& s) { solver_step(s); });
    }
}

}  // namespace
}  // namespace graincove

int main(int argc, char** argv) {
    graincove::register_all();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
