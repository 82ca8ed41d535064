// The chemistry's entry points in the simulation step.

#include "reactions/chemistry.h"

#include <array>

#include "core/settings.h"
#include "material_reactions/material_reactions.h"
#include "physics/elements.h"
#include "reactions/reaction_engine.h"

namespace graincove {

void chemistry_reactions_stage(Simulation& simulation) {
    // One cheap scan decides which once-per-step passes can do anything;
    // the grid is rebuilt only when one of them needs neighbours.
    std::array<bool, kElementCount> present{};
    const std::vector<Particle>& particles = simulation.particles;
    for (std::size_t i = 0; i < particles.size(); ++i) {
        prefetch_ahead(particles, i);
        const Particle& p = particles[i];
        if (!p.expired && p.element < kElementCount) present[p.element] = true;
    }
    const bool triples = live_triple_rows(present) != 0;
    const bool soil = present[el::Dirt] || present[el::Mud];
    const bool wet_soil = soil && present[el::Carbon] && present[el::SaltWater];
    const bool life = present[el::OrganicMatter] || present[el::Bacteria];
    if (!triples && !wet_soil && !life) return;

    simulation.grid.build(simulation.particles, simulation.world, settings().border_mode == kBorderWrap,
                          BondMarkers::Skip);
    if (triples) react_triples(simulation);

    const PresenceFlags& flags = simulation.grid.presence();
    if (flags.has_soil && flags.has_carbon && flags.has_salt_water) wet_soil_organics(simulation);
    if (flags.has_organic_matter || flags.has_bacteria) life_chemistry(simulation);
}

void chemistry_post_early(Simulation&) {
    // Every chemistry pass of the step already ran in the reactions stage or
    // inside the substeps; nothing needs the point between the removal of
    // expired particles and the density swaps.
}

void chemistry_post_late(Simulation& simulation) { spawn_pending_products(simulation); }

}  // namespace graincove
