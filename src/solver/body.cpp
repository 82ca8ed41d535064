/*
 * Copies each particle into a body at the same index and later writes the pair passes' changes
 * back, prefetching particle records ahead in both loops.
 */
#include "solver/body.h"

#include <cassert>

namespace graincove {

void load_bodies(std::span<const Particle> particles, std::vector<Body>& bodies) {
    bodies.resize(particles.size());
    Body* const out = bodies.data();
    for (std::size_t i = 0; i < particles.size(); ++i) {
        prefetch_ahead(particles, i);
        out[i] = load_body(particles[i]);
    }
}

void store_bodies(std::span<const Body> bodies, std::span<Particle> particles) {
    assert(bodies.size() == particles.size());
    // With asserts off, unequal lengths write back only the shared prefix: 5 bodies and 3
    // particles store indices 0 to 2.
    const std::size_t n = bodies.size() < particles.size() ? bodies.size() : particles.size();
    for (std::size_t i = 0; i < n; ++i) {
        prefetch_ahead(particles, i);
        store_body(bodies[i], particles[i]);
    }
}

}  // namespace graincove
