#pragma once
// Decay of "Uranium", "Plutonium" and "Neutron", and the lifetimes of
// "Photon".

#include <vector>

#include "core/particle.h"
#include "physics/border.h"
#include "physics/removal.h"

namespace graincove {

/// One step (`dt` seconds, negative counts as 0) of decay and photon
/// lifetimes; emitted particles pass `border` and are appended after the
/// scan (through `spawn_list`, cleared first). Returns the tally of the
/// array after the appends (`bonds` tells whether a rigid particle holds a
/// bond).
ParticleTally decay_stage(std::vector<Particle>& particles, const BondTable& bonds, std::vector<Particle>& spawn_list,
                          float dt, const BorderOperation& border);

}  // namespace graincove
