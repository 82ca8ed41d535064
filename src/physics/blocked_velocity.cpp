// Velocity that contacts keep absorbing.
//
// The contact, relax, pressure and structure passes move particles apart
// but change velocities only through pair impulses, which act on relative
// speed. A resting column falling as one therefore keeps the speed gravity
// gave it: every substep it sinks into the particles below and is pushed back
// out. The stored speed grows until the pile is visibly compressed and heats
// itself through impact stress. After the passes of a substep, each particle
// loses the part of its velocity that opposes the net correction its
// position received (at most the correction over the substep time), which is
// exactly the speed the contacts had to undo. Velocity along or away from the
// correction, such as an elastic bounce, is left alone. For a particle of a
// rigid solid each axis is taken on its own (see `BlockedDrop::drop_axis`).

#include "physics/blocked_velocity.h"

#include "elements/element.h"

namespace graincove {

void record_positions(std::span<const Particle> particles, std::vector<Vec2>& positions) {
    positions.resize(particles.size());
    for (std::size_t i = 0; i < particles.size(); ++i) {
        prefetch_ahead(particles, i);
        positions[i] = particles[i].position;
    }
}

void drop_blocked_velocity(std::span<Particle> particles, std::span<const Vec2> start, float substep_dt,
                           const BorderOperation& border) {
    if (start.size() != particles.size() || !(substep_dt > 0.0f)) return;
    const BlockedDrop drop(substep_dt, border);
    for (std::size_t i = 0; i < particles.size(); ++i) {
        prefetch_ahead(particles, i);
        drop.apply(particles[i], start[i]);
    }
}

ParticleTally border_and_drop_pass(std::span<Particle> particles, std::span<const Vec2> start, float substep_dt,
                                   const BorderOperation& border) {
    const bool bordered = border.mode == kBorderWrap || border.mode == kBorderWall;
    const bool dropping = start.size() == particles.size() && substep_dt > 0.0f;
    if (!dropping) return border_pass(particles, border);
    if (!bordered) {
        drop_blocked_velocity(particles, start, substep_dt, border);
        return ParticleTally{.known = false};
    }
    const BlockedDrop drop(substep_dt, border);
    ParticleTally t;
    for (std::size_t i = 0; i < particles.size(); ++i) {
        prefetch_ahead(particles, i);
        Particle& p = particles[i];
        apply_border(p, border);
        drop.apply(p, start[i]);
        t.any_expired |= p.expired != 0;
        t.live_photons += (p.element == el::Photon && p.expired == 0) ? 1 : 0;
    }
    return t;
}

}  // namespace graincove
