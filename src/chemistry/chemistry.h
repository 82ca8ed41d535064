#pragma once
// Entry points of the chemistry: the pair, single and triple passes of the
// reaction table, the material reactions, life chemistry and spawning.

#include <array>
#include <cstdint>

#include "chemistry/chemistry_workspace.h"
#include "core/particle.h"

namespace graincove {

/// Fast pre-filter: may this pair react at all? (It reads element, state
/// and temperature only.)
bool reaction_gate(const Particle& a, const Particle& b);
bool reaction_gate(const ParticleKind& a, const ParticleKind& b);
/// Pair pass for two touching particles at distance `d` (radius sum `s`,
/// unit normal `n` from a to b). True when the pair was consumed.
bool react_pair(Particle& a, Particle& b, float d, float s, Vec2 n);
/// `react_pair` for a pair that has just passed `pair_may_react` (the
/// interaction pass asks first).
bool react_gated_pair(Particle& a, Particle& b, float d, float s, Vec2 n);
/// The interaction pass's pre-filter: a pair with exactly one "Stardust"
/// always goes on to its contact rule; any other pair needs a reaction row
/// for its two elements (without one `react_gated_pair` does nothing) and
/// the consent of `reaction_gate`.
bool pair_may_react(const ParticleKind& a, const ParticleKind& b);
/// `pair_may_react` by element pair (a x 90 + b): 0 never, 1 always, 2 as
/// `pair_may_react` says for the two particles (it depends on their state
/// and temperature).
const std::uint8_t* pair_reaction_screen();
/// Farthest a pair reacts, in radius sums, unless one of the two is marked
/// in `reacts_beyond_reach()` (by element: "Proton", "Neutron", "Photon"):
/// `react_pair` and `react_gated_pair` leave any other pair farther apart
/// untouched.
float pair_reaction_reach();
const std::uint8_t* reacts_beyond_reach();

namespace detail {
/// One-reactant rows per element (reaction_table.cpp): most elements have
/// none, so the per-particle call below usually ends at this lookup.
extern const std::array<std::uint8_t, kElementCount> single_row_count;
bool react_single_rows(Particle& p);
}  // namespace detail

/// Single-particle pass; true when a reaction fired for the particle.
inline bool react_single(Particle& p) {
    return p.element < kElementCount && detail::single_row_count[p.element] != 0 && detail::react_single_rows(p);
}

/// The chemistry of the "reactions" stage (after decay and the photon cap):
/// triple pass, wet-soil search and life chemistry, each only when the
/// elements it needs are present.
void chemistry_reactions_stage(const ChemistryScene& scene);

}  // namespace graincove
