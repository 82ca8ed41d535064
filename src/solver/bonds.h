#pragma once
// Solid bonds of rigid elements, and the relax and structure passes.

#include <cstddef>
#include <span>

#include "core/grid.h"
#include "core/particle.h"
#include "solver/contact.h"
#include "solver/solver_workspace.h"

namespace graincove {

/// Rebuilds identity -> index for the current array.
void build_identity_map(std::span<const Particle> particles, IdentityMap& map);

void try_bond(std::span<Particle> particles, std::size_t a, std::size_t b, const PairContext& ctx);
/// Rebuilds the grid and offers the pairs of marker-B cells to `try_bond`.
void bonding_pass(std::span<Particle> particles, SpatialGrid& grid, const PairContext& ctx);
/// Clears every bond slot that no longer qualifies.
void validate_bonds(std::span<Particle> particles, const IdentityMap& map);

void rigid_pair(std::span<Particle> particles, std::size_t a, std::size_t b, const PairContext& ctx, float stiffness);
void settle_pair(std::span<Particle> particles, std::size_t a, std::size_t b, const PairContext& ctx, float stiffness);

/// Grid build + one sweep through `settle_pair`.
void relax_pass(std::span<Particle> particles, SpatialGrid& grid, const PairContext& ctx, float stiffness);
/// Grid build + one sweep of marker-A cells through `rigid_pair`.
void structure_pass(std::span<Particle> particles, SpatialGrid& grid, const PairContext& ctx, float stiffness);
/// Breaks over-stretched or no longer bondable bonds and pulls the others
/// toward their rest length by a fraction scaled by `bond_factor`.
void bond_pass(std::span<Particle> particles, const IdentityMap& map, const PairContext& ctx, float bond_factor);

}  // namespace graincove
