#include "core/random.h"

#include <pcg_random.hpp>

#include "core/hash.h"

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
// The innermost keyed stream of this thread, if any.
thread_local KeyedDraws* t_keyed = nullptr;

}  // namespace

std::uint32_t random_u32() { return t_keyed != nullptr ? t_keyed->next() : g_generator(); }

KeyedDraws::KeyedDraws(std::uint64_t key) : outer_(t_keyed), key_(key) { t_keyed = this; }

KeyedDraws::KeyedDraws(std::uint64_t seed, std::uint64_t id_a, std::uint64_t id_b)
    : outer_(t_keyed), key_(seed), id_a_(id_a), id_b_(id_b), pending_(true) {
    t_keyed = this;
}

KeyedDraws::~KeyedDraws() { t_keyed = outer_; }

std::uint32_t KeyedDraws::next() {
    if (pending_) {
        key_ = pair_draw_key(key_, id_a_, id_b_);
        pending_ = false;
    }
    ++count_;
    return static_cast<std::uint32_t>(splitmix64_mix(key_ + kGolden64 * count_) >> 32);
}

std::uint64_t particle_draw_key(std::uint64_t seed, std::uint64_t id) {
    return splitmix64_mix(seed ^ splitmix64_mix(id + kGolden64));
}

std::uint64_t pair_draw_key(std::uint64_t seed, std::uint64_t id_a, std::uint64_t id_b) {
    return splitmix64_mix(splitmix64_mix(seed ^ splitmix64_mix(id_a)) + id_b);
}

float random_uniform() {
    // Computed in double so that outputs near 2^32 do not round up to 1.0.
    double u = static_cast<double>(random_u32()) * (1.0 / 4294967296.0);
    float f = static_cast<float>(u);
    return f < 1.0f ? f : 0.99999994f;
}

void reset_random() { g_generator = Generator{}; }

RandomState random_state() { return g_generator.saved(); }

void set_random_state(const RandomState& state) { g_generator.restore(state); }

}  // namespace graincove
