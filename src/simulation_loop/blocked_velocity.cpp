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
// correction, such as an elastic bounce, is left alone.

#include <cmath>

#include "simulation_loop/stages.h"

namespace graincove {

void record_positions(std::span<const Particle> particles, std::vector<Vec2>& positions) {
    positions.resize(particles.size());
    for (std::size_t i = 0; i < particles.size(); ++i) positions[i] = particles[i].position;
}

void drop_blocked_velocity(std::span<Particle> particles, std::span<const Vec2> start, const StepParams& params) {
    if (start.size() != particles.size() || !(params.substep_dt > 0.0f)) return;
    const float inv_dt = 1.0f / params.substep_dt;
    const bool wrap = params.pair.wrap;
    const float w = params.pair.world.w;
    const float h = params.pair.world.h;
    for (std::size_t i = 0; i < particles.size(); ++i) {
        Particle& p = particles[i];
        Vec2 correction = p.position - start[i];
        if (wrap) {  // a jump across the seam is no correction
            if (correction.x > 0.5f * w) correction.x -= w;
            else if (correction.x < -0.5f * w) correction.x += w;
            if (correction.y > 0.5f * h) correction.y -= h;
            else if (correction.y < -0.5f * h) correction.y += h;
        }
        const float length_squared = correction.length_squared();
        if (!(length_squared > 1e-12f)) continue;
        const float length = std::sqrt(length_squared);
        const Vec2 u = correction / length;
        const float against = -p.velocity.dot(u);
        if (against > 0.0f) p.velocity += u * std::min(against, length * inv_dt);
    }
}

}  // namespace graincove
