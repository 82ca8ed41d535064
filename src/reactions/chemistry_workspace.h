#pragma once
// Scratch of the chemistry passes, kept between steps (cleared, not freed).

#include <cstdint>
#include <vector>

#include "core/particle.h"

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
    /// Products queued (process-wide count) when spawning last scanned this
    /// simulation; the first spawn always scans.
    std::uint64_t products_seen = ~std::uint64_t{0};
};

}  // namespace graincove
