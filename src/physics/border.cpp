// The world borders; the per-particle operation is in the header, where
// the substep's bodies use it too.
#include "physics/border.h"

#include <cmath>

#include "elements/element.h"
#include "elements/traits.h"

namespace graincove {

// Values more than four periods outside are first brought near with an fmod in double, then at
// most eight single-period steps finish the move; for example lo 0, hi 100, period 100 and x -50
// gain one period and become 50.
float border_detail::wrap_coordinate(float x, float lo, float hi, float period) {
    if (x < lo) {
        if (lo - x > 4.0f * period) {
            double m = std::fmod(static_cast<double>(x) - lo, static_cast<double>(period));  // in (-period, 0]
            // A negative remainder lands at lo plus m plus one period, just inside the range; a
            // zero remainder lands exactly on lo.
            x = static_cast<float>(lo + (m < 0.0 ? m + period : 0.0));
        }
        for (int k = 0; k < 8 && x < lo; ++k) x += period;
    } else if (x > hi) {
        if (x - hi > 4.0f * period) {
            double m = std::fmod(static_cast<double>(x) - hi, static_cast<double>(period));  // in [0, period)
            x = static_cast<float>(hi + (m > 0.0 ? m - period : 0.0));
        }
        for (int k = 0; k < 8 && x > hi; ++k) x -= period;
    }
    return x;
}

ParticleTally border_pass(std::span<Particle> particles, const BorderOperation& op) {
    // Under Void the tally is marked unknown and no particle is read.
    if (op.mode != kBorderWrap && op.mode != kBorderWall) return ParticleTally{.known = false};
    ParticleTally t;
    for (std::size_t i = 0; i < particles.size(); ++i) {
        prefetch_ahead(particles, i);
        Particle& p = particles[i];
        apply_border(p, op);
        // Expiry and photon counts are taken after the border has moved the particle.
        t.any_expired |= p.expired != 0;
        t.live_photons += (p.element == el::Photon && p.expired == 0) ? 1 : 0;
    }
    return t;
}

}  // namespace graincove
