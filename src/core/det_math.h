#pragma once
// Sine, cosine and exponential of a float that give the same bits on every
// x86-64 processor. The C library picks its float functions per processor
// at run time (with or without FMA, AVX2) and the variants round
// differently; these use only additions, multiplications, comparisons and
// (for huge angles) the exact fmod, which every processor rounds alike (the
// build keeps -ffp-contract=off, so no multiply-add is fused behind our
// back).
//
// Each is evaluated in double: a range reduction to a small interval and a
// truncated Taylor polynomial whose error there is below one unit in the
// last place of a double, then one rounding to float. The result is
// therefore within 1 float ulp of the exact value (tests/det_math_test.cpp
// holds them to that against the library over their ranges; checked once
// over every float: below 2^28 sin and cos differ from the library's long
// double result rounded to float in one argument each, by 1 ulp; exp over
// [-150, 128] in none).

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "core/vec2.h"

// Both would break the exact rounding the functions below are built on.
#if defined(__FAST_MATH__)
#error "det_math.h needs IEEE arithmetic: build without -ffast-math"
#endif
#if defined(__FLT_EVAL_METHOD__) && __FLT_EVAL_METHOD__ != 0
#error "det_math.h needs float and double evaluated in their own precision (SSE, not x87)"
#endif

namespace graincove {

namespace det_math_detail {

// Adding and subtracting 1.5 x 2^52 rounds a double of magnitude below 2^51
// to an integer (round to nearest, ties to even) with two exact operations.
inline constexpr double kRoundShift = 0x1.8p52;
inline double round_to_integer(double v) { return (v + kRoundShift) - kRoundShift; }

// pi/2 = kHalfPi1 + kHalfPi2 + kHalfPi3 (error 5e-32 relative). The first two
// have 24 significant bits, so k x kHalfPi1 and k x kHalfPi2 are exact for
// |k| < 2^29, and x - k x kHalfPi1 is exact (the two are within a factor 2).
inline constexpr double kTwoOverPi = 0x1.45f306dc9c883p-1;
inline constexpr double kHalfPi1 = 0x1.921fb4p+0;
inline constexpr double kHalfPi2 = 0x1.4442d0p-24;
inline constexpr double kHalfPi3 = 0x1.8469898cc5170p-48;
inline constexpr double kTwoPi = 0x1.921fb54442d18p+2;
// Below this magnitude the reduction above is exact enough for a float
// result within 1 ulp; beyond it adjacent floats lie 32 radians or more
// apart, and the argument is first folded by fmod (exact) with 2 pi rounded
// to double: the same bits everywhere, not the true sine.
inline constexpr double kReducedLimit = 0x1p28;

// Taylor terms 1/n!; n! is exact in double up to 18!, so each is the
// correctly rounded reciprocal.
inline constexpr double kInv2 = 1.0 / 2.0, kInv3 = 1.0 / 6.0, kInv4 = 1.0 / 24.0, kInv5 = 1.0 / 120.0,
                        kInv6 = 1.0 / 720.0, kInv7 = 1.0 / 5040.0, kInv8 = 1.0 / 40320.0, kInv9 = 1.0 / 362880.0,
                        kInv10 = 1.0 / 3628800.0, kInv11 = 1.0 / 39916800.0, kInv12 = 1.0 / 479001600.0,
                        kInv13 = 1.0 / 6227020800.0, kInv14 = 1.0 / 87178291200.0,
                        kInv15 = 1.0 / 1307674368000.0, kInv16 = 1.0 / 20922789888000.0;

// sin r for |r| <= pi/4: terms to r^15, the first omitted one is below
// 5e-17 there (under half a double ulp of sin r).
inline double sin_kernel(double r) {
    const double z = r * r;
    // Below 2^-27 sin r rounds to r anyway; this keeps the sign of a zero.
    if (z < 0x1p-54) return r;
    const double p =
        -kInv3 + z * (kInv5 + z * (-kInv7 + z * (kInv9 + z * (-kInv11 + z * (kInv13 + z * -kInv15)))));
    return r + (r * z) * p;
}

// cos r for |r| <= pi/4: terms to r^16, the first omitted one below 3e-18.
inline double cos_kernel(double r) {
    const double z = r * r;
    const double p =
        kInv4 + z * (-kInv6 + z * (kInv8 + z * (-kInv10 + z * (kInv12 + z * (-kInv14 + z * kInv16)))));
    return (1.0 - 0.5 * z) + (z * z) * p;
}

// x = quadrant x pi/2 + r with |r| <= pi/4 (slightly more for huge x).
struct Reduced {
    double r;
    unsigned quadrant;  // 0..3
};
inline Reduced reduce_half_pi(double x) {
    if (!(x > -kReducedLimit && x < kReducedLimit)) {
        if (!std::isfinite(x)) return {x - x, 0};  // NaN for NaN and the infinities
        x = std::fmod(x, kTwoPi);
    }
    const double k = round_to_integer(x * kTwoOverPi);
    const double r = ((x - k * kHalfPi1) - k * kHalfPi2) - k * kHalfPi3;
    return {r, static_cast<unsigned>(static_cast<std::int64_t>(k)) & 3u};
}

inline double sin_reduced(Reduced a) {
    switch (a.quadrant) {
        case 0: return sin_kernel(a.r);
        case 1: return cos_kernel(a.r);
        case 2: return -sin_kernel(a.r);
        default: return -cos_kernel(a.r);
    }
}
inline double cos_reduced(Reduced a) {
    switch (a.quadrant) {
        case 0: return cos_kernel(a.r);
        case 1: return -sin_kernel(a.r);
        case 2: return -cos_kernel(a.r);
        default: return sin_kernel(a.r);
    }
}

// ln 2 = kLn2High + kLn2Low; kLn2High has 32 significant bits, so k x
// kLn2High is exact for the |k| <= 217 used below.
inline constexpr double kInvLn2 = 0x1.71547652b82fep+0;
inline constexpr double kLn2High = 0x1.62e42feep-1;
inline constexpr double kLn2Low = 0x1.a39ef35793c76p-33;

}  // namespace det_math_detail

/// sin x (radians), within 1 ulp of the exact value for |x| < 2^28; the
/// same bits on every processor for every argument (NaN for NaN and
/// infinities).
inline float det_sin(float x) {
    using namespace det_math_detail;
    return static_cast<float>(sin_reduced(reduce_half_pi(x)));
}

/// cos x (radians); accuracy and range as det_sin.
inline float det_cos(float x) {
    using namespace det_math_detail;
    return static_cast<float>(cos_reduced(reduce_half_pi(x)));
}

/// (cos a, sin a): the unit vector at angle a (radians) from +x, one
/// reduction for both.
inline Vec2 det_direction(float angle) {
    using namespace det_math_detail;
    const Reduced a = reduce_half_pi(angle);
    return {static_cast<float>(cos_reduced(a)), static_cast<float>(sin_reduced(a))};
}

/// e^x, within 1 ulp of the exact value over the whole float range: 0 below
/// about -103.97, infinity above about 88.72, NaN for NaN.
inline float det_exp(float x) {
    using namespace det_math_detail;
    if (!(x >= -150.0f)) return x < 0.0f ? 0.0f : x;  // far below, -inf: 0; NaN stays NaN
    if (x > 128.0f) return std::numeric_limits<float>::infinity();
    // x = k ln 2 + r with |r| <= ln 2 / 2 (both products exact, the first
    // subtraction exact by Sterbenz's lemma), e^x = 2^k e^r.
    const double xd = x;
    const double k = round_to_integer(xd * kInvLn2);
    const double r = (xd - k * kLn2High) - k * kLn2Low;
    // Terms to r^13: the first omitted one is below 5e-18 for |r| <= 0.35.
    const double p =
        1.0 + r * (1.0 + r * (kInv2 + r * (kInv3 + r * (kInv4 + r * (kInv5 + r * (kInv6 + r * (kInv7 +
        r * (kInv8 + r * (kInv9 + r * (kInv10 + r * (kInv11 + r * (kInv12 + r * kInv13))))))))))));
    // 2^k as a double (k in [-217, 185], a normal number), then one rounding:
    // results in float's subnormal range or beyond its largest value round
    // there correctly too.
    const auto biased = static_cast<std::uint64_t>(static_cast<std::int64_t>(k) + 1023);
    return static_cast<float>(p * std::bit_cast<double>(biased << 52));
}

}  // namespace graincove
