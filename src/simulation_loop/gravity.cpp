// Placeholder until gravity and borders land.
#include "simulation_loop/gravity.h"

#include "core/settings.h"

namespace graincove {

// Ignores both arguments and returns a fixed 80 units/s^2 along +y, which is downward in the
// y-down frame.
Vec2 gravity_acceleration(Vec2, Vec2) { return {0.0f, 80.0f}; }
void compute_particle_gravity(std::span<Particle> particles, const Rect&, float, const IdentityMap*, GravityTree&) {
    // Only zeroes every particle's particle-gravity term.
    for (Particle& p : particles) p.particle_gravity_accel = {};
}
void apply_border(Particle&, const Rect&, std::uint32_t, bool) {}
void apply_border_from_settings(Particle& p, const Rect& world) {
    const SimSettings& s = settings();
    // Bounce is requested only under the wall mode with perfect elasticity on.
    apply_border(p, world, s.border_mode, s.border_mode == kBorderWall && s.perfect_elasticity);
}

}  // namespace graincove
