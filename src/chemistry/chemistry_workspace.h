#pragma once
// Scratch of the chemistry passes, kept between steps (cleared, not freed),
// and the scene the passes of one step work on.

#include <cstdint>
#include <vector>

#include "core/particle.h"
#include "physics/border.h"
#include "solver/grid.h"

namespace graincove {

/// What the triple pass's neighbour scans read of one particle.
struct TripleEntry {
    Vec2 position;
    std::uint32_t blocked = 0;  ///< triple row the particle is refractory for (bit)
    Element element = 0;
    std::uint8_t gone = 0;      ///< removed, takes part in nothing
};

struct ChemistryWorkspace {
    std::vector<TripleEntry> triple_entries;       ///< one per particle, rebuilt by every triple pass
    std::vector<std::uint32_t> neighbours;         ///< candidate list of the triple pass
    std::vector<Element> neighbour_elements;       ///< their elements (0xFF once removed)
    std::vector<std::uint32_t> neighbour_masks;    ///< triple rows each can share with the current particle
    std::vector<Particle> births;           ///< bacteria born this step, appended after the pass
};

/// What the once-per-step chemistry passes work on: the particle array (they
/// append births and products), a grid for neighbour searches, their
/// scratch, and the border that new particles pass.
struct ChemistryScene {
    std::vector<Particle>& particles;
    SpatialGrid& grid;
    ChemistryWorkspace& workspace;
    BorderOperation border;
    bool wraps() const { return border.mode == kBorderWrap; }
};

}  // namespace graincove
