/*
 * Brings particle records from outside into the simulation's domains in three stages.
 * repair_particle fixes or refuses each record field by field. repair_bond_slots cleans one
 * repaired particle's slots on their own. repair_bonds then checks each remaining bond against its
 * partner, through an identity map built over the whole array. Out-of-range values fall back to
 * element defaults, zero or a bound, and values already in range are kept.
 */
#include "core/repair.h"

#include <algorithm>
#include <cmath>

#include "core/settings.h"
#include "elements/element.h"

namespace graincove {

namespace {

constexpr float kMaxRecordMass = 1.0e4f;
constexpr float kMinRecordRadius = 0.5f;
constexpr float kMaxRecordRadius = 64.0f;
constexpr float kMaxCorrosionLevel = 1.05f;

// NaN and both infinities become 0.
float finite_or_zero(float v) { return std::isfinite(v) ? v : 0.0f; }

// NaN stands for "unknown": the ambient temperature, itself kept in range.
float repaired_temperature(float t, float cap) {
    // If the ambient setting is itself NaN, 22 is used; an infinite temperature is clamped to the
    // floor or the cap.
    if (std::isnan(t)) t = settings().ambient_temperature;
    return std::clamp(std::isnan(t) ? 22.0f : t, kTemperatureFloor, cap);
}

// Unlike finite_or_zero, an infinity is kept and clamped to the nearer bound.
float clamped_or(float v, float lo, float hi, float if_nan) { return std::isnan(v) ? if_nan : std::clamp(v, lo, hi); }

std::uint8_t flag(std::uint8_t v) { return v != 0 ? 1 : 0; }

}  // namespace

bool repair_particle(Particle& p) {
    // Both refusals come before any write, so a refused record is left as it was.
    if (p.element >= kElementCount) return false;
    const auto usable = [](float c) { return std::isfinite(c) && std::fabs(c) <= kMaxRecordCoordinate; };
    if (!usable(p.position.x) || !usable(p.position.y)) return false;

    std::atomic<std::uint64_t>& next_id = runtime().next_particle_id;
    // Example: with the counter at 50, an id of 70 becomes 50 and the counter moves to 51; an
    // issued id is kept.
    if (p.id == 0 || p.id >= next_id.load()) p.id = next_id.fetch_add(1);

    for (float* v : {&p.velocity.x, &p.velocity.y}) *v = std::clamp(finite_or_zero(*v), -kMaxRecordSpeed, kMaxRecordSpeed);
    const float cap = temperature_cap(p.element);
    p.temperature = repaired_temperature(p.temperature, cap);
    // Runs after the temperature repair, so the derived state reads a usable temperature, and
    // before the mass repairs, which depend on the state.
    if (static_cast<unsigned>(p.state) > 2) p.state = state_for(p.element, p.temperature);
    // The negated range test also catches NaN, because both comparisons are false for it.
    if (!(p.mass > 0.0f && p.mass <= kMaxRecordMass)) p.mass = mass_for(p.element, p.state);
    if (!(p.gravity_mass >= 0.0f && p.gravity_mass <= kMaxRecordMass)) {
        p.gravity_mass = gravity_mass_for(p.element, p.state);
    }
    if (!(p.radius >= kMinRecordRadius && p.radius <= kMaxRecordRadius)) p.radius = base_radius(p.element);

    p.gravity_scale = clamped_or(p.gravity_scale, -1.0f, 1.0f, 1.0f);
    p.level_a = clamped_or(p.level_a, 0.0f, 1.0f, 0.0f);
    p.level_b = clamped_or(p.level_b, 0.0f, kMaxCorrosionLevel, 0.0f);
    for (float* v : {&p.impact_stress, &p.pressure, &p.decay_timer, &p.life_timer, &p.reaction_timer,
                     &p.particle_gravity_accel.x, &p.particle_gravity_accel.y}) {
        *v = finite_or_zero(*v);
    }
    for (int k = 0; k < kCarriedSlots; ++k) {
        if (p.carried[k] >= kElementCount) p.carried[k] = kNoElement;
        // An empty slot is still given a temperature, capped by the particle's own element.
        const Element product = p.carried[k] == kNoElement ? p.element : p.carried[k];
        p.carried_temperature[k] = repaired_temperature(p.carried_temperature[k], temperature_cap(product));
    }
    p.expired = flag(p.expired);
    p.flag_a = flag(p.flag_a);
    p.flag_b = flag(p.flag_b);

    // A record from outside brings no entry of this simulation's bond table.
    p.bond_entry = kNoBondEntry;
    return true;
}

void repair_bond_slots(const Particle& p, BondSlots& slots) {
    const bool bonds = is_rigid_solid(p);
    for (std::size_t k = 0; k < slots.size(); ++k) {
        Bond& b = slots[k];
        // Compares against earlier slots as already repaired: slot 0 {7, NaN} is emptied first, so
        // slot 1 {7, 3.0} is not a repeat and stays.
        const bool repeated = std::any_of(slots.begin(), slots.begin() + static_cast<std::ptrdiff_t>(k),
                                          [&](const Bond& e) { return e.partner_id == b.partner_id; });
        if (!bonds || b.partner_id == p.id || repeated || !std::isfinite(b.rest_length) || !(b.rest_length > 0.0f)) {
            b = Bond{};
        }
    }
}

void repair_bonds(std::span<const Particle> particles, BondTable& bonds, IdentityMap& map) {
    // With no bond table entries there is nothing to check, so the map is not built.
    if (bonds.size() == 0) return;
    map.assign(particles);
    // One pass suffices: each test is symmetric in the two ends, so a slot
    // emptied here leaves its mirror failing the same test when its turn
    // comes, and a mirror emptied earlier leaves this slot unmirrored.
    for (const Particle& p : particles) {
        BondSlots* slots = bonds.find(p);
        if (slots == nullptr) continue;
        for (Bond& b : *slots) {
            if (b.partner_id == 0) continue;
            const auto found = map.find(b.partner_id);
            bool keep = found != map.end();
            if (keep) {
                const Particle& q = particles[found->second];
                const BondSlots& back = bonds.of(q);
                // Keeps the bond only when q has a slot naming p whose rest length is within
                // kBondTolerance of this one.
                keep = is_bondable_pair(p, q) && std::any_of(back.begin(), back.end(), [&](const Bond& m) {
                           return m.partner_id == p.id && std::fabs(m.rest_length - b.rest_length) <= kBondTolerance;
                       });
            }
            if (!keep) b = Bond{};
        }
    }
}

}  // namespace graincove
