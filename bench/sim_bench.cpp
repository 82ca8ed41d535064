// Headless simulation benchmark: builds one of the benchmark scenes, runs
// steps through the quality choice without a window, and prints the time per
// step and per stage, the allocations made during the measured steps, and the
// peak resident memory. This is the binary to profile.
//
//   graincove_sim_bench [--scene=mixed|dense-iron|dense-water] [--particles=N]
//                       [--steps=N] [--warmup=N] [--gravity] [--wrap] [--64k]

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <new>
#include <string>
#include <string_view>

#include "app/bench_config.h"
#include "app/bench_scenes.h"
#include "app/quality.h"
#include "app/view.h"
#include "core/settings.h"
#include "core/simulation.h"

namespace {
std::atomic<std::uint64_t> g_allocations{0};
}

// Count every allocation so that a steady-state step can be shown to make none.
void* operator new(std::size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, std::align_val_t align) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    std::size_t a = static_cast<std::size_t>(align);
    if (void* p = std::aligned_alloc(a, (size + a - 1) / a * a)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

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
    std::uint64_t particles = 10000, steps = 100, warmup = 20;
    bool gravity = false, wrap = false, huge = false;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg.starts_with("--scene=")) {
            scene = std::string(arg.substr(8));
        } else if (value_of(arg, "--particles=", particles) || value_of(arg, "--steps=", steps) ||
                   value_of(arg, "--warmup=", warmup)) {
        } else if (arg == "--gravity") {
            gravity = true;
        } else if (arg == "--wrap") {
            wrap = true;
        } else if (arg == "--64k") {
            huge = true;
        } else {
            std::fprintf(stderr, "unknown option %s\n", argv[i]);
            return 2;
        }
    }
    if (scene != "mixed" && scene != "dense-iron" && scene != "dense-water") {
        std::fprintf(stderr, "unknown scene %s (mixed, dense-iron, dense-water)\n", scene.c_str());
        return 2;
    }
    particles = std::max<std::uint64_t>(particles, 1);
    steps = std::max<std::uint64_t>(steps, 1);

    SimSettings& s = settings();
    if (huge) {
        s.canvas_width = 61440.0f;
        s.canvas_height = 34560.0f;
    }
    if (wrap) s.border_mode = kBorderWrap;
    if (gravity) s.particle_gravity = 3;
    Rect world = current_simulation_area();

    Simulation sim(particles);
    sim.world = world;
    if (scene == "dense-water") {
        build_dense_water_scene(sim.particles, particles, world);
    } else if (scene == "dense-iron") {
        build_dense_iron_scene(sim.particles, particles, world);
    } else {
        build_mixed_scene(sim.particles, particles, world);
    }
    sim.grid = SpatialGrid(particles);

    using Clock = std::chrono::steady_clock;
    double measured = 0.0;
    std::uint64_t allocations = 0;
    for (std::uint64_t k = 0; k < warmup + steps; ++k) {
        if (k == warmup) {
            runtime().stage_timing_flag = true;
            for (auto& t : runtime().stage_timers) t.store(0);
        }
        std::uint64_t before = g_allocations.load();
        auto t0 = Clock::now();
        choose_quality_and_step(sim, world, kStepDt);
        auto t1 = Clock::now();
        if (k >= warmup) {
            measured += std::chrono::duration<double>(t1 - t0).count();
            allocations += g_allocations.load() - before;
        }
    }
    runtime().stage_timing_flag = false;

    std::printf("sim bench: %s%s%s%s %llu particles (%zu at end), %llu steps: %.3f ms/step\n", scene.c_str(),
                gravity ? " + gravity" : "", wrap ? " + wrap" : "", huge ? " on 64K" : "",
                static_cast<unsigned long long>(particles), sim.count(), static_cast<unsigned long long>(steps),
                measured * 1000.0 / static_cast<double>(steps));
    std::printf("stages ms/step:");
    for (int i = 0; i < kStageCount; ++i) {
        double ms = static_cast<double>(runtime().stage_timers[i].load()) / (static_cast<double>(steps) * 1e6);
        std::printf("%s %.*s %.3f", i ? "," : "", int(kStageNames[i].size()), kStageNames[i].data(), ms);
    }
    std::printf("\nallocations during measured steps: %llu; peak memory: %.1f MiB\n",
                static_cast<unsigned long long>(allocations), static_cast<double>(peak_rss_kib()) / 1024.0);
    return 0;
}
