#pragma once
// The matching engine over the reaction table: selector and row tests,
// product application with pending-product slots, and the triple pass and
// spawning of queued products. The pair and single passes are declared in
// chemistry.h, where the solver and the step call them.

#include <cstdint>
#include <span>

#include "chemistry/chemistry_workspace.h"
#include "chemistry/reaction_table.h"
#include "core/particle.h"

namespace graincove {

/// Most pending products spawned by one call of `spawn_pending_products`.
inline constexpr int kMaxSpawnsPerStep = 512;
/// Reach of the triple pass around each particle, canvas units.
inline constexpr float kTripleReach = 18.0f;

/// Does the particle satisfy the selector?
bool selector_matches(Selector selector, const Particle& p);

/// Eligibility of a row for reactants already placed in position order:
/// stress, refractory period, temperature condition. `reactants.size()`
/// must be the row's reactant count.
bool row_check(const ReactionRow& row, std::span<Particle* const> reactants);

/// Applies a row's products to reactants in position order at reaction
/// temperature `temperature`: conversions, removals, pending products queued
/// on the first surviving reactant. Does not set refractory markers.
void apply_products(const ReactionRow& row, std::span<Particle* const> reactants, float temperature);

/// Sets `reaction_mark`, `cooldown` and `age` on every participant when the
/// row's number has a refractory period.
void set_refractory_markers(const ReactionRow& row, std::span<Particle* const> reactants);

/// Queues a product on a particle's first empty pending slot; false (the
/// product is lost) when all four are taken.
bool queue_product(Particle& host, Element element, float temperature);

/// Tries the three-reactant rows on A, B, C in the six orderings; carries
/// out the first that passes. True when one did.
bool react_triple(Particle& a, Particle& b, Particle& c);

/// The triple pass; the grid must have been built for the current array.
void react_triples(const ChemistryScene& scene);

/// Spawns queued products beside their hosts (at most 512 per call; the
/// rest are dropped) and empties every pending slot. Returns the number
/// spawned. (The step calls it only when its pressure walk saw a pending
/// product.)
int spawn_pending_products(const ChemistryScene& scene);

}  // namespace graincove
