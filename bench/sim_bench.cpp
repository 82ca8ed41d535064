// Headless simulation benchmark: builds one of the benchmark scenes, runs
// steps through the quality choice without a window, and prints the time per
// step and per stage, the allocations made during the measured steps, and the
// peak resident memory. This is the binary to profile. The scene and the
// settings of the flags are those of the windowed benchmark.
//
//   graincove_sim_bench [--scene=mixed|dense-iron|dense-water] [--particles=N]
//                       [--steps=N] [--warmup=N] [--gravity] [--wrap] [--64k]
//                       [--row] [--digest]
//
// --row prints one tab-separated line instead of the text: scene, particles
// at the end, steps, ms per step, the nine stages' ms per step, peak memory
// in MiB and the allocations made during the measured steps.
//
// --digest also prints a hash of every particle's fields after the run: two
// builds that compute the same steps print the same digest, so a change
// meant to be exactly equivalent can be checked on the benchmark scenes.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>

#include "app/bench_config.h"
#include "app/bench_run.h"
#include "controls/layout.h"
#include "core/settings.h"
#include "counting_new.h"
#include "simulation/digest.h"
#include "simulation/quality.h"
#include "simulation/simulation.h"

namespace {

long peak_rss_kib() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    }
    return -1;
}

bool value_of(std::string_view arg, std::string_view name, std::uint64_t& out) {
    if (!arg.starts_with(name)) return false;
    auto n = graincove::parse_bench_number(arg.substr(name.size()));
    if (!n) {
        std::fprintf(stderr, "invalid number in %.*s\n", int(arg.size()), arg.data());
        std::exit(2);
    }
    out = *n;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace graincove;
    std::string scene = "mixed";
    BenchConfig config;
    config.particles = 10000;
    config.frames = 100;
    bool row = false;
    bool digest = false;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg.starts_with("--scene=")) {
            scene = std::string(arg.substr(8));
        } else if (value_of(arg, "--particles=", config.particles) || value_of(arg, "--steps=", config.frames) ||
                   value_of(arg, "--warmup=", config.warmup)) {
        } else if (arg == "--gravity") {
            config.gravity = true;
        } else if (arg == "--wrap") {
            config.wrap = true;
        } else if (arg == "--64k") {
            config.huge_canvas = true;
        } else if (arg == "--row") {
            row = true;
        } else if (arg == "--digest") {
            digest = true;
        } else {
            std::fprintf(stderr, "unknown option %s\n", argv[i]);
            return 2;
        }
    }
    if (scene != "mixed" && scene != "dense-iron" && scene != "dense-water") {
        std::fprintf(stderr, "unknown scene %s (mixed, dense-iron, dense-water)\n", scene.c_str());
        return 2;
    }
    config.dense_iron = scene == "dense-iron";
    config.dense_water = scene == "dense-water";
    const std::uint64_t steps = std::max<std::uint64_t>(config.frames, 1);
    const std::uint64_t warmup = config.warmup;

    apply_bench_settings(config);
    const Rect world = current_simulation_area();
    std::unique_ptr<Simulation> simulation = build_bench_simulation(config, world);
    Simulation& sim = *simulation;

    using Clock = std::chrono::steady_clock;
    double measured = 0.0;
    std::uint64_t allocations = 0;
    for (std::uint64_t k = 0; k < warmup + steps; ++k) {
        if (k == warmup) {
            runtime().stage_timing_flag = true;
            for (auto& t : runtime().stage_timers) t.store(0);
        }
        std::uint64_t before = allocations_so_far();
        auto t0 = Clock::now();
        choose_quality_and_step(sim, world, kStepDt);
        auto t1 = Clock::now();
        if (k >= warmup) {
            measured += std::chrono::duration<double>(t1 - t0).count();
            allocations += allocations_so_far() - before;
        }
    }
    runtime().stage_timing_flag = false;

    const double ms_per_step = measured * 1000.0 / static_cast<double>(steps);
    const double peak_mib = static_cast<double>(peak_rss_kib()) / 1024.0;
    auto stage_ms = [&](int i) {
        return static_cast<double>(runtime().stage_timers[i].load()) / (static_cast<double>(steps) * 1e6);
    };
    if (digest) std::printf("digest %016llx\n", static_cast<unsigned long long>(particle_digest(sim.particles)));
    if (row) {
        std::string_view name = bench_scene_name(config);
        std::printf("%.*s%s%s\t%zu\t%llu\t%.3f", int(name.size()), name.data(), config.wrap ? " + wrap" : "",
                    config.huge_canvas ? " on 64K" : "", sim.count(), static_cast<unsigned long long>(steps),
                    ms_per_step);
        for (int i = 0; i < kStageCount; ++i) std::printf("\t%.3f", stage_ms(i));
        std::printf("\t%.1f\t%llu\n", peak_mib, static_cast<unsigned long long>(allocations));
        return 0;
    }
    std::printf("sim bench: %s%s%s%s %llu particles (%zu at end), %llu steps: %.3f ms/step\n", scene.c_str(),
                config.gravity ? " + gravity" : "", config.wrap ? " + wrap" : "", config.huge_canvas ? " on 64K" : "",
                static_cast<unsigned long long>(bench_particle_count(config)), sim.count(),
                static_cast<unsigned long long>(steps), ms_per_step);
    std::printf("stages ms/step:");
    for (int i = 0; i < kStageCount; ++i) {
        std::printf("%s %.*s %.3f", i ? "," : "", int(kStageNames[i].size()), kStageNames[i].data(), stage_ms(i));
    }
    std::printf("\nallocations during measured steps: %llu; peak memory: %.1f MiB\n",
                static_cast<unsigned long long>(allocations), peak_mib);
    return 0;
}
