#pragma once
// Particle-to-particle gravity, the "fields" stage: a Barnes-Hut quadtree
// over every particle but the fast ones.

#include <cstdint>
#include <span>

#include "core/bond_table.h"
#include "core/identity_map.h"
#include "core/particle.h"
#include "core/rect.h"
#include "core/workers.h"
#include "physics/gravity_tree.h"

namespace graincove {

/// What ties bonded particles together for particle gravity: their bond
/// slots and identity -> index. Both null when bonds are not followed.
struct BondedGroups {
    const BondTable* bonds = nullptr;
    const IdentityMap* map = nullptr;
};

/// Rewrites every `particle_gravity_accel` for the "Particle Gravity: "
/// level `level` (0 Off .. 5 XHigh; off clears them) with the tree's
/// opening threshold chosen by `solver_quality`. With `bonded`, bonded
/// structures accelerate as one piece. Only clears for dt <= 0. The sums
/// run on `workers`; the result does not depend on their number.
void compute_particle_gravity(std::span<Particle> particles, const Rect& world, float dt, std::uint32_t level,
                              std::uint32_t solver_quality, const BondedGroups& bonded, GravityTree& tree,
                              const Workers& workers = Workers::serial());

}  // namespace graincove
