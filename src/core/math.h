#pragma once
// Clamps written as comparisons: std::fmin / std::fmax are library calls
// without fast-math, and these sit in the pair loops. Each says what a NaN
// argument gives.

namespace graincove {

/// max(v, lo) for a constant bound; NaN gives the bound.
constexpr float at_least(float v, float lo) { return v > lo ? v : lo; }
/// min(v, hi) for a constant bound; NaN gives the bound.
constexpr float at_most(float v, float hi) { return v < hi ? v : hi; }
/// clamp(v, lo, hi); NaN gives lo.
constexpr float clamped(float v, float lo, float hi) { return at_most(at_least(v, lo), hi); }

}  // namespace graincove
