#pragma once
// How one particle looks on screen: its display colour, display radius, glow
// and the copies drawn across a wrapping border. The renderer and the hover
// pick both use these, so what is picked is what is drawn.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string_view>

#include "core/particle.h"
#include "core/rect.h"
#include "elements/element.h"

namespace graincove {

/// Render modes, chosen with the keys 1, 2, 3.
enum RenderMode : std::uint8_t { kRenderNormal = 0, kRenderBloom = 1, kRenderSmoothMetaball = 2 };
inline constexpr std::array<std::string_view, 3> kRenderModeNames{"Normal", "Bloom", "Smooth Metaball"};

/// A mode byte outside 0..2 is drawn (and named) as Normal.
constexpr RenderMode render_mode_from(std::uint8_t mode) {
    return mode <= kRenderSmoothMetaball ? static_cast<RenderMode>(mode) : kRenderNormal;
}

namespace display_detail {
// NaN goes to `hi`: a broken field gives a visible but finite colour.
inline float clamp01(float v) { return std::fmax(0.0f, std::fmin(v, 1.0f)); }
inline float mix(float a, float b, float t) { return a + (b - a) * t; }
}  // namespace display_detail

/// Colour a particle is drawn in: its element's colour for its state, darkened
/// toward mud when a powder is wet, tinted toward orange when hot, and at a
/// tenth of its alpha when it is vapour and `faint_vapour` is set.
inline Colour display_colour(const Particle& p, bool faint_vapour) {
    using namespace display_detail;
    Colour c = element_colour(p.element, p.state);
    if (is_granular(p.element)) {
        const float wet = clamp01(p.level_a) * 0.42f;
        c.r = mix(c.r, 0.47843137f, wet);
        c.g = mix(c.g, 0.39607844f, wet);
        c.b = mix(c.b, 0.2627451f, wet);
    }
    const float heat = (p.element == el::Fire || p.element == el::Plasma)
                           ? 0.72f
                           : clamp01((p.temperature - 72.0f) / 190.0f) * 0.48f;
    c.r = mix(c.r, 1.0f, heat);
    c.g = mix(c.g, 0.7764706f, heat);
    c.b = mix(c.b, 0.29803923f, heat);
    if (faint_vapour && p.state == MatterState::Vapour) c.a *= 0.1f;
    return c;
}

/// Radius a particle is drawn with: vapour spreads, liquids swell a little
/// (water-like ones more) so that they read as continuous.
inline float display_radius(const Particle& p) {
    switch (p.state) {
        case MatterState::Vapour: return p.radius * 1.45f;
        case MatterState::Molten: return p.radius * (is_watery(p.element) ? 1.32f : 1.08f);
        case MatterState::Solid: break;
    }
    return p.radius;
}

/// Bloom strength 0..1: grows with the square of the heat above 22 degrees;
/// "Fire", "Plasma" and "Stardust" glow even when cold.
inline float glow(const Particle& p) {
    float base = 0.0f;
    if (p.element == el::Stardust) base = 0.08f;
    else if (p.element == el::Plasma) base = 0.42f;
    else if (p.element == el::Fire) base = 0.34f;
    const float t = display_detail::clamp01((p.temperature - 22.0f) / 280.0f);
    return std::fmin(1.0f, t * t + base);
}

/// Centres at which a disc is drawn: itself, plus, in a wrapping world, its
/// copies on the far side of every edge the disc crosses (up to four).
struct WrapCopies {
    std::array<Vec2, 4> centres;
    int count = 1;
};

inline WrapCopies wrap_copies(Vec2 position, float radius, const Rect& world, bool wrap) {
    WrapCopies out;
    out.centres[0] = position;
    if (!wrap) return out;
    float dx = 0.0f;
    float dy = 0.0f;
    if (position.x - radius < world.x) dx = world.w;
    else if (position.x + radius > world.x + world.w) dx = -world.w;
    if (position.y - radius < world.y) dy = world.h;
    else if (position.y + radius > world.y + world.h) dy = -world.h;
    if (dx != 0.0f) out.centres[out.count++] = {position.x + dx, position.y};
    if (dy != 0.0f) out.centres[out.count++] = {position.x, position.y + dy};
    if (dx != 0.0f && dy != 0.0f) out.centres[out.count++] = {position.x + dx, position.y + dy};
    return out;
}

}  // namespace graincove
