// The simulation's sine, cosine and exponential against the C library:
// within 1 ulp of the library's long double functions rounded to float (a
// near-exact reference) and of its float functions (themselves within about
// half an ulp of exact), over a strided sweep of every float in the range
// the function promises, both signs.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "core/det_math.h"

namespace graincove {
namespace {

// Distance in representable floats; NaN against NaN is 0, NaN against a
// number is "far".
std::int64_t ulps_apart(float a, float b) {
    if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b) ? 0 : std::numeric_limits<std::int64_t>::max();
    const auto ordered = [](float f) {
        const auto bits = std::bit_cast<std::int32_t>(f);
        return bits < 0 ? std::int64_t{std::numeric_limits<std::int32_t>::min()} - bits : std::int64_t{bits};
    };
    const std::int64_t d = ordered(a) - ordered(b);
    return d < 0 ? -d : d;
}

struct Sweep {
    const char* name;
    float (*ours)(float);
    long double (*reference)(long double);
    float (*library)(float);
    float lowest;  // the sweep covers [lowest, highest]
    float highest;
};

float sin_of(float x) { return det_sin(x); }
float cos_of(float x) { return det_cos(x); }
float exp_of(float x) { return det_exp(x); }
long double sinl_of(long double x) { return std::sin(x); }
long double cosl_of(long double x) { return std::cos(x); }
long double expl_of(long double x) { return std::exp(x); }
float sinf_of(float x) { return std::sin(x); }
float cosf_of(float x) { return std::cos(x); }
float expf_of(float x) { return std::exp(x); }

constexpr std::int64_t kUlpBound = 1;
// An odd stride through the bit patterns visits every exponent and a spread
// of mantissas: about 2.5 million arguments per function.
constexpr std::uint32_t kStride = 1021;

class DetMath : public ::testing::TestWithParam<Sweep> {};

TEST_P(DetMath, StaysWithinOneUlpOfTheLibraryOverItsRange) {
    const Sweep& s = GetParam();
    std::int64_t worst_reference = 0, worst_library = 0;
    float at_reference = 0.0f, at_library = 0.0f;
    std::uint64_t visited = 0;
    for (const float sign : {1.0f, -1.0f}) {
        const float end = sign > 0.0f ? s.highest : -s.lowest;
        if (end < 0.0f) continue;
        const std::uint32_t last = std::bit_cast<std::uint32_t>(end);
        // The end of the range itself is the last argument.
        for (std::uint64_t step = 0; step < std::uint64_t{last} + kStride; step += kStride) {
            const auto bits = static_cast<std::uint32_t>(step < last ? step : last);
            const float x = sign * std::bit_cast<float>(bits);
            const float ours = s.ours(x);
            const std::int64_t to_reference = ulps_apart(ours, static_cast<float>(s.reference(x)));
            const std::int64_t to_library = ulps_apart(ours, s.library(x));
            if (to_reference > worst_reference) worst_reference = to_reference, at_reference = x;
            if (to_library > worst_library) worst_library = to_library, at_library = x;
            ++visited;
        }
    }
    EXPECT_GT(visited, 2'000'000u);
    EXPECT_LE(worst_reference, kUlpBound) << s.name << " at " << std::hexfloat << at_reference;
    EXPECT_LE(worst_library, kUlpBound) << s.name << " at " << std::hexfloat << at_library;
}

INSTANTIATE_TEST_SUITE_P(
    Functions, DetMath,
    ::testing::Values(Sweep{"sin", sin_of, sinl_of, sinf_of, -0x1p28f, 0x1p28f},
                      Sweep{"cos", cos_of, cosl_of, cosf_of, -0x1p28f, 0x1p28f},
                      // Below -150 and above 128 the results are 0 and infinity.
                      Sweep{"exp", exp_of, expl_of, expf_of, -150.0f, 128.0f}),
    [](const ::testing::TestParamInfo<Sweep>& info) { return info.param.name; });

TEST(DetMath, EdgesOfTheRanges) {
    constexpr float kInf = std::numeric_limits<float>::infinity();
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    constexpr float kTiny = std::numeric_limits<float>::denorm_min();
    // Signs of zero and the smallest arguments come through unchanged.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(det_sin(-0.0f)), std::bit_cast<std::uint32_t>(-0.0f));
    EXPECT_EQ(det_sin(kTiny), kTiny);
    EXPECT_EQ(det_cos(0.0f), 1.0f);
    EXPECT_EQ(det_exp(0.0f), 1.0f);
    EXPECT_EQ(det_exp(-kTiny), 1.0f);
    // Not numbers in, not numbers out; infinities are no angle.
    for (const float x : {kNaN, kInf, -kInf}) {
        EXPECT_TRUE(std::isnan(det_sin(x))) << x;
        EXPECT_TRUE(std::isnan(det_cos(x))) << x;
    }
    EXPECT_TRUE(std::isnan(det_exp(kNaN)));
    // Underflow and overflow, and the last finite values on either side.
    EXPECT_EQ(det_exp(-kInf), 0.0f);
    EXPECT_EQ(det_exp(-1e30f), 0.0f);
    EXPECT_EQ(det_exp(-104.0f), 0.0f);
    EXPECT_EQ(det_exp(-103.0f), std::exp(-103.0f));  // subnormal
    EXPECT_EQ(det_exp(88.72f), std::exp(88.72f));
    EXPECT_EQ(det_exp(88.73f), kInf);
    EXPECT_EQ(det_exp(kInf), kInf);
    // Huge angles are folded, not the true sine, but still a sine's value.
    for (const float x : {0x1p28f, 3.0e9f, -7.5e20f, std::numeric_limits<float>::max()}) {
        EXPECT_LE(std::abs(det_sin(x)), 1.0f) << x;
        EXPECT_LE(std::abs(det_cos(x)), 1.0f) << x;
    }
}

TEST(DetMath, DirectionIsCosineAndSineOfOneAngle) {
    for (int i = -4000; i <= 4000; ++i) {
        const float a = 0.37f * static_cast<float>(i);
        const Vec2 d = det_direction(a);
        EXPECT_EQ(d.x, det_cos(a)) << a;
        EXPECT_EQ(d.y, det_sin(a)) << a;
        EXPECT_NEAR(d.length_squared(), 1.0f, 2e-7f) << a;
    }
}

}  // namespace
}  // namespace graincove
