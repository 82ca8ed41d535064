#pragma once
// Solid bonds of rigid elements and the structure pass that keeps rigid
// solids in shape.

#include <cstddef>
#include <span>

#include "core/bond_table.h"
#include "core/identity_map.h"
#include "core/particle.h"
#include "solver/contact.h"
#include "solver/grid.h"
#include "solver/relax.h"

namespace graincove {

/// Bond acceptance band around the lattice spacing 1.2 x contact distance.
inline constexpr float kBondLatticeFactor = 1.2f;
inline constexpr float kBondBandLow = 0.84f;
inline constexpr float kBondBandHigh = 1.08f;
/// A kept bond breaks beyond this multiple of its rest length.
inline constexpr float kBondBreakStretch = 1.65f;

// Bond slots live in the simulation's BondTable (core/bond_table.h).

/// Bonds a bondable pair sitting within 0.84..1.08 of its lattice spacing,
/// when neither names the other yet and both have a free slot.
void try_bond(std::span<Particle> particles, BondTable& bonds, std::size_t a, std::size_t b, const PairContext& ctx);
/// Gives every rigid Solid particle without a bond table entry one, in
/// array order.
void give_bond_entries(std::span<Particle> particles, BondTable& bonds);
/// Rebuilds the grid and offers the pairs of marker-B cells to `try_bond`.
/// On more than one lane the table is not grown: every rigid Solid particle
/// must hold an entry (`give_bond_entries`), and a pair of which one holds
/// none stays unbonded.
void bonding_pass(std::span<Particle> particles, BondTable& bonds, SpatialGrid& grid, const PairContext& ctx,
                  const Workers& workers = Workers::serial());
/// Clears every bond slot that no longer qualifies.
void validate_bonds(std::span<Particle> particles, BondTable& bonds, const IdentityMap& map);

/// Draws a bondable pair toward 1.2 x its contact distance by `stiffness`;
/// other pairs with a rigid Solid member go to `settle_pair` (stiffness 1).
void rigid_pair(std::span<Particle> particles, std::size_t a, std::size_t b, const PairContext& ctx, float stiffness);
/// Grid build + one sweep of the pairs with a rigid Solid member through
/// `rigid_pair` (at most 384 per cell or cell pair).
void structure_pass(std::span<Particle> particles, SpatialGrid& grid, const PairContext& ctx, float stiffness,
                    const Workers& workers = Workers::serial());
/// The same over the substep's bodies.
void structure_pass(std::span<Body> bodies, SpatialGrid& grid, const PairContext& ctx, float stiffness,
                    const Workers& workers = Workers::serial());
/// Breaks over-stretched or no longer bondable bonds and pulls the others
/// toward their rest length by the fraction `bond_factor` (also damping the
/// pair's relative speed along the bond by that fraction).
void bond_pass(std::span<Particle> particles, BondTable& bonds, const IdentityMap& map, const PairContext& ctx,
               float bond_factor);
/// The same moving the substep's bodies (index for index `particles`).
void bond_pass(std::span<Body> bodies, std::span<Particle> particles, BondTable& bonds, const IdentityMap& map,
               const PairContext& ctx, float bond_factor);

}  // namespace graincove
