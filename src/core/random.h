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

/// While one lives on a thread, that thread's draws (`random_u32` and all
/// that build on it) come from a counter-based stream keyed by `key`
/// instead of the global generator: the n-th draw is a hash of the key and
/// n. Work that runs on several threads keys its draws by what it works
/// on (the step and a pair's identities), so they do not depend on which
/// thread came first. Scopes nest; the innermost holds.
class KeyedDraws {
public:
    explicit KeyedDraws(std::uint64_t key);
    /// The stream keyed `pair_draw_key(seed, id_a, id_b)`. The key is
    /// worked out at the first draw: most pairs draw nothing.
    KeyedDraws(std::uint64_t seed, std::uint64_t id_a, std::uint64_t id_b);
    ~KeyedDraws();
    KeyedDraws(const KeyedDraws&) = delete;
    KeyedDraws& operator=(const KeyedDraws&) = delete;

    /// The next 32 bits of the stream.
    std::uint32_t next();
    /// Starts the stream of another key (cheaper than a new scope, for a
    /// walk that keys each element's draws).
    void rekey(std::uint64_t key) {
        key_ = key;
        count_ = 0;
        pending_ = false;
    }

private:
    KeyedDraws* outer_;
    std::uint64_t key_;  ///< the seed while `pending_`
    std::uint64_t count_ = 0;
    std::uint64_t id_a_ = 0;
    std::uint64_t id_b_ = 0;
    bool pending_ = false;
};

/// The key of a pair's draws in the sweep seeded `seed`: the identities in
/// the order the pair was met.
std::uint64_t pair_draw_key(std::uint64_t seed, std::uint64_t id_a, std::uint64_t id_b);

/// The key of one particle's draws in the walk seeded `seed`.
std::uint64_t particle_draw_key(std::uint64_t seed, std::uint64_t id);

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
