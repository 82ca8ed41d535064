/*
 * Builds and empties the simulation's particle array, rebuilding the spatial grid on clear and
 * counting particles of one element by a linear scan.
 */
#include "core/simulation.h"

#include <algorithm>

#include "core/repair.h"
#include "core/settings.h"

namespace graincove {

Simulation::Simulation(std::size_t capacity_hint) : grid(capacity_hint) {
    // The reservation is capped at the particle and photon limits together, so an oversized hint
    // cannot reserve more than the store may ever hold.
    particles.reserve(std::min(capacity_hint, kMaxParticles + kMaxPhotons));
}

bool Simulation::add(Particle p) {
    if (!repair_particle(p)) return false;
    particles.push_back(p);
    return true;
}

void Simulation::clear() {
    particles.clear();
    grid.build(particles, world, settings().border_mode == kBorderWrap);
}

std::size_t Simulation::count_of(Element e) const {
    return static_cast<std::size_t>(
        std::count_if(particles.begin(), particles.end(), [e](const Particle& p) { return p.element == e; }));
}

}  // namespace graincove
