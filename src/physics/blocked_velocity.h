#pragma once
// Velocity that contacts keep absorbing: after the passes of a substep each
// particle loses the part of its velocity that opposes the net correction
// its position received (axis by axis for rigid solids).

#include <algorithm>
#include <cmath>
#include <span>
#include <vector>

#include "core/particle.h"
#include "elements/traits.h"
#include "physics/border.h"
#include "physics/removal.h"

namespace graincove {

/// The drop of one substep for one particle (a whole record or a body):
/// built once per walk, applied to each particle with the position its own
/// motion gave it in the substep (the walls' push counts as a correction).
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

/// Where a particle began a substep: its position when the substep found it,
/// and where its own motion took it before the walls and contacts moved it.
struct SubstepStart {
    Vec2 origin;
    Vec2 moved;
};

/// Static friction of grains, taken at the end of each substep. A granular
/// Solid particle whose net motion over the substep is small beside the
/// correction its contacts and the walls gave it is held: it goes back to
/// where the substep found it and stops. Friction on velocities alone lets a
/// heap flow for ever under gravity's steady pull (every substep the grains
/// sink, are pushed back out, and a little of the push goes sideways); held
/// grains keep their slope.
///
/// A sliding grain is held when its motion is at most `kSlide` of the
/// correction: on a slope that is tan(slope) <= kSlide, in a pocket between
/// two grains a little more. A grain already held stays held up to `kHold`:
/// inside a heap the pushes that carry the load from grain to grain do not
/// settle within a substep, and every substep leaves each grain a small
/// motion of the same order as its correction. Grains moving faster than
/// `kRestSpeed` after the passes (a bounce, a fall) are never held.
struct GrainHold {
    static constexpr float kSlide = 0.15f;
    static constexpr float kHold = 0.9f;
    static constexpr float kRestSpeed = 0.8f;  // units per second

    BorderOperation border;
    bool wrap;

    explicit GrainHold(const BorderOperation& op) : border(op), wrap(op.mode == kBorderWrap) {}

    /// `origin`: where the particle stood when the substep began; `moved`:
    /// where its own motion took it, before the walls and contacts; `held`:
    /// the previous substep held it.
    template <class P>
    void apply(P& p, Vec2 origin, Vec2 moved, bool held) const {
        if (p.state != MatterState::Solid || !traits(p.element).granular) return;
        if (!(p.velocity.length_squared() <= kRestSpeed * kRestSpeed)) return;
        const float correction = wrapped_offset(moved, p.position, border.world, wrap).length_squared();
        const float net = wrapped_offset(origin, p.position, border.world, wrap).length_squared();
        const float limit = held ? kHold : kSlide;
        if (!(correction > 0.0f) || !(net <= limit * limit * correction)) return;
        p.position = origin;
        p.velocity = {0.0f, 0.0f};
        // A record added beyond the walls begins its first substep there.
        apply_border(p, border);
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
