// Handlers 1 to 13 of the reaction table and the "Stardust" contact rule.
//
// Sections: fuel figures · helpers · pair handlers · single handlers ·
// dispatch.

#include "chemistry/material_reactions.h"

#include <algorithm>
#include <cmath>
#include <tuple>
#include <utility>

#include "chemistry/element_groups.h"
#include "chemistry/reaction_engine.h"
#include "core/create.h"
#include "core/settings.h"
#include "elements/element.h"
#include "physics/blocked_velocity.h"

namespace graincove {

// =============================================================================
// Fuel figures
// =============================================================================

FuelFigures fuel_figures(Element e) {
    switch (e) {
        case el::Gunpowder: return {740.0f, 1.0f};
        case el::Oil: return {610.0f, 0.65f};
        case el::Oxygen: case el::Hydrogen: case el::Deuterium: return {560.0f, 0.35f};
        case el::Sawdust: case el::OrganicMatter: case el::Coal: return {540.0f, 0.35f};
        default: return {540.0f, 0.0f};
    }
}

float ignition_temperature(Element e) {
    switch (e) {
        case el::Sawdust: return 170.0f;
        case el::Gunpowder: return 116.0f;
        case el::Coal: return 175.0f;
        case el::Oil: return 165.0f;
        default: return 145.0f;
    }
}

namespace {

// =============================================================================
// Helpers
// =============================================================================

using namespace groups;

constexpr float kWetnessPerContact = 0.22f;
constexpr float kWettingDrag = 0.12f;      ///< share of a wetting pair's relative velocity lost per contact
constexpr float kMudWetness = 0.78f;
constexpr float kRadiationReach = 1.2f;    ///< of the radius sum
constexpr float kPushFuel = 170.0f;        ///< units/s added to a bursting fuel
constexpr float kPushIgniter = 45.0f;      ///< units/s taken from its igniter
constexpr float kBurstIntensity = 0.65f;   ///< fuels at least this intense burst
constexpr float kCoincident2 = 0.0001f;    ///< squared distance below which centres coincide

float clamp01(float v) { return std::clamp(std::isnan(v) ? 0.0f : v, 0.0f, 1.0f); }

float clamp_temperature(float t, Element e) {
    return std::fmin(std::fmax(t, kTemperatureFloor), std::fmin(kTemperatureCeiling, temperature_cap(e)));
}

bool is_aqueous(const Particle& p) { return p.state == MatterState::Molten && is_watery(p.element); }

/// The particle catches fire with its own fuel figures, keeping the larger
/// of its current level and the fuel's intensity.
void ignite(Particle& p) {
    FuelFigures fuel = fuel_figures(p.element);
    float intensity = clamp01(std::fmax(p.level_a, fuel.intensity));
    convert_particle(p, el::Fire, fuel.fire_temperature);
    p.level_a = intensity;
}

// =============================================================================
// Pair handlers
// =============================================================================

// Moves both velocities the share `k` of the way to the pair's common
// (mass-weighted) velocity: a drag that keeps the pair's momentum. A pull of
// one particle alone towards the other's velocity would not: repeated at
// every contact it lets a wet grain and the drop above it, pushed apart by
// their near-field, chase each other off the ground.
void draw_together(Particle& a, Particle& b, float k) {
    const float total = a.mass + b.mass;
    if (!(total > 0.0f)) return;
    const Vec2 common = (a.velocity * a.mass + b.velocity * b.mass) / total;
    a.velocity += (common - a.velocity) * k;
    b.velocity += (common - b.velocity) * k;
}

bool absorb_water(Particle& a, Particle& b) {
    for (auto [grain, liquid] : {std::pair{&a, &b}, std::pair{&b, &a}}) {
        if (grain->state == MatterState::Solid && is_granular(grain->element) && is_aqueous(*liquid)) {
            grain->level_a = clamp01(grain->level_a + kWetnessPerContact);
            grain->temperature = (grain->temperature + liquid->temperature) * 0.5f;
            // A grain at rest lies held in its heap (physics/blocked_velocity.h:
            // GrainHold), the heap's weight behind it: dragged towards the
            // pair's common velocity, water would stop on every resting grain
            // it touches and stay perched on a heap of sand instead of
            // running down it. Only a loose grain is carried along.
            if (grain->velocity.length_squared() > GrainHold::kRestSpeed * GrainHold::kRestSpeed) {
                draw_together(*grain, *liquid, kWettingDrag);
            }
            break;
        }
    }
    return false;  // not a reaction: later rows (the mud rule) may still fire
}

bool dirt_to_mud(Particle& a, Particle& b) {
    for (auto [dirt, water] : {std::pair{&a, &b}, std::pair{&b, &a}}) {
        if (dirt->element == el::Dirt && dirt->state == MatterState::Solid && is_aqueous(*water)) {
            convert_particle(*dirt, el::Mud, (dirt->temperature + water->temperature) * 0.5f);
            dirt->level_a = kMudWetness;
            dirt->velocity = 0.76f * dirt->velocity + 0.24f * water->velocity;
            return true;
        }
    }
    return false;
}

bool quench(Particle& a, Particle& b) {
    const Selector hot = make_selector(SelectorKind::HotMaterial);
    for (auto [water, material] : {std::pair{&a, &b}, std::pair{&b, &a}}) {
        if (!is_aqueous(*water) || !selector_matches(hot, *material)) continue;
        float steam = std::fmax(0.32f * (water->temperature + material->temperature), 132.0f);
        convert_particle(*water, el::Water, steam);
        if (is_igniter(material->element)) {
            convert_particle(*material, el::CO2, 72.0f);
        } else {
            convert_particle(*material, material->element, properties(material->element).melting_point - 18.0f);
        }
        return true;
    }
    return false;
}

/// Acid C attacks M: both warm up, M's corrosion grows, and M turns into
/// acid once fully corroded.
void corrode(Particle& acid, Particle& m) {
    float b = (acid.temperature + m.temperature) * 0.5f + 18.0f;
    acid.temperature = std::fmax(std::fmin(b, 150.0f), kTemperatureFloor);
    acid.state = acid.temperature >= -12.0f ? MatterState::Molten : MatterState::Solid;

    m.temperature = std::fmax(std::fmin(m.temperature + (b - m.temperature) * 0.16f, kTemperatureCeiling),
                              kTemperatureFloor);
    float rate;
    switch (m.element) {
        case el::Iron: case el::Titanium: case el::Copper: case el::Mercury: rate = 0.0019599998f; break;
        case el::Sand: case el::Salt: case el::Snow: rate = 0.00308f; break;
        case el::Sawdust: case el::Dirt: case el::Gunpowder: rate = 0.00378f; break;
        case el::Stone: case el::Pebble: case el::Coal: case el::Uranium: case el::Plutonium: rate = 0.00154f; break;
        default: rate = 0.0025199999f; break;
    }
    m.level_b = std::fmin(m.level_b + rate, 1.05f);
    m.velocity = 0.98f * m.velocity + 0.02f * acid.velocity;
    if (m.level_b >= 1.0f) convert_particle(m, el::Acid, b);
}

/// The routine shared by `AcidBase` and `Acid`.
bool acid_reaction(Particle& a, Particle& b) {
    if ((a.element == el::Acid && b.element == el::Base) || (a.element == el::Base && b.element == el::Acid)) {
        float t = std::fmax((a.temperature + b.temperature) * 0.5f + 112.0f, 132.0f);
        convert_particle(a, el::Water, t);
        convert_particle(b, el::Water, t);
        return true;
    }
    const Selector corrodible = make_selector(SelectorKind::Corrodible);
    for (auto [acid, other] : {std::pair{&a, &b}, std::pair{&b, &a}}) {
        if (acid->element == el::Acid && selector_matches(corrodible, *other)) {
            corrode(*acid, *other);
            return true;
        }
    }
    for (auto [acid, water] : {std::pair{&a, &b}, std::pair{&b, &a}}) {
        if (acid->element == el::Acid && is_aqueous(*water)) {
            float t = (acid->temperature + water->temperature) * 0.5f + 8.0f;
            convert_particle(*acid, el::Acid, t);
            convert_particle(*water, el::SaltWater, t);
            return true;
        }
    }
    return false;
}

bool combustion(const ReactionRow& row, Particle& a, Particle& b, Particle& first, Particle& second,
                const PairGeometry& g) {
    // An igniter touching a fuel: both burn with the fuel's figures; intense
    // fuels burst away from the igniter.
    for (auto [igniter, fuel, sign] : {std::tuple{&a, &b, 1.0f}, std::tuple{&b, &a, -1.0f}}) {
        if (!is_igniter(igniter->element)) continue;
        if (!is_reactive_gas(fuel->element) && !is_combustible(fuel->element)) continue;
        FuelFigures figures = fuel_figures(fuel->element);
        float igniter_intensity = clamp01(igniter->level_a);
        convert_particle(*igniter, el::Fire, figures.fire_temperature);
        igniter->level_a = igniter_intensity;
        ignite(*fuel);
        bool coincide = g.distance * g.distance <= kCoincident2 || a.position == b.position;
        if (figures.intensity >= kBurstIntensity && !coincide) {
            Vec2 n = g.normal * sign;  // from the igniter to the fuel
            fuel->velocity += kPushFuel * n;
            igniter->velocity -= kPushIgniter * n;
        }
        return true;
    }
    // Hot gases and fuels: every position the row turns into "Fire" burns.
    Particle* position[2] = {&first, &second};
    for (int k = 0; k < 2; ++k) {
        const ProductSpec& product = row.products[k];
        bool makes_fire = (product.kind == ProductKind::Become || product.kind == ProductKind::BecomeAt) &&
                          product.element == el::Fire;
        if (makes_fire) ignite(*position[k]);
    }
    return true;
}

bool thermite(Particle& a, Particle& b) {
    for (auto [charge, partner] : {std::pair{&a, &b}, std::pair{&b, &a}}) {
        if (charge->element == el::Thermite && (is_igniter(partner->element) || partner->temperature > 250.0f)) {
            convert_particle(*charge, el::Iron, 245.0f);
            convert_particle(*partner, el::Stone, 265.0f);
            return true;
        }
    }
    return false;
}

bool extinguish(Particle& a, Particle& b) {
    for (auto [fire, agent] : {std::pair{&a, &b}, std::pair{&b, &a}}) {
        if (fire->element == el::Fire && is_extinguisher(agent->element)) {
            convert_particle(*fire, el::CO2, 70.0f);
            agent->temperature = std::fmax(agent->temperature - 18.0f, kTemperatureFloor);
            return true;
        }
    }
    for (auto [refrigerant, hot] : {std::pair{&a, &b}, std::pair{&b, &a}}) {
        if (refrigerant->element == el::Refrigerant && hot->temperature > 120.0f) {
            hot->temperature -= 90.0f;  // above 120 degrees: stays above the floor
            // Refrigerant near absolute zero would otherwise end the step below it.
            refrigerant->temperature = std::fmax(refrigerant->temperature - 20.0f, kTemperatureFloor);
            break;
        }
    }
    return false;  // cooling lets the row scan go on
}

bool radiation(Particle& a, Particle& b, const PairGeometry& g) {
    if (g.distance > kRadiationReach * g.radius_sum) return true;

    // A photon is absorbed and heats what it hits.
    for (auto [photon, target] : {std::pair{&a, &b}, std::pair{&b, &a}}) {
        if (photon->element != el::Photon) continue;
        if (is_radiation(target->element) || target->element == el::Stardust) continue;
        if (target->state == MatterState::Vapour) continue;
        target->temperature = clamp_temperature(target->temperature + 5.0f, target->element);
        target->state = state_for(target->element, target->temperature);
        photon->expired = 1;
        return true;
    }
    // A moderator slows a neutron down and takes it in.
    for (auto [neutron, moderator] : {std::pair{&a, &b}, std::pair{&b, &a}}) {
        if (neutron->element != el::Neutron) continue;
        if (moderator->element != el::Graphite && moderator->element != el::Deuterium) continue;
        float heating = moderator->element == el::Graphite ? 26.0f : 96.0f;
        moderator->temperature = clamp_temperature(moderator->temperature + heating, moderator->element);
        float t = 0.82f * moderator->temperature + 0.18f * neutron->temperature;
        Vec2 v = 0.72f * moderator->velocity + 0.12f * neutron->velocity;
        convert_particle(*neutron, moderator->element, t);
        neutron->velocity = v;
        return true;
    }
    // Lead and ceramic mirror radiation that moves into them.
    for (auto [ray, wall, sign] : {std::tuple{&a, &b, 1.0f}, std::tuple{&b, &a, -1.0f}}) {
        if (!is_radiation(ray->element)) continue;
        if (wall->element != el::Lead && wall->element != el::Ceramic) continue;
        Vec2 n = g.normal * sign;  // towards the wall
        Vec2 v = ray->velocity;
        float vn = v.dot(n);
        if (vn > 0.0f) {
            float speed = v.length();
            v -= 2.0f * vn * n;
            float mirrored = v.length();
            if (mirrored > 0.0f) v *= speed / mirrored;
            ray->velocity = v;
        }
        return true;
    }
    return true;
}

// =============================================================================
// Single handlers
// =============================================================================

void fire_to_co2(Particle& p) { convert_particle(p, el::CO2, p.temperature); }
void plasma_to_fire(Particle& p) { convert_particle(p, el::Fire, 520.0f); }

}  // namespace

// =============================================================================
// Dispatch
// =============================================================================

bool stardust_contact(Particle& a, Particle& b) {
    if (a.element == el::Photon || b.element == el::Photon) return false;
    bool a_dust = a.element == el::Stardust;
    bool b_dust = b.element == el::Stardust;
    if (a_dust == b_dust) return false;
    Particle& dust = a_dust ? a : b;
    Particle& other = a_dust ? b : a;
    convert_particle(other, el::Stardust, dust.temperature);
    return true;
}

bool run_pair_handler(const ReactionRow& row, Particle& a, Particle& b, Particle& first, Particle& second,
                      const PairGeometry& geometry) {
    switch (row.handler) {
        case ReactionHandler::AbsorbWater: return absorb_water(a, b);
        case ReactionHandler::Radiation: return radiation(a, b, geometry);
        case ReactionHandler::DirtToMud: return dirt_to_mud(a, b);
        case ReactionHandler::AcidBase:
        case ReactionHandler::Acid: return acid_reaction(a, b);
        case ReactionHandler::Quench: return quench(a, b);
        case ReactionHandler::Combustion: return combustion(row, a, b, first, second, geometry);
        case ReactionHandler::Thermite: return thermite(a, b);
        case ReactionHandler::Extinguish: return extinguish(a, b);
        default: return false;  // Generic rows and one-reactant handlers never come here
    }
}

bool run_single_handler(const ReactionRow& row, Particle& p) {
    switch (row.handler) {
        case ReactionHandler::SelfIgnition: ignite(p); return true;
        case ReactionHandler::FireToCO2: fire_to_co2(p); return true;
        case ReactionHandler::PlasmaToFire: plasma_to_fire(p); return true;
        default: return false;
    }
}

}  // namespace graincove
