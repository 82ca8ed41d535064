// The chemistry's entry points in the simulation step.

#include "chemistry/chemistry.h"

#include <array>

#include "chemistry/material_reactions.h"
#include "chemistry/reaction_engine.h"
#include "elements/element.h"

namespace graincove {

void chemistry_reactions_stage(const ChemistryScene& scene) {
    // One cheap scan decides which once-per-step passes can do anything;
    // the grid is rebuilt only when one of them needs neighbours.
    std::array<bool, kElementCount> present{};
    const std::vector<Particle>& particles = scene.particles;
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

    scene.grid.build(scene.particles, scene.border.world, scene.wraps());
    if (triples) react_triples(scene);

    const PresenceFlags& flags = scene.grid.presence();
    if (flags.has_soil && flags.has_carbon && flags.has_salt_water) wet_soil_organics(scene);
    if (flags.has_organic_matter || flags.has_bacteria) life_chemistry(scene);
}

}  // namespace graincove
