// Placeholder until the step lands: plain motion only.
#include "simulation_loop/step.h"

namespace graincove {

void step(Simulation& simulation, float dt, QualityTriple) {
    for (Particle& p : simulation.particles) p.position += p.velocity * dt;
}

}  // namespace graincove
