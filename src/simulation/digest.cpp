/*
 * Hashes particles and their bond slots with 64-bit FNV-1a. Fnv1a::mix feeds the in-memory bytes
 * of one value at a time, so the digest follows host byte order. particle_digest walks the
 * particles in array order and mixes each named field, then the carried slots, then that
 * particle's bonds. The order of the mix calls defines the digest, so reordering them changes
 * every recorded value.
 */
#include "simulation/digest.h"

namespace graincove {

namespace {

struct Fnv1a {
    // The standard 64-bit FNV offset basis.
    std::uint64_t h = 1469598103934665603ull;
    template <class T>
    void mix(const T& v) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(&v);
        // XOR each byte, then multiply by the 64-bit FNV prime, wrapping modulo 2^64.
        for (std::size_t k = 0; k < sizeof(v); ++k) h = (h ^ bytes[k]) * 1099511628211ull;
    }
};

}  // namespace

std::uint64_t particle_digest(std::span<const Particle> particles, const BondTable& bonds) {
    Fnv1a f;
    for (const Particle& p : particles) {
        f.mix(p.position.x), f.mix(p.position.y), f.mix(p.velocity.x), f.mix(p.velocity.y);
        f.mix(p.radius), f.mix(p.mass), f.mix(p.temperature), f.mix(p.level_a), f.mix(p.id);
        f.mix(p.impact_stress), f.mix(p.gravity_scale), f.mix(p.particle_gravity_accel.x);
        f.mix(p.particle_gravity_accel.y), f.mix(p.seed), f.mix(p.element), f.mix(p.state), f.mix(p.expired);
        f.mix(p.flag_a), f.mix(p.pressure), f.mix(p.gravity_mass), f.mix(p.level_b), f.mix(p.decay_timer);
        f.mix(p.life_timer), f.mix(p.reaction_timer), f.mix(p.cooldown), f.mix(p.age);
        for (int k = 0; k < kCarriedSlots; ++k) f.mix(p.carried[k]), f.mix(p.carried_temperature[k]);
        f.mix(p.reaction_mark), f.mix(p.flag_b), f.mix(p.tail);
        for (const Bond& b : bonds.of(p)) f.mix(b.partner_id), f.mix(b.rest_length);
    }
    return f.h;
}

}  // namespace graincove
