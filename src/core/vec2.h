/*
 * Defines a plain 2-D float vector with componentwise arithmetic, dot and 2-D cross products, and
 * length. Everything except length can be used in constant expressions.
 */
#pragma once
// Small value types shared by the whole program: a 2-D float vector.

#include <cmath>

namespace graincove {

struct Vec2 {
    float x = 0.0f;
    float y = 0.0f;

    constexpr Vec2() = default;
    constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}

    constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vec2 operator-() const { return {-x, -y}; }
    constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
    constexpr Vec2 operator/(float s) const { return {x / s, y / s}; }
    constexpr Vec2& operator+=(Vec2 o) { x += o.x; y += o.y; return *this; }
    constexpr Vec2& operator-=(Vec2 o) { x -= o.x; y -= o.y; return *this; }
    constexpr Vec2& operator*=(float s) { x *= s; y *= s; return *this; }
    // Equality is exact on both components, with no tolerance.
    constexpr bool operator==(const Vec2&) const = default;

    constexpr float dot(Vec2 o) const { return x * o.x + y * o.y; }
    /// 2-D cross product (z of the 3-D cross product).
    constexpr float cross(Vec2 o) const { return x * o.y - y * o.x; }
    // The squared length skips the square root, which is enough when only comparing distances.
    constexpr float length_squared() const { return x * x + y * y; }
    float length() const { return std::sqrt(length_squared()); }
};

// This overload lets the scalar stand on the left. For example, 2 * (1, 3) gives (2, 6), the same
// as (1, 3) * 2.
constexpr Vec2 operator*(float s, Vec2 v) { return {v.x * s, v.y * s}; }

}  // namespace graincove
