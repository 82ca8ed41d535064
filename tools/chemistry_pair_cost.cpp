// Cost of the pair chemistry over the near pairs of a packed scene: what
// the interaction pass pays per iteration for reaction_gate and react_pair.
//
// Build (after building the library into build/):
//   g++ -std=c++20 -O2 -Isrc tools/chemistry_pair_cost.cpp build/libgraincove_sim.a -o build/chemistry_pair_cost
// Run: build/chemistry_pair_cost [particles]

#include <ctime>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <vector>

#include "core/settings.h"
#include "physics/elements.h"
#include "reactions/chemistry.h"

using namespace graincove;

namespace {

struct Pair {
    std::uint32_t a, b;
    float d, s;
    Vec2 n;
};

/// Hexagonal lattice at spacing 7.6 (about where settled piles sit), with
/// the element chosen from the index by `pick`.
template <typename Pick>
std::vector<Particle> packed_scene(int count, Pick pick) {
    std::vector<Particle> out;
    const int columns = std::max(1, static_cast<int>(std::sqrt(static_cast<double>(count))));
    const float spacing = 7.6f;
    for (int i = 0; i < count; ++i) {
        int row = i / columns, column = i % columns;
        float x = 16 + column * spacing + (row % 2 ? spacing * 0.5f : 0.0f);
        float y = 16 + row * spacing * 0.8660254f;
        Particle p = create_particle(pick(i), x, y, 22.0f);
        p.velocity = {0, 0};
        out.push_back(p);
    }
    return out;
}

/// Pairs within 1.6 x the radius sum, the reach at which the interaction
/// pass hands pairs on.
std::vector<Pair> near_pairs(const std::vector<Particle>& ps) {
    float max_x = 0, max_y = 0;
    for (const Particle& p : ps) max_x = std::max(max_x, p.position.x), max_y = std::max(max_y, p.position.y);
    const float cell = 16.0f;
    const int cols = static_cast<int>(max_x / cell) + 2, rows = static_cast<int>(max_y / cell) + 2;
    std::vector<std::vector<std::uint32_t>> bins(static_cast<std::size_t>(cols) * rows);
    for (std::uint32_t i = 0; i < ps.size(); ++i) {
        bins[static_cast<int>(ps[i].position.x / cell) + static_cast<int>(ps[i].position.y / cell) * cols].push_back(i);
    }
    std::vector<Pair> pairs;
    for (std::uint32_t i = 0; i < ps.size(); ++i) {
        int cx = static_cast<int>(ps[i].position.x / cell), cy = static_cast<int>(ps[i].position.y / cell);
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                int x = cx + dx, y = cy + dy;
                if (x < 0 || y < 0 || x >= cols || y >= rows) continue;
                for (std::uint32_t j : bins[x + y * cols]) {
                    if (j <= i) continue;
                    Vec2 d = ps[j].position - ps[i].position;
                    float s = ps[i].radius + ps[j].radius;
                    float len = d.length();
                    if (len <= 1.6f * s) pairs.push_back({i, j, len, s, d / std::max(len, 1e-3f)});
                }
            }
        }
    }
    return pairs;
}

/// Thread CPU time: the machine is shared, wall time would count other jobs.
double thread_cpu_ms() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec * 1e-6;
}

double now_ms() {
    return thread_cpu_ms();
}

void measure(const char* name, const std::vector<Particle>& scene) {
    const std::vector<Pair> pairs = near_pairs(scene);
    const int reps = 20;

    // Each loop reads the pair's positions first, as the interaction pass
    // does before it asks the gate, so the figures below are what the
    // chemistry adds on top of particles already in cache.
    // mode 0: positions only; 1: + reaction_gate; 2: + react_pair when the gate is open.
    double ms[3] = {1e30, 1e30, 1e30};  // fastest pass: the machine is shared
    std::size_t open = 0, reacted_first = 0;
    double first_pass_ms = 1e30;
    for (int mode = 0; mode < 3; ++mode) {
        for (int r = 0; r < reps; ++r) {
            std::vector<Particle> ps = scene;
            for (int pass = 0; pass < 2; ++pass) {
                float sink = 0;
                std::size_t reacted = 0;
                double t = now_ms();
                for (const Pair& p : pairs) {
                    Particle& a = ps[p.a];
                    Particle& b = ps[p.b];
                    if (a.expired || b.expired) continue;
                    sink += (b.position - a.position).length_squared();
                    if (mode == 0) continue;
                    bool gate = reaction_gate(a, b);
                    if (mode == 1) {
                        open += gate;
                        continue;
                    }
                    if (gate) reacted += react_pair(a, b, p.d, p.s, p.n);
                }
                double dt = now_ms() - t;
                if (sink < 0) std::printf("%f", sink);  // keeps the loop
                if (pass == 1) ms[mode] = std::min(ms[mode], dt);  // second pass: what is left after the first reactions
                if (mode == 2 && pass == 0) {
                    first_pass_ms = std::min(first_pass_ms, dt);
                    reacted_first = reacted;
                }
            }
        }
    }
    std::printf("%s: %zu particles, %zu near pairs, gate open for %.1f %%\n", name, scene.size(), pairs.size(),
                100.0 * open / (pairs.size() * 2.0 * reps));
    std::printf("  positions only (baseline)   %.3f ms per pass\n", ms[0]);
    std::printf("  + reaction_gate             +%.3f ms (%.1f ns per pair)\n", ms[1] - ms[0],
                (ms[1] - ms[0]) * 1e6 / pairs.size());
    std::printf("  + react_pair (steady)       +%.3f ms (%.1f ns per pair)\n", ms[2] - ms[0],
                (ms[2] - ms[0]) * 1e6 / pairs.size());
    std::printf("  + react_pair (first pass)   +%.3f ms, %zu pairs reacted\n", first_pass_ms - ms[0], reacted_first);
}

}  // namespace

int main(int argc, char** argv) {
    const int count = argc > 1 ? std::atoi(argv[1]) : 100000;
    reset_process_state();
    measure("mixed (40 % Sand, 40 % Water, 20 % Iron)", packed_scene(count, [](int i) {
                const int k = i % 5;
                return k < 2 ? el::Sand : (k < 4 ? el::Water : el::Iron);
            }));
    measure("Water/Salt 50/50", packed_scene(count, [](int i) { return i % 2 ? el::Salt : el::Water; }));
    return 0;
}
