// Decay of the radioactive metals and of neutrons, and photon lifetimes.
#include <numbers>

#include "physics/decay.h"

#include "core/create.h"
#include "core/det_math.h"
#include "core/random.h"
#include "elements/element.h"
#include "elements/traits.h"

namespace graincove {

namespace {

// Rates act as per-second chances: a step rolls once and emits when the roll is below dt * rate,
// so with dt = 0.5 s uranium emits with chance 0.09 and plutonium with chance 0.16.
constexpr float kUraniumRate = 0.18f;     // neutron emissions per second
constexpr float kPlutoniumRate = 0.32f;
constexpr float kDecayHeat = 6.0f;        // degrees per emission
// Emitted particles start this many source radii out along their direction, so a source of radius
// 4 places them 9.6 units from its centre.
constexpr float kEmitDistance = 2.4f;     // radii from the centre
constexpr float kEmitTemperature = 90.0f;
constexpr float kNeutronSpeed = 420.0f;
constexpr float kPhotonSpeed = 1200.0f;

// Builds the particle at the offset point, then replaces the velocity that create_particle gave it
// with dir * speed. The border operation runs before the particle is queued, so nothing outside
// the border reaches the array.
void emit(std::vector<Particle>& spawn_list, const Particle& source, Element e, float angle, float speed,
          const BorderOperation& border) {
    const Vec2 dir = det_direction(angle);
    const Vec2 at = source.position + dir * (kEmitDistance * source.radius);
    Particle p = create_particle(e, at.x, at.y, kEmitTemperature);
    p.velocity = dir * speed;
    apply_border(p, border);
    spawn_list.push_back(p);
}

}  // namespace

ParticleTally decay_stage(std::vector<Particle>& particles, const BondTable& bonds, std::vector<Particle>& spawn_list,
                          float decay_dt, const BorderOperation& border) {
    constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;
    // The comparison is false for NaN as well as for negative values, so both become 0 and no
    // timer can move backwards.
    const float dt = decay_dt > 0.0f ? decay_dt : 0.0f;
    // spawn_list only holds this step's emissions.
    spawn_list.clear();
    ParticleTally tally;
    for (std::size_t i = 0; i < particles.size(); ++i) {
        prefetch_ahead(particles, i);
        Particle& p = particles[i];
        // Particles expired earlier are still reported in the tally but get no decay or timer
        // update.
        if (p.expired != 0) {
            tally.any_expired = true;
            continue;
        }
        // Short-circuits once a rigid bonded particle is found, so bonds.has_bond is not queried
        // again this step.
        if (!tally.any_rigid_bond && traits(p.element).rigid && bonds.has_bond(p)) tally.any_rigid_bond = true;
        switch (p.element) {
            case el::Uranium:
            case el::Plutonium: {
                const float rate = p.element == el::Uranium ? kUraniumRate : kPlutoniumRate;
                if (random_uniform() < dt * rate) {
                    p.temperature += kDecayHeat;
                    emit(spawn_list, p, el::Neutron, kTwoPi * random_uniform(), kNeutronSpeed, border);
                }
                break;
            }
            case el::Neutron:
                p.decay_timer -= dt;
                if (p.decay_timer <= 0.0f) {
                    p.expired = 1;
                    tally.any_expired = true;
                    // The two photons leave in opposite directions, angle and angle + pi.
                    const float angle = kTwoPi * random_uniform();
                    emit(spawn_list, p, el::Photon, angle, kPhotonSpeed, border);
                    emit(spawn_list, p, el::Photon, angle + std::numbers::pi_v<float>, kPhotonSpeed, border);
                }
                break;
            case el::Photon:
                p.life_timer -= dt;
                if (p.life_timer <= 0.0f) {
                    p.expired = 1;
                    tally.any_expired = true;
                } else {
                    ++tally.live_photons;
                }
                break;
            default: break;
        }
    }
    // Only photons among the new particles add to live_photons. Appending after the loop keeps the
    // reference p valid, because growing particles inside the loop could reallocate it.
    for (const Particle& p : spawn_list) tally.live_photons += p.element == el::Photon ? 1 : 0;
    particles.insert(particles.end(), spawn_list.begin(), spawn_list.end());
    return tally;
}

}  // namespace graincove
