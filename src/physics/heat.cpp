// Temperature rules of one particle per substep.
#include "physics/heat.h"

#include <algorithm>
#include <cmath>

#include "core/random.h"
#include "core/settings.h"
#include "elements/element.h"
#include "elements/traits.h"

namespace graincove {

namespace {

constexpr float kFireCooling = 72.0f;         // degrees per second
constexpr float kPlasmaCooling = 48.0f;
constexpr float kRefrigerantCooling = 10.0f;
constexpr float kRadioactiveHeating = 0.45f;

// Per-particle LCG (Numerical Recipes constants) so agitation needs no shared
// generator and stays deterministic per particle.
std::uint32_t next_seed(std::uint32_t& s) {
    s = s * 1664525u + 1013904223u;
    return s;
}

// Maps a 32-bit output to [-1, 1) from its top 24 bits.
float signed_unit(std::uint32_t u) { return 2.0f * static_cast<float>(u >> 8) * (1.0f / 16777216.0f) - 1.0f; }

float clamp_temperature(float t, float cap) {
    // A NaN temperature becomes the ceiling and then the cap instead of
    // spreading (as std::fmin would do it; written out, because without
    // fast-math std::fmin and std::fmax are library calls).
    t = t < kTemperatureCeiling ? t : kTemperatureCeiling;
    t = t > kTemperatureFloor ? t : kTemperatureFloor;
    return t < cap ? t : cap;
}

}  // namespace

void limit_temperature(Particle& p) {
    const ElementTraits& t = traits(p.element);
    p.temperature = std::max(std::min(p.temperature, t.temperature_cap), kTemperatureFloor);
    p.state = state_from_traits(t, p.temperature);
}

void cool_flames(Particle& p, float dt) {
    if (p.element == el::Fire) {
        p.temperature -= kFireCooling * dt;
    } else if (p.element == el::Plasma) {
        p.temperature -= kPlasmaCooling * dt;
    }
}

void finish_temperature(Particle& p, float dt, float ambient, bool reacted, bool was_solid, BondTable* bonds) {
    const Element e = p.element;
    if (!reacted) {
        if (e == el::Stardust) {
            p.reaction_timer = std::max(p.reaction_timer - dt, 0.0f);
            if (p.temperature >= kStardustFlagTemperature && p.reaction_timer == 0.0f) {
                p.flag_b = 1;
                p.reaction_timer = 1.0f + random_uniform();
            }
        } else if (e == el::Uranium || e == el::Plutonium) {
            p.temperature += kRadioactiveHeating * dt;
        } else if (e == el::Refrigerant) {
            p.temperature -= kRefrigerantCooling * dt;
        }
    }

    const ElementTraits& traits_e = traits(e);
    const float melting = traits_e.melting_point;
    const float boiling = traits_e.boiling_point;
    const float span = traits_e.span;
    const float hot_threshold = traits_e.hot_threshold;

    if (p.state != MatterState::Vapour && p.temperature >= hot_threshold) p.flag_a = 1;

    p.temperature += dt * kAmbientExchangeRate * (ambient - p.temperature);
    p.temperature = clamp_temperature(p.temperature, traits_e.temperature_cap);

    if (p.state != MatterState::Vapour && dt > 0.0f) {
        if (e != el::Stardust) {
            const float x = std::clamp((p.temperature - melting) / span, 0.0f, 1.0f);
            const float y = std::clamp((x - kAgitationOnset) / (1.0f - kAgitationOnset), 0.0f, 1.0f);
            if (y > 0.0f) {
                const float r1 = signed_unit(next_seed(p.seed));
                const float r2 = signed_unit(next_seed(p.seed));
                p.velocity += Vec2{r1, r2} * (dt * kAgitationAmplitude * y * y);
            }
        }

        // Once past the hot threshold a particle keeps heating itself until it
        // is just past its boiling point.
        if (p.temperature >= hot_threshold) p.flag_a = 1;
        if (p.flag_a != 0 && p.temperature < boiling) {
            const float next = p.temperature + traits_e.run_up_rate * dt;
            p.temperature = next < boiling ? next : boiling + kRunUpOvershoot;
        }
    }

    p.temperature = std::min(p.temperature, traits_e.temperature_cap);
    p.state = state_from_traits(traits_e, p.temperature);
    if (was_solid && p.state != MatterState::Solid && bonds != nullptr) bonds->clear(p);
    if (p.state == MatterState::Molten && p.temperature >= boiling) p.flag_a = 0;
}

void update_temperature(Particle& p, float dt, float ambient, BondTable* bonds) {
    // The stored state counts: a bonded solid heated by conduction since the
    // last update loses its bonds in this one.
    const bool was_solid = p.state == MatterState::Solid;
    limit_temperature(p);
    if (traits(p.element).fast) return;
    cool_flames(p, dt);
    finish_temperature(p, dt, ambient, false, was_solid, bonds);
}

}  // namespace graincove
