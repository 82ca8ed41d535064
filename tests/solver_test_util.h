#pragma once
// Small builders shared by the solver tests.

#include <cstddef>
#include <vector>

#include "core/create.h"
#include "core/particle.h"
#include "core/random.h"
#include "core/settings.h"
#include "elements/element.h"
#include "solver/pair_math.h"

namespace graincove::testing {

/// A particle at rest at (x, y), 22 degrees unless given.
inline Particle at_rest(Element e, float x, float y, float temperature = 22.0f) {
    Particle p = create_particle(e, x, y, temperature);
    p.velocity = {0.0f, 0.0f};
    return p;
}

/// The same particle forced into a matter state (mass follows the state).
inline Particle in_state(Particle p, MatterState s) {
    p.state = s;
    p.mass = mass_for(p.element, s);
    return p;
}

/// A large walled world where nothing touches an edge.
inline PairContext open_world(float restitution = 0.0f) {
    return PairContext{Rect{0.0f, 0.0f, 1024.0f, 1024.0f}, restitution, false};
}

/// Minimum-image distance of two particles.
inline float distance(const Particle& a, const Particle& b, const PairContext& ctx) {
    return pair_displacement(a, b, ctx).length();
}

/// Relative velocity of b with respect to a along the line a -> b.
inline float normal_speed(const Particle& a, const Particle& b, const PairContext& ctx) {
    const Vec2 d = pair_displacement(a, b, ctx);
    return (b.velocity - a.velocity).dot(d / d.length());
}

}  // namespace graincove::testing
