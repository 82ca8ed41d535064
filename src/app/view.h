#pragma once
// Pure view arithmetic of the shell: letterbox viewport, zoom bounds and
// the fixed-step accumulator.

#include <cstdint>

#include "platform/platform.h"

namespace graincove {

/// Largest centred rectangle of the canvas aspect inside the window.
Viewport letterbox_viewport(float screen_width, float screen_height, float canvas_width, float canvas_height);

/// Zoom 1 shows the whole canvas in the window (the letterbox keeps its
/// aspect): zooming out further only shows empty margins.
inline constexpr float kMinZoom = 1.0f;
/// Particles on screen at the largest zoom: one particle (8 units across)
/// fills a fifth of the view's height.
inline constexpr float kParticlesAcrossViewAtMaxZoom = 5.0f;
inline constexpr float kParticleDiameter = 8.0f;
/// max(1, canvas height / 40): where one particle fills about a fifth of
/// the window's height.
float max_zoom(float canvas_width, float canvas_height);

struct StepPlan {
    int steps = 0;              ///< steps to run this frame
    int due = 0;                ///< whole steps owed before the limit (n)
    float accumulator = 0.0f;   ///< seconds owed afterwards
};

/// Frame time capped to [0, 0.25] s is added to the accumulator; at most
/// `step_limit` steps run (of kStepDt each) and the backlog beyond the
/// limit is dropped.
StepPlan plan_steps(float frame_time, float accumulator, int step_limit);

/// As `plan_steps`, except that a paused frame runs nothing and empties the
/// accumulator, so resuming never replays the paused time.
StepPlan plan_frame_steps(bool paused, float frame_time, float accumulator, int step_limit);

/// 1 when the frame rate is below 30 and culling is on, else 8.
int step_limit(float measured_fps, std::uint32_t cull_physics);

}  // namespace graincove
