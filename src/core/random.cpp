#include "core/random.h"

#include <pcg_random.hpp>

namespace graincove {

namespace {

// pcg32 keeps its state protected; this adds the two accessors a saved
// scene needs and nothing else.
class Generator : public pcg32 {
public:
    RandomState saved() const { return {state_, increment()}; }
    void restore(const RandomState& s) {
        set_stream(s.increment >> 1);  // the stream's increment is (sequence << 1) | 1
        state_ = s.state;
    }
};

// Default-constructed: fixed seed, increment 1442695040888963407.
Generator g_generator;

}  // namespace

std::uint32_t random_u32() { return g_generator(); }

float random_uniform() {
    // Computed in double so that outputs near 2^32 do not round up to 1.0.
    double u = static_cast<double>(g_generator()) * (1.0 / 4294967296.0);
    float f = static_cast<float>(u);
    return f < 1.0f ? f : 0.99999994f;
}

void reset_random() { g_generator = Generator{}; }

RandomState random_state() { return g_generator.saved(); }

void set_random_state(const RandomState& state) { g_generator.restore(state); }

}  // namespace graincove
