#pragma once
// Heat exchange, ambient exchange, self-heating and cooling, thermal
// agitation, the boiling run-up, and state derivation.

#include "core/particle.h"

namespace graincove {

/// Pair conduction; conserves the sum of the two temperatures.
void conduct(Particle& a, Particle& b, float h);

}  // namespace graincove
