// What the pair chemistry costs inside the interaction pass. Builds a packed
// scene, lets it settle through real steps, then times interaction passes
// and, for comparison, the chemistry calls alone over the same near pairs.
//
//   graincove_chemistry_pair_cost [particles] [settle steps]
//
// Scenes: "mixed" (Sand, Sand, Water, Water, Iron by index) and "water/salt"
// (alternating). The share of the interaction pass spent in chemistry is
// best read with a sampling profiler on this tool, e.g.
//   perf record -g build/tools/graincove_chemistry_pair_cost
//   perf report --children   (react_pair and reaction_gate against interaction_pass)
// The "chemistry alone" figures below are a cross-check without a profiler.
// Times are thread CPU time, best of several blocks, as the machine is shared.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "chemistry/chemistry.h"
#include "core/create.h"
#include "core/settings.h"
#include "elements/element.h"
#include "physics/gravity.h"
#include "simulation/simulation.h"
#include "simulation/step.h"
#include "solver/contact.h"
#include "solver/interactions.h"

using namespace graincove;

namespace {

double cpu_ms() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec * 1e-6;
}

/// Hexagonal rows at spacing 8 in a world just wide enough, walls around.
template <typename Pick>
Simulation packed_scene(int count, Pick pick) {
    Simulation sim;
    const int columns = std::max(1, static_cast<int>(std::sqrt(static_cast<double>(count))));
    const int rows = (count + columns - 1) / columns;
    const float spacing = 8.0f;
    sim.world = {0, 0, 16 + columns * spacing + 16, 16 + rows * spacing * 0.8660254f + 16};
    for (int i = 0; i < count; ++i) {
        const int row = i / columns, column = i % columns;
        Particle p = create_particle(pick(i), 12 + column * spacing + (row % 2 ? spacing * 0.5f : 0.0f),
                                     12 + row * spacing * 0.8660254f, 22.0f);
        p.velocity = {0, 0};
        apply_border_from_settings(p, sim.world);
        sim.add(p);
    }
    return sim;
}

struct NearPair {
    std::uint32_t a, b;
    float d, s;
    Vec2 n;
};

/// Pairs within 1.6 x the radius sum: the ones the interaction pass hands on.
std::vector<NearPair> near_pairs(Simulation& sim) {
    std::vector<NearPair> out;
    sim.grid.build(sim.particles, sim.world, false);
    const std::vector<Particle>& ps = sim.particles;
    for (std::uint32_t i = 0; i < ps.size(); ++i) {
        const CellCoord c = sim.grid.cell_of(ps[i].position);
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                for (std::uint32_t j : sim.grid.cell(c.column + dx, c.row + dy)) {
                    if (j <= i) continue;
                    const Vec2 d = ps[j].position - ps[i].position;
                    const float s = ps[i].radius + ps[j].radius;
                    const float len = d.length();
                    if (len <= 1.6f * s) out.push_back({i, j, len, s, d / std::max(len, 1e-3f)});
                }
            }
        }
    }
    return out;
}

template <typename Pick>
void measure(const char* name, int count, int settle, Pick pick) {
    reset_process_state();
    Simulation sim = packed_scene(count, pick);
    const QualityTriple quality{1, 2, 1};
    for (int k = 0; k < settle; ++k) step(sim, 1.0f / 60.0f, quality);

    const PairContext ctx{sim.world, 1.0f, false};
    const float substep_dt = 1.0f / 60.0f;
    double pass_ms = 1e30;
    for (int block = 0; block < 5; ++block) {
        Simulation copy = sim;
        const double t = cpu_ms();
        interaction_pass(copy.particles, copy.grid, ctx, substep_dt, 2, interaction_options(settings()));
        pass_ms = std::min(pass_ms, (cpu_ms() - t) / 2.0);
    }

    // The chemistry calls alone over the same near pairs, in the order the
    // interaction pass would make them (gate, then the pair pass when open).
    const std::vector<NearPair> pairs = near_pairs(sim);
    double chem_ms = 1e30;
    std::size_t open = 0, reacted = 0;
    for (int block = 0; block < 5; ++block) {
        std::vector<Particle> ps = sim.particles;
        open = reacted = 0;
        const double t = cpu_ms();
        for (const NearPair& p : pairs) {
            Particle& a = ps[p.a];
            Particle& b = ps[p.b];
            if (a.expired || b.expired) continue;
            if (reaction_gate(a, b)) {
                ++open;
                reacted += react_pair(a, b, p.d, p.s, p.n);
            }
        }
        chem_ms = std::min(chem_ms, cpu_ms() - t);
    }
    std::printf("%s: %zu particles after %d steps, %zu near pairs (gate open %zu, reacted %zu)\n", name, sim.count(),
                settle, pairs.size(), open, reacted);
    std::printf("  interaction pass: %.3f ms per iteration; chemistry alone over its pairs: %.3f ms (%.1f ns per pair)\n",
                pass_ms, chem_ms, chem_ms * 1e6 / std::max<std::size_t>(pairs.size(), 1));
}

}  // namespace

int main(int argc, char** argv) {
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100000;
    const int settle = argc > 2 ? std::max(0, std::atoi(argv[2])) : 30;
    measure("mixed", count, settle, [](int i) {
        const int k = i % 5;
        return k < 2 ? el::Sand : (k < 4 ? el::Water : el::Iron);
    });
    measure("water/salt, first contact", count, 0, [](int i) { return i % 2 ? el::Salt : el::Water; });
    measure("water/salt, settled", count, settle, [](int i) { return i % 2 ? el::Salt : el::Water; });
    return 0;
}
