#pragma once
// Benchmark pieces that need no window: the settings its flags select, the
// scene it measures and its two summary lines. The windowed benchmark
// (app/benchmark.h) and the headless harness (bench/sim_bench.cpp) share them,
// so both measure the same scene.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "app/bench_config.h"
#include "core/rect.h"
#include "core/settings.h"
#include "simulation/simulation.h"

namespace graincove {

/// Particles a benchmark scene holds at most: the store's capacity. Larger
/// requests would only end in a failed allocation.
inline constexpr std::uint64_t kMaxBenchParticles = kMaxParticles;

/// Requested count clamped to [1, kMaxBenchParticles].
std::size_t bench_particle_count(const BenchConfig& config);

/// Writes the settings the flags select: the "64K" canvas, the "Wraparound"
/// border, particle gravity "Medium (5,000)". Other settings are left alone.
void apply_bench_settings(const BenchConfig& config);

/// The scene of `config` in `world` ("dense water" wins over "dense iron",
/// else "mixed"), with its grid reserved for the particle count.
std::unique_ptr<Simulation> build_bench_simulation(const BenchConfig& config, const Rect& world);

/// The "runtime bench: " and "stages ms/frame: " lines (no newline).
/// Elapsed times in seconds; a zero elapsed time counts as 0.1 ms so that
/// every figure stays finite. `stage_ns` are the stage timers in nanoseconds.
std::array<std::string, 2> bench_summary_lines(std::string_view scene_name, std::size_t particle_count,
                                               std::uint64_t frames, double elapsed_s, double simulation_s,
                                               const std::array<std::uint64_t, kStageCount>& stage_ns);

}  // namespace graincove
