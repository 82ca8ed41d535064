// libFuzzer target: the benchmark option reader against a plain model of
// its rules.
//
// Input: byte 0 says which environment variables are set (bit 0 particles,
// bit 1 frames); the rest is split at NUL bytes into the set variables'
// values, in that order, then the arguments.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/bench_config.h"

using graincove::BenchConfig;

namespace {

// The number rule: an optional "+", then decimal digits only, fitting 64 bits.
std::optional<std::uint64_t> model_number(std::string_view text) {
    // An empty text or a lone "+" fails at the next line; "++5" fails too, because the second "+"
    // is not a digit.
    if (text.starts_with('+')) text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    // 128 bits leave room for one more digit above UINT64_MAX, so the test below catches overflow
    // exactly; "18446744073709551616" (UINT64_MAX + 1) overflows on its last digit.
    unsigned __int128 value = 0;
    bool overflow = false;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<unsigned>(c - '0');
        overflow |= value > UINT64_MAX;
        if (overflow) value = 0;  // keep scanning: a later non-digit still makes it invalid
    }
    if (overflow) return std::nullopt;
    return static_cast<std::uint64_t>(value);
}

// Returns nothing unless a particle count was requested, from the variable or an argument; later
// arguments override the variables and earlier arguments, and unknown arguments are ignored.
std::optional<BenchConfig> model_config(const char* env_particles, const char* env_frames,
                                        const std::vector<std::string_view>& args) {
    BenchConfig c;
    bool requested = false;
    // An invalid variable is ignored: it neither sets nor clears the request.
    if (env_particles) {
        if (auto n = model_number(env_particles)) c.particles = *n, requested = true;
    }
    if (env_frames) {
        if (auto n = model_number(env_frames)) c.frames = *n;
    }
    for (std::string_view a : args) {
        const std::string_view particles = "--bench-particles=", frames = "--bench-frames=", warmup = "--bench-warmup=";
        if (a.substr(0, particles.size()) == particles) {
            const auto n = model_number(a.substr(particles.size()));
            // The last "--bench-particles=" decides the request: an invalid one withdraws an
            // earlier request, though c.particles keeps the earlier value.
            requested = n.has_value();
            if (n) c.particles = *n;
        } else if (a.substr(0, frames.size()) == frames) {
            if (auto n = model_number(a.substr(frames.size()))) c.frames = *n;
        } else if (a.substr(0, warmup.size()) == warmup) {
            if (auto n = model_number(a.substr(warmup.size()))) c.warmup = *n;
        } else if (a == "--bench-64k") {
            c.huge_canvas = true;
        } else if (a == "--bench-wrap") {
            c.wrap = true;
        } else if (a == "--bench-gravity") {
            c.gravity = true;
        } else if (a == "--bench-dense-iron") {
            c.dense_iron = true;
        } else if (a == "--bench-dense-water") {
            c.dense_water = true;
        } else if (a == "--record-clip") {
            c.record_clip = true;
        }
    }
    if (!requested) return std::nullopt;
    // Zero counts become 1, the floor the fuzzer checks on the real reader.
    if (c.particles == 0) c.particles = 1;
    if (c.frames == 0) c.frames = 1;
    return c;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Without byte 0 there is no selector to read.
    if (size == 0) return 0;
    const std::uint8_t set = data[0];
    const std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
    std::vector<std::string> parts;
    std::size_t start = 0;
    // Splitting keeps empty pieces: n NULs give n + 1 parts, so "a\0\0b" gives "a", "", "b".
    for (;;) {
        const std::size_t nul = rest.find('\0', start);
        parts.push_back(rest.substr(start, nul == std::string::npos ? std::string::npos : nul - start));
        if (nul == std::string::npos) break;
        start = nul + 1;
    }
    std::size_t next = 0;
    const char* env_particles = nullptr;
    const char* env_frames = nullptr;
    // A set bit with no part left to take leaves that variable unset.
    if ((set & 1) && next < parts.size()) env_particles = parts[next++].c_str();
    if ((set & 2) && next < parts.size()) env_frames = parts[next++].c_str();
    std::vector<std::string_view> args(parts.begin() + static_cast<std::ptrdiff_t>(next), parts.end());

    // Every part, variable values and arguments alike, meets the number rule directly, whether or
    // not it carries an option prefix.
    for (const std::string& p : parts) {
        if (graincove::parse_bench_number(p) != model_number(p)) std::abort();
    }
    const std::optional<BenchConfig> got = graincove::read_bench_config(env_particles, env_frames, args);
    // Any difference in whether a config is returned, or in any compared field, aborts.
    if (got != model_config(env_particles, env_frames, args)) std::abort();
    if (got && (got->particles < 1 || got->frames < 1)) std::abort();
    // Called only to exercise the name lookup on every accepted config; the result is discarded.
    if (got) (void)graincove::bench_scene_name(*got);
    return 0;
}
