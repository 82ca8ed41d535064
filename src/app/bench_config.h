#pragma once
// Benchmark options from the environment and the command line.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace graincove {

struct BenchConfig {
    std::uint64_t particles = 1;  ///< at least 1
    std::uint64_t frames = 180;   ///< measured frames, at least 1
    std::uint64_t warmup = 20;    ///< frames run before measuring
    bool dense_water = false;
    bool dense_iron = false;
    bool gravity = false;
    bool huge_canvas = false;
    bool wrap = false;
    bool record_clip = false;  ///< --record-clip: the measured frames are recorded as a clip
    constexpr bool operator==(const BenchConfig&) const = default;
};

/// Decimal number with an optional leading "+", fitting in 64 bits unsigned.
std::optional<std::uint64_t> parse_bench_number(std::string_view text);

/// The benchmark request, or nothing for interactive mode. `env_particles`
/// and `env_frames` are the values of GRAINCOVE_BENCH_PARTICLES and
/// GRAINCOVE_BENCH_FRAMES (null when unset); `args` excludes the program name.
std::optional<BenchConfig> read_bench_config(const char* env_particles, const char* env_frames,
                                             std::span<const std::string_view> args);

/// `read_bench_config` from the process environment and `argv`.
std::optional<BenchConfig> read_bench_config(int argc, const char* const* argv);

/// "mixed", "dense iron" or "dense water", plus " + gravity" with the flag.
std::string_view bench_scene_name(const BenchConfig& config);

}  // namespace graincove
