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

/// Everything that decides the generator's future outputs: the 64-bit LCG
/// state and the odd increment that selects the stream.
struct RandomState {
    std::uint64_t state = 0;
    std::uint64_t increment = 1;
    constexpr bool operator==(const RandomState&) const = default;
};

/// The global generator's current state (saved with a scene).
RandomState random_state();

/// Makes the global generator continue from `state`. An even increment is
/// not a PCG stream: it is made odd (callers that read a state from outside
/// refuse one first).
void set_random_state(const RandomState& state);

}  // namespace graincove
