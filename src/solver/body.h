#pragma once
// The part of a particle the pair passes read and write, in one cache line.
//
// Within a substep the step copies every particle's body into an array of
// the same order (`load_bodies`), the grid builds and pair passes work on
// that array, and the end of the substep writes back what they change
// (`store_bodies`). A pass over bodies streams 64 bytes per particle
// instead of touching 256-byte records, and the terms every pair needs of a
// particle (inverse mass, effective radius) are worked out once per
// substep instead of once per pair. Only chemistry needs the whole record:
// the interaction pass writes a reacting pair back first and reloads it after.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "core/particle.h"
#include "elements/traits.h"

namespace graincove {

/// 1 / max(mass, 0.01); a NaN mass counts as 0.01.
inline float inverse_mass(float mass) { return 1.0f / (mass > 0.01f ? mass : 0.01f); }

/// Radius scaled by the element/state factor; granular Solid particles also
/// shrink by 0.05 x their wetness (`level_a`).
template <class P>
float scaled_radius(const P& p) {
    const ElementTraits& t = traits(p.element);
    const auto v = static_cast<unsigned>(p.state);
    const unsigned s = v < 3 ? v : 2;
    float factor = t.radius_factor[s];
    if (s == 0) factor -= t.wet_shrink * p.level_a;
    return p.radius * factor;
}

struct alignas(64) Body {
    Vec2 position;                 ///< canvas units
    Vec2 velocity;                 ///< canvas units per second
    float radius = 4.0f;
    float mass = 0.0f;
    float temperature = 0.0f;
    float level_a = 0.0f;
    float impact_stress = 0.0f;
    float inv_mass = 0.0f;         ///< inverse_mass(mass)
    float mass_term = 0.0f;        ///< 1 / inv_mass
    float effective_radius = 0.0f; ///< scaled_radius of the particle
    std::uint64_t id = 0;
    Element element = 0;
    MatterState state = MatterState::Solid;
    std::uint8_t expired = 0;
    std::uint8_t held = 0;         ///< the grains' static friction held it in the previous substep
};
static_assert(sizeof(Body) == 64, "a body is one cache line");

/// The body of a particle as it is now.
inline Body load_body(const Particle& p) {
    Body b;
    b.position = p.position;
    b.velocity = p.velocity;
    b.radius = p.radius;
    b.mass = p.mass;
    b.temperature = p.temperature;
    b.level_a = p.level_a;
    b.impact_stress = p.impact_stress;
    b.inv_mass = inverse_mass(p.mass);
    b.mass_term = 1.0f / b.inv_mass;
    b.effective_radius = scaled_radius(p);
    b.id = p.id;
    b.element = p.element;
    b.state = p.state;
    b.expired = p.expired;
    return b;
}

/// `load_body` for a body whose particle chemistry has just worked on: the
/// derived terms are worked out again only when what they derive from
/// changed (they come out the same otherwise).
inline void reload_body(Body& b, const Particle& p) {
    const bool same_mass = p.mass == b.mass;
    const bool same_shape = p.element == b.element && p.state == b.state && p.radius == b.radius &&
                            p.level_a == b.level_a;
    b.position = p.position;
    b.velocity = p.velocity;
    b.temperature = p.temperature;
    b.impact_stress = p.impact_stress;
    b.expired = p.expired;
    b.id = p.id;
    if (!same_mass) {
        b.mass = p.mass;
        b.inv_mass = inverse_mass(p.mass);
        b.mass_term = 1.0f / b.inv_mass;
    }
    if (!same_shape) {
        b.radius = p.radius;
        b.level_a = p.level_a;
        b.element = p.element;
        b.state = p.state;
        b.effective_radius = scaled_radius(p);
    }
}

/// Writes back what the pair passes change: position, velocity, temperature
/// and impact stress. (Element, state, mass, radius and levels change only
/// through chemistry, which works on the record itself.)
inline void store_body(const Body& b, Particle& p) {
    p.position = b.position;
    p.velocity = b.velocity;
    p.temperature = b.temperature;
    p.impact_stress = b.impact_stress;
}

/// `bodies` becomes the bodies of `particles`, index for index (capacity kept).
void load_bodies(std::span<const Particle> particles, std::vector<Body>& bodies);
/// `store_body` for every index of both arrays (of equal length).
void store_bodies(std::span<const Body> bodies, std::span<Particle> particles);

}  // namespace graincove
