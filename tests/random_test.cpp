// The global generator against an independent PCG32 (XSH-RR) computation.

#include <gtest/gtest.h>

#include <cstdint>

#include "core/random.h"
#include "core/settings.h"

namespace graincove {
namespace {

// Reference PCG32 written from the generator's definition: 64-bit LCG
// state, output of the old state by xorshift-high then random rotation.
struct ReferencePcg32 {
    static constexpr std::uint64_t kMultiplier = 6364136223846793005ULL;
    std::uint64_t state = 0;
    std::uint64_t increment = 0;

    // The reference library's seeding: state 0, step, add the seed, step.
    ReferencePcg32(std::uint64_t seed, std::uint64_t sequence) : increment((sequence << 1u) | 1u) {
        next();
        state += seed;
        next();
    }

    std::uint32_t next() {
        std::uint64_t old = state;
        state = old * kMultiplier + increment;
        auto xorshifted = static_cast<std::uint32_t>(((old >> 18u) ^ old) >> 27u);
        auto rotation = static_cast<std::uint32_t>(old >> 59u);
        return (xorshifted >> rotation) | (xorshifted << ((32u - rotation) & 31u));
    }
};

class RandomTest : public ::testing::Test {
protected:
    void SetUp() override {
        reset_process_state();
        reset_random();
    }
};

TEST_F(RandomTest, ReferenceMatchesThePublishedDemoSequence) {
    // First outputs of the PCG reference demo seeded with (42, 54).
    ReferencePcg32 reference(42, 54);
    const std::uint32_t published[] = {0xa15c02b7, 0x7b47f409, 0xba1d3330, 0x83d2f293, 0xbfa4784b, 0xcbed606e};
    for (std::uint32_t want : published) EXPECT_EQ(reference.next(), want);
}

TEST_F(RandomTest, UnseededGeneratorIsDefaultPcg32) {
    // The library's default pcg32: seed 0xcafef00dd15ea5e5 on the stream whose
    // increment is 1442695040888963407 (= 2 x 721347520444481703 + 1).
    ReferencePcg32 reference(0xcafef00dd15ea5e5ULL, 721347520444481703ULL);
    ASSERT_EQ(reference.increment, 1442695040888963407ULL);
    for (int i = 0; i < 64; ++i) EXPECT_EQ(random_u32(), reference.next()) << "output " << i;
}

TEST_F(RandomTest, UniformIsOutputOver2To32AndRestarts) {
    ReferencePcg32 reference(0xcafef00dd15ea5e5ULL, 721347520444481703ULL);
    for (int i = 0; i < 16; ++i) {
        float u = random_uniform();
        EXPECT_FLOAT_EQ(u, static_cast<float>(static_cast<double>(reference.next()) / 4294967296.0));
        EXPECT_GE(u, 0.0f);
        EXPECT_LT(u, 1.0f);
    }
    reset_random();
    ReferencePcg32 again(0xcafef00dd15ea5e5ULL, 721347520444481703ULL);
    EXPECT_EQ(random_u32(), again.next());
}

TEST_F(RandomTest, StateReadsAndRestoresTheGenerator) {
    ReferencePcg32 reference(0xcafef00dd15ea5e5ULL, 721347520444481703ULL);
    for (int i = 0; i < 5; ++i) random_u32(), reference.next();
    const RandomState saved = random_state();
    EXPECT_EQ(saved, (RandomState{reference.state, reference.increment}));

    std::uint32_t first[8];
    for (std::uint32_t& v : first) v = random_u32();
    set_random_state(saved);
    for (std::uint32_t want : first) EXPECT_EQ(random_u32(), want);

    // Another stream: the increment is restored too, not only the state.
    ReferencePcg32 other(42, 54);
    set_random_state({other.state, other.increment});
    for (int i = 0; i < 8; ++i) EXPECT_EQ(random_u32(), other.next()) << "output " << i;
    EXPECT_EQ(random_state(), (RandomState{other.state, other.increment}));
}

}  // namespace
}  // namespace graincove
