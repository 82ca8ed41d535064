// Placeholder until the Barnes-Hut tree lands.
#include "simulation_loop/gravity.h"

namespace graincove {

void compute_particle_gravity(std::span<Particle> particles, const Rect&, float, const IdentityMap*, GravityTree&) {
    for (Particle& p : particles) p.particle_gravity_accel = {};
}

}  // namespace graincove
