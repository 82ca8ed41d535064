#pragma once
// The whole simulation state: the particle array and the reusable workspaces
// of the passes that run over it. Workspaces are cleared, never freed.

#include <cstddef>
#include <string>
#include <vector>

#include "chemistry/chemistry_workspace.h"
#include "core/create.h"
#include "core/bond_table.h"
#include "core/identity_map.h"
#include "core/particle.h"
#include "core/rect.h"
#include "core/settings.h"
#include "physics/border.h"
#include "physics/gravity_tree.h"
#include "simulation/step_workspace.h"
#include "solver/grid.h"
#include "solver/interactions.h"

namespace graincove {

struct Simulation {
    std::vector<Particle> particles;
    BondTable bonds;                   ///< bond slots of the rigid particles that bonded
    SpatialGrid grid;
    GravityTree gravity_tree;
    /// Simulation area (x, y, width, height), canvas units; borders and the
    /// gravity tree's root use it.
    Rect world{0.0f, 0.0f, 1280.0f, 720.0f - 96.0f};

    IdentityMap identity_map;          ///< identity -> index while bonds are followed
    bool identity_map_valid = false;   ///< the map matches the array
    StepWorkspace step;                ///< spawn list and stage scratch
    ChemistryWorkspace chemistry;      ///< triple-pass scratch

    Simulation() = default;
    /// Reserves the array and workspaces for about `capacity_hint` particles.
    explicit Simulation(std::size_t capacity_hint);

    /// Appends a particle (every spawner appends; nothing inserts). A record
    /// from `create_particle` is stored as it is; any other is first made
    /// sound by `repair_particle` (core/repair.h), which refuses a record
    /// without a valid element or a usable position. Returns whether the
    /// record was stored.
    bool add(Particle p);
    /// Empties the particle array and rebuilds the grid for no particles;
    /// settings are unchanged.
    void clear();
    std::size_t count() const { return particles.size(); }
    std::size_t count_of(Element e) const;
};

/// The border the settings `s` select over `world`: the border mode (an
/// unknown one acts as Void) and whether walls reflect (Wall with perfect
/// elasticity).
BorderOperation border_for(const SimSettings& s, const Rect& world);
/// `apply_border` with the border of the current settings.
void apply_border_from_settings(Particle& p, const Rect& world);

/// The interaction pass's options under the settings `s`: the cohesion of
/// "Solid Bonds: " and the pair chemistry of the reaction engine.
InteractionOptions interaction_options(const SimSettings& s);

/// The chemistry scene of `simulation` with the border of the current
/// settings (for tools and tests; the step builds its own from its params).
ChemistryScene chemistry_scene(Simulation& simulation);

/// `validate_particles` over the simulation's array, world and the current
/// border mode: empty when every invariant holds, else the first violation.
std::string validate(const Simulation& simulation);

}  // namespace graincove
