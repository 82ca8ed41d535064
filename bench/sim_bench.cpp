// Headless simulation benchmark: builds one of the benchmark scenes, runs
// steps through the quality choice without a window, and prints the time per
// step and per stage, the allocations made during the measured steps, and the
// peak resident memory. This is the binary to profile. The scene and the
// settings of the flags are those of the windowed benchmark.
//
//   graincove_sim_bench [--scene=mixed|dense-iron|dense-water|water-block|pour]
//                       [--particles=N] [--steps=N] [--warmup=N] [--gravity]
//                       [--wrap] [--64k] [--world=WxH] [--row] [--digest]
//                       [--threads=N]
//
// "water-block" is a dam break: a square block of Water at its contact
// spacing in the bottom-left corner of a box of four times its area (the
// box is the world unless --world sizes it). --world=WxH makes the world a
// W x H rectangle at the origin for any scene, instead of the simulation
// area of the canvas. --64k (the 64K canvas) is refused for the two scenes
// that size their own world.
//
// "pour" is the sandbox as a user fills it: three brushes of 80 units
// (Sand, Water, Sand) sweep to and fro near the top of the world and pour
// every step, as the window does while the button is held, until the count
// is reached (the last discs may overshoot it). Those steps are not timed;
// warm-up and measured steps follow. The world (unless --world sizes it) is
// a 16:9 box of 150 square units per particle, which the piles fill to
// about a third. Pouring is slow by nature: tens of thousands, not millions.
//
// --row prints one tab-separated line instead of the text: scene, particles
// at the end, steps, ms per step, the nine stages' ms per step, peak memory
// in MiB, the allocations made during the measured steps, and nanoseconds
// per particle-step.
//
// The text ends with the cost per particle-step and the processor time of
// the measured steps (on a busy machine the wall-clock figures also count
// time other processes held the core).
//
// --threads=N steps on N threads (1 to 64; 1 runs everything on the
// calling thread); the default is one per hardware thread. The text prints
// the count on its own line after the first.
//
// --digest also prints a hash of every particle's fields after the run: two
// builds that compute the same steps print the same digest, so a change
// meant to be exactly equivalent can be checked on the benchmark scenes.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>

#include "app/bench_config.h"
#include "app/bench_run.h"
#include "controls/brush.h"
#include "controls/layout.h"
#include "core/det_math.h"
#include "core/settings.h"
#include "counting_new.h"
#include "elements/element.h"
#include "simulation/digest.h"
#include "simulation/scenes.h"
#include "simulation/quality.h"
#include "simulation/simulation.h"
#include "simulation/step.h"

namespace {

// Seconds of processor time the process (all its threads, the step's
// workers too) has used: on a shared machine the wall clock also counts the
// time other processes held the cores.
double process_cpu_seconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

long peak_rss_kib() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    }
    return -1;
}

// "WxH" with both sides finite, at least 16 and at most 1e7 units.
bool parse_world(std::string_view text, graincove::Rect& world) {
    const std::size_t x = text.find('x');
    if (x == std::string_view::npos) return false;
    const std::string w(text.substr(0, x));
    const std::string h(text.substr(x + 1));
    char* end_w = nullptr;
    char* end_h = nullptr;
    const float fw = std::strtof(w.c_str(), &end_w);
    const float fh = std::strtof(h.c_str(), &end_h);
    const auto fits = [](float v) { return v >= 16.0f && v <= 1.0e7f; };  // NaN fails
    if (w.empty() || h.empty() || *end_w != '\0' || *end_h != '\0' || !fits(fw) || !fits(fh)) return false;
    world = {0.0f, 0.0f, fw, fh};
    return true;
}

graincove::Rect pour_world(std::size_t count) {
    const float area = 150.0f * static_cast<float>(std::max<std::size_t>(count, 1));
    const float h = std::max(std::round(std::sqrt(area * 9.0f / 16.0f)), 200.0f);
    return {0.0f, 0.0f, std::round(h * 16.0f / 9.0f), h};
}

