#pragma once
// The one global pseudo-random generator: PCG32 (64-bit state, XSH-RR
// output, multiplier 6364136223846793005, increment 1442695040888963407).
// The program never seeds it, so every run starts from the same state.

#include <cstdint>

namespace graincove {

/// Next 32-bit output of the global generator.
std::uint32_t random_u32();

/// Uniform value in [0, 1): the next 32-bit output divided by 2^32.
float random_uniform();

/// Uniform value in [a, b).
inline float random_range(float a, float b) { return a + (b - a) * random_uniform(); }

/// Puts the global generator back into its initial state (tests only).
void reset_random();

}  // namespace graincove
