#pragma once
// Entry points of the chemistry: the pair, single and triple passes of the
// reaction table, the material reactions, life chemistry and spawning.

#include "core/particle.h"
#include "core/simulation.h"

namespace graincove {

/// Fast pre-filter: may this pair react at all?
bool reaction_gate(const Particle& a, const Particle& b);
/// Pair pass for two touching particles at distance `d` (radius sum `s`,
/// unit normal `n` from a to b). True when the pair was consumed.
bool react_pair(Particle& a, Particle& b, float d, float s, Vec2 n);
/// Single-particle pass; true when a reaction fired for the particle.
bool react_single(Particle& p);

/// The chemistry of the "reactions" stage (after decay and the photon cap).
void chemistry_reactions_stage(Simulation& simulation);
/// Post-stage chemistry right after the first removal of expired particles.
void chemistry_post_early(Simulation& simulation);
/// Post-stage chemistry after the pressure effects (spawns pending products).
void chemistry_post_late(Simulation& simulation);

}  // namespace graincove
