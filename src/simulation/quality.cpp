/*
 * Picks how many substeps and contact and relax iterations a step runs. A base triple comes from
 * the particle count. solver_quality may replace that base with a fixed triple. cull_physics then
 * trims the result when the measured frame rate is low. choose_quality_and_step reads the global
 * settings and frame rate, sets the world and runs one step.
 */
#include "simulation/quality.h"

#include <algorithm>
#include <cmath>

#include "core/settings.h"

namespace graincove {

QualityTriple choose_quality(std::size_t n, std::uint32_t solver_quality, std::uint32_t cull_physics,
                             float measured_fps) {
    QualityTriple base;
    // For example, 5,000 particles give {1, 2, 2}.
    if (n < 750) {
        base = {3, 8, 6};
    } else if (n < 8000) {
        base = {1, 2, 2};
    } else {
        base = {1, 1, 2};
    }

    QualityTriple q;
    // Values 1 and 5 or more use the count-based base.
    switch (solver_quality >= 5 ? 1u : solver_quality) {
        case 0: q = {1, 1, 1}; break;
        case 2: q = {3, 8, 6}; break;
        case 3: q = {5, 16, 12}; break;
        case 4: q = {1, 1, 0}; break;
        default: q = base; break;
    }

    // A NaN frame rate fails every comparison, so it is tested and counted as slow.
    bool slow = measured_fps < 30.0f || std::isnan(measured_fps);
    switch (cull_physics) {
        case 0: break;
        case 1:
            if (slow) {
                q.substeps = std::min<std::uint64_t>(q.substeps, 2);
                q.contact_iterations = std::min<std::uint64_t>(q.contact_iterations, 3);
                q.relax_iterations = std::min<std::uint64_t>(q.relax_iterations, 3);
            }
            break;
        case 3:
            // For example, 2,000 particles at 60 fps still drop to {1, 1, 2}.
            if (slow || n >= 1500) q = {1, 1, 2};
            break;
        default:  // 2 "Medium" and any out-of-range value
            // For example, solver 3 at 20 fps turns {5, 16, 12} into {1, 2, 2}.
            if (slow) {
                q.substeps = 1;
                q.contact_iterations = std::min<std::uint64_t>(q.contact_iterations, 2);
                q.relax_iterations = std::min<std::uint64_t>(q.relax_iterations, 2);
            }
            break;
    }
    return q;
}

void choose_quality_and_step(Simulation& simulation, const Rect& world, float dt) {
    const SimSettings& s = settings();
    QualityTriple q = choose_quality(simulation.count(), s.solver_quality, s.cull_physics, runtime().measured_fps);
    simulation.world = world;
    step(simulation, dt, q);
}

}  // namespace graincove
