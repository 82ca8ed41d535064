// Making particles: a new particle of an element, and the transmutation of
// one in place.

#include "core/create.h"

#include <cmath>
#include <cstdlib>
#include <numbers>

#include "core/det_math.h"
#include "core/random.h"
#include "core/settings.h"

namespace graincove {

namespace {

// Launch speed of each fast element: Proton 360, Neutron 420, any other 1200.
float fast_particle_speed(Element e) {
    switch (e) {
        case el::Proton: return 360.0f;
        case el::Neutron: return 420.0f;
        default: return 1200.0f;
    }
}
}  // namespace

Particle create_particle(Element e, float x, float y, float temperature) {
    Particle p;
    // Takes the counter's current value and advances it, so each created particle gets a new id.
    p.id = runtime().next_particle_id.fetch_add(1);
    p.element = checked_element(e);
    p.position = {x, y};
    // fmin/fmax return the other operand for NaN: a NaN request becomes the cap.
    p.temperature = std::fmin(temperature, temperature_cap(e));
    // State comes from the capped temperature, and both masses from that state.
    p.state = state_for(e, p.temperature);
    p.mass = mass_for(e, p.state);
    p.gravity_mass = gravity_mass_for(e, p.state);

    // Vapour starts at rest, fast particles get a random direction at their fixed speed, and the
    // rest get each axis from 16u - 8: a draw u = 0.25 gives -4.
    if (p.state == MatterState::Vapour) {
        p.velocity = {0.0f, 0.0f};
    } else if (is_fast_particle(e)) {
        float theta = 2.0f * std::numbers::pi_v<float> * random_uniform();
        float speed = fast_particle_speed(e);
        p.velocity = det_direction(theta) * speed;
    } else {
        float u1 = random_uniform();
        float u2 = random_uniform();
        p.velocity = {16.0f * u1 - 8.0f, 16.0f * u2 - 8.0f};
    }

    p.radius = base_radius(e);
    if (e == el::Photon) p.life_timer = 5.0f + 15.0f * random_uniform();
    if (e == el::Neutron) p.decay_timer = 120.0f + 180.0f * random_uniform();
    // The seed depends only on the id, so the same id always gives the same seed.
    p.seed = static_cast<std::uint32_t>(p.id) * 2654435769u + 2246822507u;
    return p;
}

void convert_particle(Particle& p, Element e, float temperature) {
    Element old = p.element;
    p.element = checked_element(e);
    // Clamped to the floor and ceiling, then to the element's cap. A NaN request ends at the
    // ceiling, since fmin returns the non-NaN operand, before the cap applies.
    float t = std::fmax(kTemperatureFloor, std::fmin(temperature, kTemperatureCeiling));
    t = std::fmin(t, temperature_cap(e));
    p.temperature = t;
    p.state = state_for(e, t);
    // Masses are recomputed only for a new element; the same element keeps its masses even when
    // its state changes.
    if (e != old) {
        p.mass = mass_for(e, p.state);
        p.gravity_mass = gravity_mass_for(e, p.state);
    }
    p.radius = base_radius(e);
    p.level_a = 0.0f;
    p.level_b = 0.0f;
    p.flag_a = 0;
    p.flag_b = 0;
    // Timers are drawn afresh for Neutron and Photon and zeroed for every other element.
    p.decay_timer = e == el::Neutron ? 120.0f + 180.0f * random_uniform() : 0.0f;
    p.life_timer = e == el::Photon ? 5.0f + 15.0f * random_uniform() : 0.0f;
    p.reaction_timer = 0.0f;
}

}  // namespace graincove
