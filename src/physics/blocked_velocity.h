#pragma once
// Velocity that contacts keep absorbing: after the passes of a substep each
// particle loses the part of its velocity that opposes the net correction
// its position received (axis by axis for rigid solids).

#include <algorithm>
#include <cmath>
#include <span>
#include <vector>

#include "core/particle.h"
#include "physics/border.h"
#include "physics/removal.h"

namespace graincove {

/// The drop of one substep for one particle (a whole record or a body):
/// built once per walk, applied to each particle with its position at the
/// substep's start.
struct BlockedDrop {
    float inv_dt;
    Rect world;
    bool wrap;

    BlockedDrop(float substep_dt, const BorderOperation& border)
        : inv_dt(1.0f / substep_dt), world(border.world), wrap(border.mode == kBorderWrap) {}

    template <class P>
    void apply(P& p, Vec2 start) const {
        // Under wrap a jump across the seam is no correction.
        const Vec2 correction = wrapped_offset(start, p.position, world, wrap);
        if (is_rigid_solid(p)) {
            p.velocity.x = drop_axis(p.velocity.x, correction.x * inv_dt);
            p.velocity.y = drop_axis(p.velocity.y, correction.y * inv_dt);
            return;
        }
        const float length_squared = correction.length_squared();
        if (!(length_squared > 1e-12f)) return;
        const float length = std::sqrt(length_squared);
        const Vec2 u = correction / length;
        const float against = -p.velocity.dot(u);
        if (against > 0.0f) p.velocity += u * std::min(against, length * inv_dt);
    }

    /// Velocity component `v` less the part that opposes the correction
    /// speed `c`, at most |c|: toward 0, never past it.
    ///
    /// A loose particle loses speed along its correction, which points away
    /// from the surface it rests on: a grain on a slope keeps the speed
    /// along the slope, and friction acts on that. A particle of a rigid
    /// solid moves with its body, and the tilt of its corrections is what
    /// the sweeps leave over; taken along them, it would turn the speed
    /// gravity gives into sideways speed and a block resting on the floor
    /// would slide. Its drop goes axis by axis and only ever slows it down.
    static float drop_axis(float v, float c) {
        if (!(v * c < 0.0f)) return v;
        return std::fabs(v) > std::fabs(c) ? v + c : 0.0f;
    }
};

/// Copies every position (the state after "integrate" of a substep).
void record_positions(std::span<const Particle> particles, std::vector<Vec2>& positions);
/// Removes the velocity that opposes the correction each position received
/// since `start` (axis by axis for rigid solids; at most correction / `substep_dt`). Under Wraparound
/// (`border.mode`) a jump across the seam is no correction.
void drop_blocked_velocity(std::span<Particle> particles, std::span<const Vec2> start, float substep_dt,
                           const BorderOperation& border);
/// `border_pass` followed by `drop_blocked_velocity`, in one walk over the
/// array: both act on each particle alone, so the result is that of the
/// two passes in a row.
ParticleTally border_and_drop_pass(std::span<Particle> particles, std::span<const Vec2> start, float substep_dt,
                                   const BorderOperation& border);

}  // namespace graincove
