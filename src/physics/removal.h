#pragma once
// Counting and order-preserving removal over the particle array: expired
// particles, the photon cap and the Void border. Survivors keep their
// relative order, so indices stay meaningful to every later pass.

#include <cstddef>
#include <span>
#include <vector>

#include "core/bond_table.h"
#include "core/particle.h"
#include "core/rect.h"

namespace graincove {

/// What a pass over the array learned on the way, so that later stages can
/// skip a pass of their own (every pass over 100k particles costs ~0.7 ms).
struct ParticleTally {
    std::size_t live_photons = 0;   ///< photons not expired
    bool any_expired = false;
    bool any_rigid_bond = false;    ///< a rigid particle holds a bond
    bool known = true;              ///< false: the pass that made it did not look
};

/// Counts live photons and expired particles.
ParticleTally tally_particles(std::span<const Particle> particles);

// Every removal gives the bond entries of the particles that go back to
// `bonds` (which may be null where no particle holds one), and returns how
// many particles went.

/// Order-preserving removal of expired particles.
std::size_t remove_expired(std::vector<Particle>& particles, BondTable* bonds);
/// Keeps at most `limit` live photons (`live_photons` of them exist),
/// removing the earliest in array order; with `drop_expired` expired
/// particles go in the same compaction.
std::size_t cap_photons(std::vector<Particle>& particles, BondTable* bonds, std::size_t limit,
                        std::size_t live_photons, bool drop_expired);

/// What the compaction's read of the array finds.
struct CompactionScan {
    std::size_t photons = 0;   ///< live photons
    bool any_removal = false;  ///< an expired particle, or one outside under Void
    bool pending_products = false;  ///< some particle carries a queued reaction product
};
/// The end of the step: expired particles, photons beyond `limit` (earliest
/// first, counted before the world test) and, when `void_border`, particles
/// whose centre lies outside `world` (edges inclusive) go, in one compaction.
/// Reads the array once and compacts only when something goes. With
/// `known`, the scan of an unchanged array made by an earlier walk
/// (`pressure_effects_and_scan`) stands in for the read.
std::size_t final_compaction(std::vector<Particle>& particles, BondTable* bonds, std::size_t limit, bool void_border,
                             const Rect& world, const CompactionScan* known = nullptr);

}  // namespace graincove
