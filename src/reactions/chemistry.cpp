// Placeholder until chemistry lands: nothing reacts.
#include "reactions/chemistry.h"

namespace graincove {

bool reaction_gate(const Particle&, const Particle&) { return false; }
bool react_pair(Particle&, Particle&, float, float, Vec2) { return false; }
bool react_single(Particle&) { return false; }
void chemistry_reactions_stage(Simulation&) {}
void chemistry_post_early(Simulation&) {}
void chemistry_post_late(Simulation&) {}

}  // namespace graincove
