#pragma once
// The one integer hash of the program: the splitmix64 finaliser and its
// golden-ratio increment. The pair sampler, the coincident-particle
// direction, the density swap chance and the hash tables all draw on it.

#include <cstdint>

namespace graincove {

/// 2^64 / golden ratio: the splitmix64 increment, also Fibonacci hashing's
/// multiplier.
inline constexpr std::uint64_t kGolden64 = 0x9E3779B97F4A7C15ull;
inline constexpr std::uint64_t kMixA = 0xBF58476D1CE4E5B9ull;
inline constexpr std::uint64_t kMixB = 0x94D049BB133111EBull;

/// The splitmix64 finaliser (wrapping 64-bit arithmetic).
constexpr std::uint64_t splitmix64_mix(std::uint64_t z) {
    z = (z ^ (z >> 30)) * kMixA;
    z = (z ^ (z >> 27)) * kMixB;
    return z ^ (z >> 31);
}

}  // namespace graincove
