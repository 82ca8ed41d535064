/*
 * Gives the whole-step tests a fixture. SetUp resets process state and the random stream.
 * Particles are added at rest with the border setting applied. The simulation advances through
 * choose_quality_and_step at a fixed 1/60 s step. Afterwards the tests read three measures: mean
 * speed, whether every particle lies inside the world, and the worst relative overlap between
 * nearby pairs.
 */
#pragma once
// The fixture of the whole-step tests: a simulation stepped through the
// quality choice at the fixed step, with the measures the tests read.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "core/create.h"
#include "core/random.h"
#include "core/settings.h"
#include "physics/gravity.h"
#include "simulation/quality.h"
#include "simulation/simulation.h"
#include "solver/contact.h"

namespace graincove::testing {

constexpr float kDt = 1.0f / 60.0f;

class StepBehaviour : public ::testing::Test {
protected:
    void SetUp() override {
        reset_process_state();
        reset_random();
    }
    void add(Element e, Vec2 at, float temperature = 22.0f) {
        Particle p = create_particle(e, at.x, at.y, temperature);
        p.velocity = {0.0f, 0.0f};
        apply_border_from_settings(p, sim.world);
        sim.add(p);
    }
    void run(float seconds) {
        // Seconds are rounded to whole steps, so run(1.0f) is 60 steps and run(8.0f) is 480; no
        // partial step is taken.
        const int steps = static_cast<int>(std::lround(seconds / kDt));
        for (int k = 0; k < steps; ++k) choose_quality_and_step(sim, sim.world, kDt);
    }
    double mean_speed() const {
        double sum = 0.0;
        for (const Particle& p : sim.particles) sum += p.velocity.length();
        // With no particles this divides zero by zero, giving NaN.
        return sum / static_cast<double>(sim.count());
    }
    bool all_inside() const {
        return std::all_of(sim.particles.begin(), sim.particles.end(),
                           [&](const Particle& p) { return sim.world.contains(p.position); });
    }
    // Largest (contact distance - distance) / contact distance over all pairs.
    float worst_overlap() const {
        float worst = 0.0f;
        for (std::size_t i = 0; i < sim.count(); ++i) {
            for (std::size_t j = i + 1; j < sim.count(); ++j) {
                const Particle& a = sim.particles[i];
                const Particle& b = sim.particles[j];
                const float d2 = (b.position - a.position).length_squared();
                // Pairs farther apart than 20 units (400 is 20 squared) are skipped before
                // contact_distance and the square root are computed.
                if (d2 > 400.0f) continue;
                const float c = contact_distance(a, b);
                // Example: a contact distance of 10 at distance 9 gives 0.1. Separated pairs give
                // negative values, which the max with the starting 0 discards.
                worst = std::max(worst, (c - std::sqrt(d2)) / c);
            }
        }
        return worst;
    }

    Simulation sim;
};

}  // namespace graincove::testing
