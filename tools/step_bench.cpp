// Headless step timing: builds the mixed scene (Sand, Sand, Water, Water,
// Iron on a 13.2-unit lattice) and prints ms per step and per stage.
//
//   graincove_step_bench [--particles=N[,N...]] [--steps=S] [--warmup=W]
//                        [--canvas] [--gravity=0..5] [--quality=0..4]
//                        [--repeat=R] [--fields-only]
//
// By default the world is widened to hold the whole lattice; --canvas keeps
// the default 1280 x 624 simulation area (the lattice is then squeezed into
// it by the walls). Without --quality the adaptive choice of the shell runs.
// The steps run in R blocks (default 3) and the fastest block is printed,
// which filters out the noise of a shared machine. --fields-only times the
// particle-gravity stage alone (default "Medium (5,000)") on the scene after
// the warm-up steps.

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/random.h"
#include "core/settings.h"
#include "physics/particle_gravity.h"
#include "simulation/quality.h"
#include "simulation/scenes.h"
#include "simulation/simulation.h"
#include "simulation/step.h"

using namespace graincove;

namespace {

struct Options {
    std::vector<std::size_t> counts{10'000, 100'000};
    int steps = 60;
    int warmup = 10;
    bool canvas = false;
    std::uint32_t gravity = 0;
    int quality = -1;
    int repeat = 3;
    bool fields_only = false;
};

// Returns the default 1280 x 624 area with --canvas; otherwise it sizes a near-square lattice at
// 13.2-unit spacing with margins and never shrinks below the default. For n = 10,000 that gives
// 100 columns and 100 rows, so the width is 100 × 13.2 + 38.6 = 1358.6 and the height is 1320 + 32
// = 1352. For n = 0 the column count is held at 1 and the row count is 0, which leaves the default
// area.
Rect world_for(std::size_t n, bool canvas) {
    const Rect def{0.0f, 0.0f, 1280.0f, 624.0f};
    if (canvas) return def;
    const auto columns = static_cast<std::size_t>(std::max(1.0, std::floor(std::sqrt(static_cast<double>(n)))));
    // Rounds the row count up, so n = 10 gives 3 columns and 4 rows, and the last row is left
    // partly empty.
    const std::size_t rows = (n + columns - 1) / columns;
    const float w = static_cast<float>(columns) * 13.2f + 32.0f + 6.6f;
    const float h = static_cast<float>(rows) * 13.2f + 32.0f;
    return {0.0f, 0.0f, std::max(def.w, w), std::max(def.h, h)};
}

// Resets the process state and the generator before each count, so every count starts from the
// same state. The settings are written before the Simulation is built, and the warm-up steps run
// outside every timed block.
void run(std::size_t n, const Options& o) {
    reset_process_state();
    reset_random();
    settings().particle_gravity = o.gravity;
    if (o.quality >= 0) settings().solver_quality = static_cast<std::uint32_t>(o.quality);
    Simulation sim(n);
    sim.world = world_for(n, o.canvas);
    build_mixed_scene(sim.particles, n, sim.world);

    using Clock = std::chrono::steady_clock;
    for (int k = 0; k < o.warmup; ++k) choose_quality_and_step(sim, sim.world, 1.0f / 60.0f);
    if (o.fields_only) {
        // The gravity stage is timed with G 3 when no --gravity value was given.
        if (settings().particle_gravity == 0) settings().particle_gravity = 3;
        double best = 1e300;
        // Each block averages one call over o.steps calls, and the fastest block's average is
        // kept.
        for (int r = 0; r < o.repeat; ++r) {
            const auto t0 = Clock::now();
            for (int k = 0; k < o.steps; ++k) {
                // The same gravity_tree is passed to every call.
                compute_particle_gravity(sim.particles, sim.world, 1.0f / 60.0f, settings().particle_gravity,
                                         settings().solver_quality, {}, sim.gravity_tree);
            }
            best = std::min(best, std::chrono::duration<double, std::milli>(Clock::now() - t0).count() / o.steps);
        }
        std::printf("%zu particles: particle gravity (G %u, theta of solver quality %u) %.3f ms per call, %zu tree "
                    "nodes, %zu walk groups\n",
                    n, settings().particle_gravity, settings().solver_quality, best, sim.gravity_tree.nodes.size(),
                    sim.gravity_tree.groups.size());
        return;
    }
    // The stage times are copied only when a block beats the best total, so the printed stage
    // breakdown always comes from the same block as the printed total.
    double best_ms = 1e300;
    std::array<double, kStageCount> best_stages{};
    for (int r = 0; r < o.repeat; ++r) {
        // The timers are zeroed and timing is switched on for each block, so the counters cover
        // only that block's steps.
        runtime().stage_timing_flag = true;
        for (auto& t : runtime().stage_timers) t.store(0);
        const auto t0 = Clock::now();
        for (int k = 0; k < o.steps; ++k) choose_quality_and_step(sim, sim.world, 1.0f / 60.0f);
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count() / o.steps;
        runtime().stage_timing_flag = false;
        if (ms < best_ms) {
            best_ms = ms;
            for (int s = 0; s < kStageCount; ++s) {
                // Divides each counter by 1e6 and by the step count, which treats the counters as
                // nanoseconds and gives ms per step.
                best_stages[static_cast<std::size_t>(s)] =
                    static_cast<double>(runtime().stage_timers[static_cast<std::size_t>(s)].load()) / 1e6 / o.steps;
            }
        }
    }

    // sim.count() is read after the run and is printed next to n, since the two can differ.
    std::printf("%zu particles (%zu at end), world %.0f x %.0f, particle gravity %u: %.3f ms/step (best of %d x %d steps)\n",
                n, sim.count(), sim.world.w, sim.world.h, o.gravity, best_ms, o.repeat, o.steps);
    std::printf("  stages ms/step:");
    for (int s = 0; s < kStageCount; ++s) {
        // Puts a comma after each stage and a newline after the last one.
        std::printf(" %s %.3f%s", kStageNames[static_cast<std::size_t>(s)].data(), best_stages[static_cast<std::size_t>(s)],
                    s + 1 < kStageCount ? "," : "\n");
    }
}

// Splits the text on commas, and each part must be a whole positive decimal number. So "10000,5"
// gives {10000, 5}, while "10,,20", a trailing comma or "0" returns false. The loop runs while
// start ≤ size, so a trailing comma yields one more empty part, and that part is rejected.
bool parse_counts(const char* text, std::vector<std::size_t>& out) {
    out.clear();
    std::string s(text);
    std::size_t start = 0;
    while (start <= s.size()) {
        const std::size_t comma = s.find(',', start);
        const std::string part = s.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        char* end = nullptr;
        const unsigned long long v = std::strtoull(part.c_str(), &end, 10);
        if (part.empty() || *end != '\0' || v == 0) return false;
        out.push_back(static_cast<std::size_t>(v));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return !out.empty();
}

}  // namespace

// Options may come in any order and a later one overrides an earlier one. An unknown option or a
// bad count list ends the program with status 2 before any run.
int main(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (std::strncmp(a, "--particles=", 12) == 0) {
            if (!parse_counts(a + 12, o.counts)) {
                std::fprintf(stderr, "bad particle counts: %s\n", a + 12);
                return 2;
            }
        } else if (std::strncmp(a, "--steps=", 8) == 0) {
            // atoi gives 0 for text that is not a number, so a value like --steps=abc becomes 1
            // here. The warm-up, repeat, gravity and quality values are clamped in the same way.
            o.steps = std::max(1, std::atoi(a + 8));
        } else if (std::strncmp(a, "--warmup=", 9) == 0) {
            o.warmup = std::max(0, std::atoi(a + 9));
        } else if (std::strcmp(a, "--canvas") == 0) {
            o.canvas = true;
        } else if (std::strncmp(a, "--gravity=", 10) == 0) {
            o.gravity = static_cast<std::uint32_t>(std::clamp(std::atoi(a + 10), 0, 5));
        } else if (std::strcmp(a, "--fields-only") == 0) {
            o.fields_only = true;
        } else if (std::strncmp(a, "--repeat=", 9) == 0) {
            o.repeat = std::max(1, std::atoi(a + 9));
        } else if (std::strncmp(a, "--quality=", 10) == 0) {
            o.quality = std::clamp(std::atoi(a + 10), 0, 4);
        } else {
            std::fprintf(stderr, "unknown option: %s\n", a);
            return 2;
        }
    }
    // Each count gets its own run, which resets the state, builds a new world and prints its own
    // lines.
    for (std::size_t n : o.counts) run(n, o);
    return 0;
}
