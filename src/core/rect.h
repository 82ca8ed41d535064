#pragma once

#include "core/vec2.h"

namespace graincove {

/// Axis-aligned rectangle (left, top, width, height) in canvas units, y down.
struct Rect {
    float x = 0.0f;
    float y = 0.0f;
    float w = 0.0f;
    float h = 0.0f;

    /// Inclusive on all four edges: a point on an edge counts as inside.
    constexpr bool contains(Vec2 p) const {
        return p.x >= x && p.x <= x + w && p.y >= y && p.y <= y + h;
    }
    constexpr Vec2 centre() const { return {x + w * 0.5f, y + h * 0.5f}; }
    constexpr bool operator==(const Rect&) const = default;
};

/// Offset from `from` to `to`; under wrap, the shortest one across the
/// world's periods (one period at most).
constexpr Vec2 wrapped_offset(Vec2 from, Vec2 to, const Rect& world, bool wrap) {
    Vec2 d = to - from;
    if (wrap) {
        if (d.x > 0.5f * world.w) d.x -= world.w;
        else if (d.x < -0.5f * world.w) d.x += world.w;
        if (d.y > 0.5f * world.h) d.y -= world.h;
        else if (d.y < -0.5f * world.h) d.y += world.h;
    }
    return d;
}

}  // namespace graincove
