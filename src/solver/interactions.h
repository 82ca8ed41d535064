#pragma once
// Soft pair interactions: cohesion, near-field and pressure forces, friction,
// heat exchange and the hand-over of reacting pairs to chemistry.

#include <cstddef>
#include <cstdint>
#include <span>

#include "core/particle.h"
#include "core/workers.h"
#include "elements/element.h"
#include "solver/body.h"
#include "solver/contact.h"
#include "solver/pair_math.h"
#include "solver/grid.h"

namespace graincove {

/// Multiplier of solid cohesion for a "Solid Bonds: " setting: 0.2, 0.4,
/// 0.75, 1.1, 1.45 for XLow..XHigh; 0.75 for any other stored value.
float bond_setting_multiplier(std::uint32_t solid_bonds);

/// Thermal expansion of a particle's pressure reach: 1 up to 50 degrees,
/// then 1 + (T - 50) / 100, at most 5 ("Proton", "Neutron", "Photon": 1).
inline float thermal_expansion(const ElementTraits& t, float temperature) {
    if (t.fast || !(temperature > kExpansionThreshold)) return 1.0f;
    return clamped(1.0f + (temperature - kExpansionThreshold) / 100.0f, 1.0f, 5.0f);
}
template <class P>
float thermal_expansion(const P& p) {
    return thermal_expansion(traits(p.element), p.temperature);
}

/// The chemistry of a touching pair, as the interaction pass hands it over:
/// the step binds it to the reaction engine, the solver knows no reaction.
/// Empty: nothing reacts.
struct PairChemistry {
    /// Answers of the pre-filter by element pair (a x 90 + b): whether the
    /// pair may react never, always, or as `may_react` says for the two
    /// particles. Looked up in the pair loop, so most pairs need no call.
    enum Screen : std::uint8_t { kNever = 0, kAlways = 1, kAsked = 2 };
    const std::uint8_t* screen = nullptr;
    /// May the pair react at all? A cheap pre-filter without side effects.
    bool (*may_react)(const ParticleKind& a, const ParticleKind& b) = nullptr;
    /// Reactions of a pair that passed `may_react`, at distance `d` (radius
    /// sum `s`, unit normal `n` from a to b); true when the pair was consumed.
    bool (*react)(Particle& a, Particle& b, float d, float s, Vec2 n) = nullptr;
    /// `react` leaves a pair farther apart than `reach` radius sums alone
    /// unless one of its elements is marked here (by element): the pass then
    /// spares such a pair the round trip through the whole records. Without
    /// the table every pair that may react is handed over.
    const std::uint8_t* reacts_beyond_reach = nullptr;
    float reach = 0.0f;
};

/// What the interaction pass takes from the settings and the chemistry.
struct InteractionOptions {
    /// `bond_setting_multiplier` of the "Solid Bonds: " setting.
    float bond_setting = 0.75f;
    PairChemistry chemistry;
};

/// One pair of the interaction pass; `scale` is the substep time of one
/// iteration, seconds.
void interact_pair(std::span<Particle> particles, std::size_t a, std::size_t b, const PairContext& ctx, float scale,
                   const InteractionOptions& options = {});

/// Runs `iterations` sweeps, each rebuilding the grid; the first in
/// `ctx.direction`, the next ones alternating.
void interaction_pass(std::span<Particle> particles, SpatialGrid& grid, const PairContext& ctx, float substep_dt,
                      std::uint64_t iterations, const InteractionOptions& options = {},
                      const Workers& workers = Workers::serial());
/// The same over the substep's bodies; `particles` (same order) are the
/// whole records that chemistry works on.
void interaction_pass(std::span<Body> bodies, std::span<Particle> particles, SpatialGrid& grid, const PairContext& ctx,
                      float substep_dt, std::uint64_t iterations, const InteractionOptions& options = {},
                      const Workers& workers = Workers::serial());

}  // namespace graincove
