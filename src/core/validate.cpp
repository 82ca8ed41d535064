/*
 * Walks the particle array and returns the first broken invariant as text, or an empty string when
 * none is found. The stages run in a fixed order: the total count, per-particle checks with a
 * photon tally, bond-table entry ownership, identity uniqueness, and last the bonds themselves.
 * Each stage leans on the ones before it. The bond walk finds partners through an identity map
 * that is built only after every identity is known to be unique, and reads element codes already
 * checked to be in range.
 */
#include "core/validate.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <sstream>
#include <unordered_map>
#include <vector>

#include "core/settings.h"
#include "elements/element.h"

namespace graincove {

namespace {

bool finite(Vec2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }

// "particle 12 (id 345, Iron): " - the element name only for a valid code.
std::string who(const Particle& p, std::size_t index) {
    std::ostringstream out;
    out << "particle " << index << " (id " << p.id;
    // The name is printed only for an in-range code, because element_name aborts on any other.
    if (p.element < kElementCount) out << ", " << element_name(p.element);
    out << "): ";
    return out.str();
}

std::string str(float v) {
    std::ostringstream out;
    out << v;
    return out.str();
}

std::string str(Vec2 v) {
    std::ostringstream out;
    out << '(' << v.x << ", " << v.y << ')';
    return out.str();
}

// The checks that need only the particle itself and the settings.
std::string check_particle(const Particle& p, std::size_t i, const Rect& world, std::uint32_t border_mode) {
    // Element and state are checked first, so every later lookup, temperature_cap included,
    // receives an in-range element code.
    if (p.element >= kElementCount) return who(p, i) + "element code " + std::to_string(p.element);
    if (static_cast<unsigned>(p.state) > 2) return who(p, i) + "state " + std::to_string(static_cast<unsigned>(p.state));
    if (!finite(p.position)) return who(p, i) + "position " + str(p.position);
    if (!finite(p.velocity)) return who(p, i) + "velocity " + str(p.velocity);
    // Finiteness must come before the range test below: a NaN fails both comparisons there and
    // would otherwise pass.
    if (!std::isfinite(p.temperature)) return who(p, i) + "temperature " + str(p.temperature);
    if (!std::isfinite(p.mass)) return who(p, i) + "mass " + str(p.mass);
    if (!std::isfinite(p.gravity_mass)) return who(p, i) + "gravity mass " + str(p.gravity_mass);
    if (!std::isfinite(p.radius)) return who(p, i) + "radius " + str(p.radius);
    const float cap = temperature_cap(p.element);
    if (p.temperature < kTemperatureFloor || p.temperature > cap) {
        return who(p, i) + "temperature " + str(p.temperature) + " outside [" + str(kTemperatureFloor) + ", " +
               str(cap) + "]";
    }
    if (p.id == 0) return who(p, i) + "identity 0";
    if (p.expired != 0) return who(p, i) + "still marked expired";
    // Only the Wall and Void borders tie centres to the world rectangle; under Wrap no position
    // bound is checked here.
    if ((border_mode == kBorderWall || border_mode == kBorderVoid) && !world.contains(p.position)) {
        return who(p, i) + "centre " + str(p.position) + " outside the world (" + str(world.x) + ", " +
               str(world.y) + ", " + str(world.w) + ", " + str(world.h) + ") under " +
               (border_mode == kBorderWall ? "Wall" : "Void");
    }
    return {};
}

// A particle may hold bonds only as a Solid of a rigid element, and both ends of every bond must
// pass this test.
bool bondable(const Particle& p) { return p.state == MatterState::Solid && is_rigid(p.element); }

std::string check_bonds(std::span<const Particle> particles, const BondTable& bonds,
                        const std::unordered_map<std::uint64_t, std::size_t>& index_of) {
    for (std::size_t i = 0; i < particles.size(); ++i) {
        const Particle& p = particles[i];
        for (int s = 0; s < kBondSlots; ++s) {
            const Bond& bond = bonds.of(p)[s];
            // Identity 0 is refused for every particle, so a zero partner marks an empty slot.
            if (bond.partner_id == 0) continue;
            const std::string slot = "bond slot " + std::to_string(s) + " (partner " + std::to_string(bond.partner_id) + ")";
            if (bond.partner_id == p.id) return who(p, i) + slot + " names the particle itself";
            // Each slot is compared only with the slots before it, so a duplicate is reported at
            // its later slot: partner 7 in slots 0 and 2 gives "slot 2 repeats slot 0".
            for (int e = 0; e < s; ++e) {
                if (bonds.of(p)[e].partner_id == bond.partner_id) return who(p, i) + slot + " repeats slot " + std::to_string(e);
            }
            // Writing the test as !(length > 0) makes zero and negative lengths fail; isfinite has
            // already rejected NaN and infinity.
            if (!std::isfinite(bond.rest_length) || !(bond.rest_length > 0.0f)) {
                return who(p, i) + slot + " has rest length " + str(bond.rest_length);
            }
            if (!bondable(p)) return who(p, i) + slot + " held by a particle that is not a rigid Solid";
            // Because index_of holds each identity once, this single lookup gives the partner's
            // array index.
            const auto found = index_of.find(bond.partner_id);
            if (found == index_of.end()) return who(p, i) + slot + " names no present particle";
            const Particle& q = particles[found->second];
            if (q.element != p.element || !bondable(q)) {
                return who(p, i) + slot + " joins it to " + who(q, found->second) + "not a Solid of the same rigid element";
            }
            const BondSlots& partner_slots = bonds.of(q);
            // The partner must hold a slot that names this particle back. Each bond is therefore
            // examined from both ends, once as each particle is walked.
            const auto back = std::find_if(partner_slots.begin(), partner_slots.end(),
                                           [&](const Bond& b) { return b.partner_id == p.id; });
            if (back == partner_slots.end()) return who(p, i) + slot + " is not mirrored by the partner";
            // The negated form also fails when either rest length is NaN.
            if (!(std::fabs(back->rest_length - bond.rest_length) <= kBondTolerance)) {
                return who(p, i) + slot + " rest length " + str(bond.rest_length) + " but the partner's " +
                       str(back->rest_length);
            }
        }
    }
    return {};
}

}  // namespace

std::string validate_particles(std::span<const Particle> particles, const BondTable& bonds, const Rect& world,
                               std::uint32_t border_mode) {
    // The size cap is tested before any per-particle work is done.
    if (particles.size() > kMaxParticles) return std::to_string(particles.size()) + " particles, more than 1,000,000";

    std::size_t photons = 0;
    for (std::size_t i = 0; i < particles.size(); ++i) {
        std::string fault = check_particle(particles[i], i, world, border_mode);
        if (!fault.empty()) return fault;
        // A particle is counted as a photon only after it has passed its own checks.
        photons += particles[i].element == el::Photon ? 1 : 0;
    }
    if (photons > kMaxPhotons) return std::to_string(photons) + " photons, more than 10,000";

    // Marks for each table entry: 0 means unclaimed so far, 1 means held by a particle, 2 means on
    // the free list. Free entries at or beyond entry_limit are not marked.
    std::vector<std::uint8_t> entry_holders(bonds.entry_limit(), 0);
    for (const std::uint32_t entry : bonds.free_entries()) {
        if (entry < entry_holders.size()) entry_holders[entry] = 2;
    }
    for (std::size_t i = 0; i < particles.size(); ++i) {
        const std::uint32_t entry = particles[i].bond_entry;
        if (entry == kNoBondEntry) continue;
        if (entry >= entry_holders.size()) return who(particles[i], i) + "bond entry " + std::to_string(entry) + " beyond the table";
        if (entry_holders[entry] == 2) return who(particles[i], i) + "bond entry " + std::to_string(entry) + " is a freed one";
        if (entry_holders[entry] == 1) return who(particles[i], i) + "bond entry " + std::to_string(entry) + " also held by another particle";
        // Claiming the entry lets a second holder be caught. If particles 3 and 9 both hold entry
        // 5, particle 9 is reported.
        entry_holders[entry] = 1;
    }

    std::unordered_map<std::uint64_t, std::size_t> index_of;
    index_of.reserve(particles.size());
    for (std::size_t i = 0; i < particles.size(); ++i) {
        // emplace keeps the first index, so a repeated identity is reported at its later particle
        // and names the earlier one.
        const auto [at, inserted] = index_of.emplace(particles[i].id, i);
        if (!inserted) return who(particles[i], i) + "identity also held by particle " + std::to_string(at->second);
    }
    // Bonds are checked last, once identities are known to be unique, so each partner identity
    // maps to exactly one particle.
    return check_bonds(particles, bonds, index_of);
}

}  // namespace graincove
