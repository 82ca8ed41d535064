#pragma once
// Benchmark mode: a fixed scene run for a fixed number of frames through the
// normal step and drawing path, then two summary lines on standard output.

#include "app/bench_config.h"
#include "rendering/renderer.h"

namespace graincove {

/// Needs the open window. Writes the settings of the flags, builds the scene
/// in the simulation area, runs the warm-up and measured frames (a step
/// through the quality choice, then background, particles and HUD under the
/// default camera), prints the "runtime bench: " and "stages ms/frame: "
/// lines and flushes standard output. Returns false, printing nothing, when
/// the window was closed before the last frame. With `record_clip` the
/// measured frames are recorded as F9 records them (up to 30 s), and a
/// "clip: " line tells what was written.
bool run_benchmark(const BenchConfig& config, Renderer& renderer);

}  // namespace graincove
