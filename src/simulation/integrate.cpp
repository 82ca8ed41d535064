// The "integrate" stage: per particle, in array order, temperature and state,
// density drag, chemistry levels, single-particle reactions, motion, border.
#include <algorithm>
#include <cmath>

#include "chemistry/chemistry.h"
#include "elements/element.h"
#include "elements/traits.h"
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

inline void integrate_particle(Particle& p, std::size_t i, const StepParams& params, Vec2* recorded) {
    const float dt = params.substep_dt;
    const bool was_solid = p.state == MatterState::Solid;
    const ElementTraits& t = traits(p.element);
    // The floor too: fast particles skip every later temperature rule, and
    // the "Cool" tool has no floor of its own.
    p.temperature = std::max(std::min(p.temperature, t.temperature_cap), kTemperatureFloor);
    p.state = state_from_traits(t, p.temperature);
    if (params.density_drag) {
        const float d = std::clamp(p.mass / kDragMassUnit, 0.05f, 8.0f);
        p.velocity *= std::exp(-kDragRate * dt * d);
    }
    if (t.fast) {
        p.position += p.velocity * dt;
        apply_border(p, params.border);
        if (recorded != nullptr) recorded[i] = p.position;
        return;
    }
    update_levels(p, t.granular, dt);
    cool_flames(p, dt);
    // A particle already marked for removal takes part in no new reaction.
    const bool reacted = p.expired == 0 && react_single(p);
    finish_temperature(p, dt, params.ambient_temperature, reacted, was_solid);
    move_particle(p, params.gravity_mode, params.radial_centre, dt);
    apply_border(p, params.border);
    if (recorded != nullptr) recorded[i] = p.position;
}

}  // namespace

void integrate_stage(std::span<Particle> particles, const StepParams& params) {
    for (std::size_t i = 0; i < particles.size(); ++i) {
        prefetch_ahead(particles, i);
        integrate_particle(particles[i], i, params, nullptr);
    }
}

IntegrateHook::IntegrateHook(std::span<Particle> particles, const StepParams& params,
                             std::vector<Vec2>& end_positions)
    : params_(&params), first_(particles.data()) {
    end_positions.resize(particles.size());
    recorded_ = end_positions.data();
}

ParticleHook IntegrateHook::hook() const {
    return {[](const void* context, Particle& p) {
                const auto& h = *static_cast<const IntegrateHook*>(context);
                integrate_particle(p, static_cast<std::size_t>(&p - h.first_), *h.params_, h.recorded_);
            },
            this};
}

}  // namespace graincove
