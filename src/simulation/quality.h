#pragma once
// Adaptive solver quality: how much work each step may do.

#include <cstddef>
#include <cstdint>

#include "core/rect.h"
#include "simulation/simulation.h"
#include "simulation/step.h"

namespace graincove {

/// The triple for `particle_count` particles under the given settings and
/// measured frame rate.
QualityTriple choose_quality(std::size_t particle_count, std::uint32_t solver_quality, std::uint32_t cull_physics,
                             float measured_fps);

/// Chooses the triple from the current settings and runs one step in `world`.
void choose_quality_and_step(Simulation& simulation, const Rect& world, float dt);

}  // namespace graincove
