/*
 * Holds the benchmark steps that need no window. It clamps the particle count, writes the
 * flag-selected settings into the shared SimSettings and builds one of three scenes in a given
 * world. It also turns measured times into two printable lines.
 */
#include "app/bench_run.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "simulation/scenes.h"

namespace graincove {

namespace {
// The first vsnprintf pass only measures and consumes args, so the copy taken beforehand feeds the
// second pass. size + 1 lets the terminator land in the slot std::string keeps after its last
// character. A negative size gives an empty string.
[[gnu::format(printf, 1, 2)]] std::string format(const char* pattern, ...) {
    std::va_list args;
    va_start(args, pattern);
    std::va_list again;
    va_copy(again, args);
    const int size = std::vsnprintf(nullptr, 0, pattern, args);
    va_end(args);
    std::string text(static_cast<std::size_t>(std::max(size, 0)), '\0');
    std::vsnprintf(text.data(), text.size() + 1, pattern, again);
    va_end(again);
    return text;
}
}  // namespace

std::size_t bench_particle_count(const BenchConfig& config) {
    // Clamped in 64 bits first, so 0 becomes 1 and any larger request becomes kMaxBenchParticles.
    return static_cast<std::size_t>(std::clamp<std::uint64_t>(config.particles, 1, kMaxBenchParticles));
}

void apply_bench_settings(const BenchConfig& config) {
    SimSettings& s = settings();
    // Flags only switch settings on, and a false flag leaves the value the settings already held.
    if (config.huge_canvas) {
        const CanvasResolution& huge = kCanvasResolutions.back();  // "64K"
        s.canvas_width = huge.width;
        s.canvas_height = huge.height;
    }
    if (config.wrap) s.border_mode = kBorderWrap;
    if (config.gravity) s.particle_gravity = 3;  // "Medium (5,000)"
}

std::unique_ptr<Simulation> build_bench_simulation(const BenchConfig& config, const Rect& world) {
    const std::size_t count = bench_particle_count(config);
    auto simulation = std::make_unique<Simulation>(count);
    simulation->world = world;
    // Uses the same precedence as bench_scene_name, so the printed name matches the scene that was
    // built.
    if (config.dense_water) {
        build_dense_water_scene(simulation->particles, count, world);
    } else if (config.dense_iron) {
        build_dense_iron_scene(simulation->particles, count, world);
    } else {
        build_mixed_scene(simulation->particles, count, world);
    }
    return simulation;
}

std::array<std::string, 2> bench_summary_lines(std::string_view scene_name, std::size_t particle_count,
                                               std::uint64_t frames, double elapsed_s, double simulation_s,
                                               const std::array<std::uint64_t, kStageCount>& stage_ns) {
    const double n = static_cast<double>(std::max<std::uint64_t>(frames, 1));
    // For example, 180 frames in 3.0 s give 16.67 ms/frame and 60.0 FPS.
    const double ms_per_frame = std::max(elapsed_s, 0.0001) * 1000.0 / n;
    const double simulation_ms = simulation_s * 1000.0 / n;
    const double fps = 1000.0 / ms_per_frame;

    std::string runtime_line =
        format("runtime bench: %.*s %zu particles, %llu measured frames, %.2f ms/frame (%.2f ms simulation), %.1f FPS",
               static_cast<int>(scene_name.size()), scene_name.data(), particle_count,
               static_cast<unsigned long long>(frames), ms_per_frame, simulation_ms, fps);
    std::string stages_line = "stages ms/frame:";
    for (int i = 0; i < kStageCount; ++i) {
        // %.*s takes an explicit length because a string_view need not end in a terminator. ns /
        // (n * 1e6) gives ms per frame; for example, 90,000,000 ns over 180 frames prints 0.50.
        stages_line += format("%s %.*s %.2f", i ? "," : "", static_cast<int>(kStageNames[i].size()),
                              kStageNames[i].data(), static_cast<double>(stage_ns[i]) / (n * 1e6));
    }
    return {runtime_line, stages_line};
}

}  // namespace graincove