// Pours until the simulation holds `count` particles; false when ten
// seconds of steps went by without room for one more.
bool pour_scene(graincove::Simulation& sim, std::size_t count, const graincove::Rect& world) {
    using namespace graincove;
    constexpr Element kPoured[3] = {el::Sand, el::Water, el::Sand};
    std::uint64_t idle = 0;
    for (std::uint64_t k = 0; sim.particles.size() < count; ++k) {
        const std::size_t before = sim.particles.size();
        for (int b = 0; b < 3; ++b) {
            BrushInput in;
            const float t = 0.01f * static_cast<float>(k) + 2.1f * static_cast<float>(b);
            in.pointer = {world.x + world.w * (0.5f + 0.35f * det_sin(t)), world.y + world.h * 0.15f};
            in.area = world;
            in.entry = PaletteEntry{element_name(kPoured[b]), 22.0f, kPoured[b]};
            in.radius = 80.0f;
            in.left_down = true;
            apply_brush(sim.particles, sim.bonds, in);
        }
        choose_quality_and_step(sim, world, kStepDt);
        idle = sim.particles.size() > before ? 0 : idle + 1;
        if (idle >= 600) return false;
    }
    return true;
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
    bool world_given = false;
    unsigned threads = hardware_lanes();
    Rect world;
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
        } else if (arg.starts_with("--threads=")) {
            threads = parse_lanes(argv[i] + 10);
            if (threads == 0) {
                std::fprintf(stderr, "invalid thread count in %s (a whole number from 1 to %u)\n", argv[i],
                             kMaxLanes);
                return 2;
            }
        } else if (arg.starts_with("--world=")) {
            if (!parse_world(arg.substr(8), world)) {
                std::fprintf(stderr, "invalid world %.*s (WxH, each side 16 to 1e7 units)\n", int(arg.size()),
                             arg.data());
                return 2;
            }
            world_given = true;
        } else {
            std::fprintf(stderr, "unknown option %s\n", argv[i]);
            return 2;
        }
    }
    const bool water_block = scene == "water-block";
    const bool pour = scene == "pour";
    if (scene != "mixed" && scene != "dense-iron" && scene != "dense-water" && !water_block && !pour) {
        std::fprintf(stderr, "unknown scene %s (mixed, dense-iron, dense-water, water-block, pour)\n", scene.c_str());
        return 2;
    }
    if ((water_block || pour) && config.huge_canvas) {
        // These scenes size their own world; a label saying "on 64K" would be wrong.
        std::fprintf(stderr, "--64k sizes the canvas of mixed, dense-iron and dense-water; %s sizes its own world "
                             "(use --world=WxH)\n", scene.c_str());
        return 2;
    }
    config.dense_iron = scene == "dense-iron";
    config.dense_water = scene == "dense-water";
    const std::uint64_t steps = std::max<std::uint64_t>(config.frames, 1);
    const std::uint64_t warmup = config.warmup;

    set_step_threads(threads);
    apply_bench_settings(config);
    std::size_t count = bench_particle_count(config);
    if (!world_given) {
        world = water_block ? water_block_world(count) : pour ? pour_world(count) : current_simulation_area();
    }
    std::unique_ptr<Simulation> simulation;
    if (water_block) {
        simulation = std::make_unique<Simulation>(count);
        simulation->world = world;
        build_water_block_scene(simulation->particles, count, world);
    } else if (pour) {
        simulation = std::make_unique<Simulation>(count);
        simulation->world = world;
        if (!pour_scene(*simulation, count, world)) {
            std::fprintf(stderr, "the world took no more than %zu poured particles; give a larger --world\n",
                         simulation->particles.size());
            return 2;
        }
        count = simulation->particles.size();  // per particle-step: what was poured
    } else {
        simulation = build_bench_simulation(config, world);
    }
    Simulation& sim = *simulation;

    using Clock = std::chrono::steady_clock;
    double measured = 0.0;
    double measured_cpu = 0.0;
    std::uint64_t allocations = 0;
    for (std::uint64_t k = 0; k < warmup + steps; ++k) {
        if (k == warmup) {
            runtime().stage_timing_flag = true;
            for (auto& t : runtime().stage_timers) t.store(0);
        }
        std::uint64_t before = allocations_so_far();
        const double c0 = process_cpu_seconds();
        auto t0 = Clock::now();
        choose_quality_and_step(sim, world, kStepDt);
        auto t1 = Clock::now();
        const double c1 = process_cpu_seconds();
        if (k >= warmup) {
            measured += std::chrono::duration<double>(t1 - t0).count();
            measured_cpu += c1 - c0;
            allocations += allocations_so_far() - before;
        }
    }
    runtime().stage_timing_flag = false;

    const double ms_per_step = measured * 1000.0 / static_cast<double>(steps);
    const double peak_mib = static_cast<double>(peak_rss_kib()) / 1024.0;
    auto stage_ms = [&](int i) {
        return static_cast<double>(runtime().stage_timers[i].load()) / (static_cast<double>(steps) * 1e6);
    };
    const double ns_per_particle_step = ms_per_step * 1.0e6 / static_cast<double>(count);
    if (digest) std::printf("digest %016llx\n", static_cast<unsigned long long>(particle_digest(sim.particles, sim.bonds)));
    if (row) {
        std::string_view name = water_block ? std::string_view("water block")
                                : pour      ? std::string_view("pour")
                                            : bench_scene_name(config);
        std::printf("%.*s%s%s\t%zu\t%llu\t%.3f", int(name.size()), name.data(), config.wrap ? " + wrap" : "",
                    config.huge_canvas ? " on 64K" : "", sim.count(), static_cast<unsigned long long>(steps),
                    ms_per_step);
        for (int i = 0; i < kStageCount; ++i) std::printf("\t%.3f", stage_ms(i));
        std::printf("\t%.1f\t%llu\t%.0f\n", peak_mib, static_cast<unsigned long long>(allocations),
                    ns_per_particle_step);
        return 0;
    }
    std::printf("sim bench: %s%s%s%s %llu particles (%zu at end), %llu steps: %.3f ms/step\n", scene.c_str(),
                config.gravity ? " + gravity" : "", config.wrap ? " + wrap" : "", config.huge_canvas ? " on 64K" : "",
                static_cast<unsigned long long>(bench_particle_count(config)), sim.count(),
                static_cast<unsigned long long>(steps), ms_per_step);
    std::printf("threads: %u\n", step_workers().lanes());
    std::printf("stages ms/step:");
    for (int i = 0; i < kStageCount; ++i) {
        std::printf("%s %.*s %.3f", i ? "," : "", int(kStageNames[i].size()), kStageNames[i].data(), stage_ms(i));
    }
    std::printf("\nallocations during measured steps: %llu; peak memory: %.1f MiB\n",
                static_cast<unsigned long long>(allocations), peak_mib);
    std::printf("cost: %.0f ns per particle-step; processor time %.3f ms/step\n", ns_per_particle_step,
                measured_cpu * 1000.0 / static_cast<double>(steps));
    return 0;
}
