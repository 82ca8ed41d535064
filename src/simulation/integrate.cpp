// The "integrate" stage: per particle, in array order, temperature and state,
// density drag, chemistry levels, single-particle reactions, motion, border.
#include <algorithm>
#include <array>
#include <cmath>

#include "chemistry/chemistry.h"
#include "core/det_math.h"
#include "core/random.h"
#include "elements/element.h"
#include "elements/traits.h"
#include "physics/blocked_velocity.h"
#include "physics/border.h"
#include "physics/gravity.h"
#include "physics/heat.h"
#include "simulation/stages.h"

namespace graincove {

namespace {

constexpr float kDragRate = 0.75f;         // per second at unit drag factor
constexpr float kDragMassUnit = 0.05f;     // mass of drag factor 1
constexpr float kWetnessDrying = 0.08f;    // per second
constexpr float kCorrosionFading = 0.0008f;

void update_levels(Particle& p, bool granular, float dt) {
    if (granular) {
        p.level_a = std::clamp(p.level_a - kWetnessDrying * dt, 0.0f, 1.0f);
    } else {
        p.level_a = 0.0f;
    }
    if (p.element == el::Acid) {
        p.level_b = 0.0f;
    } else {
        p.level_b = std::max(p.level_b - kCorrosionFading * dt, 0.0f);
    }
}

}  // namespace

namespace {

// Returns where the particle's own motion took it, before the border.
inline Vec2 integrate_particle(Particle& p, const StepParams& params, BondTable& bonds) {
    const float dt = params.substep_dt;
    const bool was_solid = p.state == MatterState::Solid;
    const ElementTraits& t = traits(p.element);
    // The floor too: fast particles skip every later temperature rule, and
    // the "Cool" tool has no floor of its own.
    p.temperature = std::max(std::min(p.temperature, t.temperature_cap), kTemperatureFloor);
    p.state = state_from_traits(t, p.temperature);
    if (params.density_drag) {
        const float d = std::clamp(p.mass / kDragMassUnit, 0.05f, 8.0f);
        p.velocity *= det_exp(-kDragRate * dt * d);
    }
    if (t.fast) {
        p.position += p.velocity * dt;
        const Vec2 moved = p.position;
        apply_border(p, params.border);
        return moved;
    }
    update_levels(p, t.granular, dt);
    cool_flames(p, dt);
    // A particle already marked for removal takes part in no new reaction.
    const bool reacted = p.expired == 0 && react_single(p);
    finish_temperature(p, dt, params.ambient_temperature, reacted, was_solid, &bonds);
    move_particle(p, params.gravity_mode, params.radial_centre, dt);
    const Vec2 moved = p.position;
    apply_border(p, params.border);
    return moved;
}

}  // namespace

// Particles are integrated on several threads: each one's draws are keyed
// by the walk and its identity. Melting clears only the particle's own
// bond entry.
void integrate_stage(std::span<Particle> particles, BondTable& bonds, const StepParams& params,
                     const Workers& workers) {
    workers.run_blocks(particles.size(), [&](std::size_t begin, std::size_t end, unsigned) {
        KeyedDraws draws(0);
        for (std::size_t i = begin; i < end; ++i) {
            prefetch_ahead(particles, i);
            draws.rekey(particle_draw_key(params.draw_seed, particles[i].id));
            integrate_particle(particles[i], params, bonds);
        }
    });
}

void integrate_and_load(std::span<Particle> particles, BondTable& bonds, const StepParams& params,
                        std::vector<Body>& bodies, std::vector<SubstepStart>& start, const Workers& workers) {
    const std::size_t n = particles.size();
    bodies.resize(n);
    start.resize(n);
    workers.run_blocks(n, [&](std::size_t begin, std::size_t end, unsigned) {
        KeyedDraws draws(0);
        for (std::size_t i = begin; i < end; ++i) {
            prefetch_ahead(particles, i);
            Particle& p = particles[i];
            draws.rekey(particle_draw_key(params.draw_seed, p.id));
            const Vec2 origin = p.position;
            // Exactly zero speed: the grains' hold stopped it (or it never moved).
            const bool held = p.velocity.x == 0.0f && p.velocity.y == 0.0f;
            const Vec2 moved = integrate_particle(p, params, bonds);
            bodies[i] = load_body(p);
            bodies[i].held = held;
            start[i] = {origin, moved};
        }
    });
}

ParticleTally finish_substep(std::span<Body> bodies, std::span<Particle> particles,
                             std::span<const SubstepStart> start, const StepParams& params, const Workers& workers) {
    const BorderOperation& border = params.border;
    const bool dropping = start.size() == bodies.size() && params.substep_dt > 0.0f;
    const BlockedDrop drop(dropping ? params.substep_dt : 1.0f, border);
    const GrainHold hold(border);
    // Per lane: counts and flags, which add up the same in any order.
    std::array<ParticleTally, kMaxLanes> lanes{};
    workers.run_blocks(bodies.size(), [&](std::size_t begin, std::size_t end, unsigned lane) {
        ParticleTally t;  // added to the lane's after the block, not per body
        for (std::size_t i = begin; i < end; ++i) {
            prefetch_ahead(particles, i);
            Body& b = bodies[i];
            apply_border(b, border);
            if (dropping) {
                drop.apply(b, start[i].moved);
                hold.apply(b, start[i].origin, start[i].moved, b.held != 0);
            }
            t.any_expired |= b.expired != 0;
            t.live_photons += (b.element == el::Photon && b.expired == 0) ? 1 : 0;
            store_body(b, particles[i]);
        }
        lanes[lane].any_expired |= t.any_expired;
        lanes[lane].live_photons += t.live_photons;
    });
    ParticleTally t;
    for (const ParticleTally& lane : std::span(lanes).first(workers.lanes())) {
        t.any_expired |= lane.any_expired;
        t.live_photons += lane.live_photons;
    }
    return t;
}

}  // namespace graincove
