// Placeholder until heat lands.
#include "simulation_loop/heat.h"

namespace graincove {

void conduct(Particle&, Particle&, float) {}

}  // namespace graincove
