#pragma once
// Heat exchange, ambient exchange, self-heating and cooling, thermal
// agitation, the boiling run-up, and state derivation. The integrate stage
// runs the per-particle rules in three pieces because the single-particle
// reactions sit between them.

#include "core/bond_table.h"
#include "core/particle.h"
#include "elements/traits.h"

namespace graincove {

inline constexpr float kAmbientExchangeRate = 0.012f;   ///< per second
inline constexpr float kConductionFactor = 0.055f;
inline constexpr float kRunUpOvershoot = 0.5f;          ///< degrees past boiling
inline constexpr float kAgitationAmplitude = 1400.0f;   ///< units/s^2 at full strength
inline constexpr float kAgitationOnset = 0.12f;         ///< of the melting-to-boiling span
inline constexpr float kStardustFlagTemperature = 180.0f;

/// Pair conduction over contact weight `h`; conserves the sum of the two
/// temperatures unless a temperature cap cuts it. Masses and heat capacities
/// play no part. Inline: the interaction pass calls it for every touching
/// pair (of whole particles or of bodies).
template <class P>
void conduct(P& a, P& b, float h) {
    const ElementTraits& ta = traits(a.element);
    const ElementTraits& tb = traits(b.element);
    const float k = (ta.conductivity + tb.conductivity) * 0.5f;
    const float delta = (b.temperature - a.temperature) * k * kConductionFactor * h;
    // A 760-degree neighbour must not heat "Stardust" past its 200-degree
    // cap between two temperature updates.
    // std::fmin with the bound second: a NaN sum gives the cap. Written out,
    // because without fast-math std::fmin is a library call.
    const float ta_new = a.temperature + delta;
    const float tb_new = b.temperature - delta;
    a.temperature = ta_new < ta.temperature_cap ? ta_new : ta.temperature_cap;
    b.temperature = tb_new < tb.temperature_cap ? tb_new : tb.temperature_cap;
}

/// Keeps the temperature within [-273.15, cap] (cap 760, Stardust 200) and
/// re-derives `state`.
void limit_temperature(Particle& p);

/// "Fire" loses 72 and "Plasma" 48 degrees per second (before reactions).
void cool_flames(Particle& p, float dt);

/// The rules after the single-particle reactions: Stardust timer,
/// self-heating and Refrigerant cooling (only when `reacted` is false), hot
/// flag, ambient exchange and clamps, thermal agitation, boiling run-up and
/// the second state update. `was_solid`: the particle was Solid when its
/// update began; a particle that leaves Solid loses all its bonds.
/// (`bonds` may be null where no bond can exist.)
void finish_temperature(Particle& p, float dt, float ambient, bool reacted, bool was_solid, BondTable* bonds);

/// Every per-particle rule in order, with no reaction in between (fast
/// particles are left alone): `limit_temperature`, `cool_flames`,
/// `finish_temperature`.
void update_temperature(Particle& p, float dt, float ambient, BondTable* bonds = nullptr);

}  // namespace graincove
