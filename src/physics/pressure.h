#pragma once
// Pressure effects, once per step after the substeps: the displayed
// pressure, heating by compression, and gravity relief under load.

#include <cstdint>
#include <span>

#include "core/particle.h"
#include "core/rect.h"
#include "core/workers.h"
#include "physics/removal.h"

namespace graincove {

/// `gravity_scale` relaxation (with `prevention`), compression heating by
/// the "Pressure Temp: " factor `pressure_temp`, `pressure` <- `impact_stress`,
/// `impact_stress` <- 0.
void pressure_effects(std::span<Particle> particles, float dt, std::uint32_t pressure_temp, bool prevention);
/// `pressure_effects`, also making the read of `final_compaction` (which
/// looks at nothing the effects change) in the same walk, and noting
/// whether a reaction product waits to be spawned. Blocks of the array run
/// on `workers`.
CompactionScan pressure_effects_and_scan(std::span<Particle> particles, float dt, std::uint32_t pressure_temp,
                                         bool prevention, bool void_border, const Rect& world,
                                         const Workers& workers = Workers::serial());

}  // namespace graincove
