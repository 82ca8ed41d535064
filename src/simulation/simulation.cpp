/*
 * Implements the simulation's add, clear and counts. It also derives, from the current settings,
 * the border, interaction options and chemistry scene that passes take as arguments. `validate`
 * checks the array against that same border mode.
 */
#include "simulation/simulation.h"

#include <algorithm>

#include "chemistry/chemistry.h"
#include "core/repair.h"
#include "core/validate.h"

namespace graincove {

Simulation::Simulation(std::size_t capacity_hint) : grid(capacity_hint) {
    // The reserve is capped at kMaxParticles + kMaxPhotons whatever the hint; the grid is built
    // from the hint uncapped.
    particles.reserve(std::min(capacity_hint, kMaxParticles + kMaxPhotons));
}

bool Simulation::add(Particle p) {
    // A refused record leaves the array unchanged; only the repaired copy is stored.
    if (!repair_particle(p)) return false;
    particles.push_back(p);
    return true;
}

void Simulation::clear() {
    particles.clear();
    bonds.reset();
    // The grid is rebuilt at once so it matches the empty array, with the wrap flag taken from the
    // current border mode.
    grid.build(particles, world, settings().border_mode == kBorderWrap);
}

std::size_t Simulation::count_of(Element e) const {
    return static_cast<std::size_t>(
        std::count_if(particles.begin(), particles.end(), [e](const Particle& p) { return p.element == e; }));
}

BorderOperation border_for(const SimSettings& s, const Rect& world) {
    // Modes numbered up to Wall are kept as they are; any larger value becomes Void.
    const std::uint32_t mode = s.border_mode <= kBorderWall ? s.border_mode : kBorderVoid;
    return {world, mode, s.border_mode == kBorderWall && s.perfect_elasticity};
}

void apply_border_from_settings(Particle& p, const Rect& world) { apply_border(p, border_for(settings(), world)); }

InteractionOptions interaction_options(const SimSettings& s) {
    return {bond_setting_multiplier(s.solid_bonds),
            {pair_reaction_screen(), pair_may_react, react_gated_pair, reacts_beyond_reach(), pair_reaction_reach()}};
}

ChemistryScene chemistry_scene(Simulation& simulation) {
    return {simulation.particles, simulation.grid, simulation.chemistry, border_for(settings(), simulation.world)};
}

std::string validate(const Simulation& simulation) {
    return validate_particles(simulation.particles, simulation.bonds, simulation.world, settings().border_mode);
}

}  // namespace graincove
