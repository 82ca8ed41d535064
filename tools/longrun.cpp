// Memory over a long run: 1,000,000 particles of the mixed benchmark scene
// on the "64K" canvas (the grid is a hash map there), stepped through the
// quality choice of the shell. Prints the resident set size (current and
// peak) after the first steps, every R steps after them and at the end, with
// the allocations made since the first steps: a steady-state step must make
// none, and the peak may then only grow while workspaces reserved in the
// first steps are touched for the first time. (scripts/longrun.sh)
//
//   graincove_longrun [--particles=N] [--steps=S] [--early=E] [--every=R]

#include <charconv>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>

#include "controls/layout.h"
#include "core/random.h"
#include "core/settings.h"
#include "counting_new.h"
#include "simulation/quality.h"
#include "simulation/scenes.h"
#include "simulation/simulation.h"

using namespace graincove;

namespace {

// "VmRSS" (current) or "VmHWM" (peak) of this process, kilobytes.
long status_kb(std::string_view key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with(key) && line.size() > key.size() && line[key.size()] == ':') {
            return std::stol(line.substr(key.size() + 1));
        }
    }
    return -1;
}

bool option(std::string_view arg, std::string_view name, std::uint64_t& out) {
    if (!arg.starts_with(name)) return false;
    arg.remove_prefix(name.size());
    const auto [end, error] = std::from_chars(arg.data(), arg.data() + arg.size(), out);
    return error == std::errc{} && end == arg.data() + arg.size();
}

void report(const char* when, std::uint64_t step, const Simulation& sim, double ms, std::uint64_t allocations) {
    std::printf("%s step %llu: %zu particles, RSS %.1f MB, peak RSS %.1f MB, last step %.1f ms, allocations %llu\n",
                when, static_cast<unsigned long long>(step), sim.count(),
                static_cast<double>(status_kb("VmRSS")) / 1024.0, static_cast<double>(status_kb("VmHWM")) / 1024.0, ms,
                static_cast<unsigned long long>(allocations));
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    std::uint64_t particles = 1'000'000, steps = 300, early = 10, every = 50;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (!option(arg, "--particles=", particles) && !option(arg, "--steps=", steps) && !option(arg, "--early=", early) &&
            !option(arg, "--every=", every)) {
            std::fprintf(stderr, "usage: %s [--particles=N] [--steps=S] [--early=E] [--every=R]\n", argv[0]);
            return 2;
        }
    }

    reset_process_state();
    reset_random();
    settings().canvas_width = kCanvasResolutions[9].width;
    settings().canvas_height = kCanvasResolutions[9].height;
    const Rect world = current_simulation_area();
    Simulation sim(particles);
    sim.world = world;
    build_mixed_scene(sim.particles, particles, world);
    report("built,", 0, sim, 0.0, 0);

    long early_peak = 0;
    std::uint64_t allocations = 0;  // made by the steps after the first `early`
    for (std::uint64_t k = 1; k <= steps; ++k) {
        const std::uint64_t allocations_before = allocations_so_far();
        const auto start = std::chrono::steady_clock::now();
        choose_quality_and_step(sim, world, kStepDt);
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        if (k > early) allocations += allocations_so_far() - allocations_before;
        if (k == early) early_peak = status_kb("VmHWM");
        if (k == early || k == steps || (k > early && every > 0 && (k - early) % every == 0)) {
            report("after", k, sim, ms, allocations);
        }
    }
    // Before the validation, which allocates its own tables.
    const long growth = status_kb("VmHWM") - early_peak;
    std::printf("steps %llu to %llu: peak RSS growth %.1f MB, allocations %llu\n",
                static_cast<unsigned long long>(early + 1), static_cast<unsigned long long>(steps),
                static_cast<double>(growth) / 1024.0, static_cast<unsigned long long>(allocations));
    const std::string fault = validate(sim);
    std::printf("validate: %s\n", fault.empty() ? "ok" : fault.c_str());
    return fault.empty() ? 0 : 1;
}
