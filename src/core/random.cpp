#include "core/random.h"

#include <pcg_random.hpp>

namespace graincove {

namespace {
// Default-constructed pcg32: fixed seed, increment 1442695040888963407.
pcg32 g_generator;
}  // namespace

std::uint32_t random_u32() { return g_generator(); }

float random_uniform() {
    // Computed in double so that outputs near 2^32 do not round up to 1.0.
    double u = static_cast<double>(g_generator()) * (1.0 / 4294967296.0);
    float f = static_cast<float>(u);
    return f < 1.0f ? f : 0.99999994f;
}

void reset_random() { g_generator = pcg32{}; }

}  // namespace graincove
