#pragma once
// The whole simulation state: the particle array and the reusable workspaces
// of the passes that run over it. Workspaces are cleared, never freed.

#include <cstddef>
#include <vector>

#include "core/grid.h"
#include "core/particle.h"
#include "core/rect.h"
#include "reactions/chemistry_workspace.h"
#include "simulation_loop/gravity_tree.h"
#include "simulation_loop/step_workspace.h"
#include "solver/solver_workspace.h"

namespace graincove {

struct Simulation {
    std::vector<Particle> particles;
    SpatialGrid grid;
    GravityTree gravity_tree;
    /// Simulation area (x, y, width, height), canvas units; borders and the
    /// gravity tree's root use it.
    Rect world{0.0f, 0.0f, 1280.0f, 720.0f - 96.0f};

    SolverWorkspace solver;        ///< identity map and pair scratch
    StepWorkspace step;            ///< spawn list and stage scratch
    ChemistryWorkspace chemistry;  ///< triple-pass scratch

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

}  // namespace graincove
