#pragma once
// Making particles: every spawner creates its particles here, and every
// reaction that turns a particle into another element goes through
// `convert_particle`.

#include "core/particle.h"
#include "elements/element.h"

namespace graincove {

/// A complete new particle; takes the next identity and draws from the
/// global generator (velocity, then Photon/Neutron timers).
Particle create_particle(Element e, float x, float y, float temperature);

/// Turns a particle into another element in place, keeping identity,
/// position, velocity and bonds. Same element: masses are kept.
void convert_particle(Particle& p, Element e, float temperature);

}  // namespace graincove
