/*
 * Turns environment values and command-line flags into a BenchConfig, or into nothing when no
 * particle count was requested, which keeps the program interactive. The environment is read first
 * and the arguments after it in order, so a later value overrides an earlier one. The argc/argv
 * overload only gathers the process inputs for the core reader.
 */
#include "app/bench_config.h"

#include <cstdlib>
#include <vector>

namespace graincove {

std::optional<std::uint64_t> parse_bench_number(std::string_view text) {
    // Only one '+' is dropped, so "++5" fails, and a lone "+" becomes empty and fails below.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
        // Checked before multiplying: with value 1844674407370955161, digit 5 still fits (giving
        // UINT64_MAX), but digit 6 does not, because (UINT64_MAX - 6) / 10 is one less than value.
        if (value > (UINT64_MAX - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

std::optional<BenchConfig> read_bench_config(const char* env_particles, const char* env_frames,
                                             std::span<const std::string_view> args) {
    BenchConfig config;
    bool requested = false;
    if (env_particles) {
        if (auto n = parse_bench_number(env_particles)) {
            config.particles = *n;
            requested = true;
        }
    }
    if (env_frames) {
        // The frames variable alone never turns benchmark mode on.
        if (auto n = parse_bench_number(env_frames)) config.frames = *n;
    }

    constexpr std::string_view kParticles = "--bench-particles=";
    constexpr std::string_view kFrames = "--bench-frames=";
    constexpr std::string_view kWarmup = "--bench-warmup=";
    for (std::string_view arg : args) {
        if (arg.starts_with(kParticles)) {
            // An empty or invalid value withdraws any earlier request.
            auto n = parse_bench_number(arg.substr(kParticles.size()));
            // A bad flag therefore cancels even a valid GRAINCOVE_BENCH_PARTICLES, and the last
            // particles flag decides.
            requested = n.has_value();
            if (n) config.particles = *n;
        } else if (arg.starts_with(kFrames)) {
            // Invalid frame or warm-up values are ignored and keep the previous value; a warm-up
            // of 0 is accepted.
            if (auto n = parse_bench_number(arg.substr(kFrames.size()))) config.frames = *n;
        } else if (arg.starts_with(kWarmup)) {
            if (auto n = parse_bench_number(arg.substr(kWarmup.size()))) config.warmup = *n;
        } else if (arg == "--bench-64k") {
            config.huge_canvas = true;
        } else if (arg == "--bench-wrap") {
            config.wrap = true;
        } else if (arg == "--bench-gravity") {
            config.gravity = true;
        } else if (arg == "--bench-dense-iron") {
            config.dense_iron = true;
        } else if (arg == "--bench-dense-water") {
            config.dense_water = true;
        } else if (arg == "--record-clip") {
            config.record_clip = true;
        }
    }
    if (!requested) return std::nullopt;
    // Zero counts are raised to 1, but warmup may stay 0.
    if (config.particles < 1) config.particles = 1;
    if (config.frames < 1) config.frames = 1;
    return config;
}

std::optional<BenchConfig> read_bench_config(int argc, const char* const* argv) {
    std::vector<std::string_view> args;
    // argv[0] is skipped, and the views point into argv for the length of the call.
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    return read_bench_config(std::getenv("GRAINCOVE_BENCH_PARTICLES"), std::getenv("GRAINCOVE_BENCH_FRAMES"), args);
}

std::string_view bench_scene_name(const BenchConfig& config) {
    if (config.dense_water) return config.gravity ? "dense water + gravity" : "dense water";
    if (config.dense_iron) return config.gravity ? "dense iron + gravity" : "dense iron";
    return config.gravity ? "mixed + gravity" : "mixed";
}

}  // namespace graincove
