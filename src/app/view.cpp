/*
 * Arithmetic for fitting the canvas into the window, capping zoom, and planning fixed-size
 * simulation steps for each frame. Every function guards against NaN, so zero or degenerate sizes
 * still give usable values.
 */
#include "app/view.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "simulation/step.h"

namespace graincove {

namespace {
// Round half away from zero, then convert with saturation (NaN gives 0).
std::int32_t round_to_i32(float v) {
    if (std::isnan(v)) return 0;
    float r = std::round(v);
    // 2147483647.0f rounds up to 2^31 as a float, so >= catches every value out of range.
    if (r >= 2147483647.0f) return std::numeric_limits<std::int32_t>::max();
    if (r <= -2147483648.0f) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(r);
}
}  // namespace

Viewport letterbox_viewport(float screen_width, float screen_height, float canvas_width, float canvas_height) {
    float sx = screen_width / canvas_width;
    float sy = screen_height / canvas_height;
    // A zero-by-zero width gives NaN, and then only the height ratio is used.
    float s = std::isnan(sx) ? sy : std::min(sx, sy);
    s = std::max(s, 0.01f);  // NaN here also becomes 0.01
    if (std::isnan(s)) s = 0.01f;
    std::int32_t w = round_to_i32(std::max(1.0f, canvas_width * s));
    std::int32_t h = round_to_i32(std::max(1.0f, canvas_height * s));
    std::int32_t x = round_to_i32((screen_width - static_cast<float>(w)) * 0.5f);
    // The canvas is centred: with a 1000×600 screen and an 800×600 canvas, s = 1, giving w = 800,
    // h = 600, x = 100 and y = 0.
    std::int32_t y = round_to_i32((screen_height - static_cast<float>(h)) * 0.5f);
    return {x, y, w, h};
}

float max_zoom(float, float canvas_height) {
    const float zoom = canvas_height / (kParticleDiameter * kParticlesAcrossViewAtMaxZoom);
    return std::isnan(zoom) ? kMinZoom : std::max(kMinZoom, zoom);
}

StepPlan plan_steps(float frame_time, float accumulator, int limit) {
    // The frame time is clamped to 0.25 s, so a stall cannot demand a huge batch of steps.
    float a = std::clamp(frame_time, 0.0f, 0.25f) + accumulator;
    if (std::isnan(a)) a = 0.0f;
    float due = std::floor(a / kStepDt);
    // Capped at a million before converting, so the int cannot overflow.
    int n = due > 0.0f ? static_cast<int>(std::min(due, 1e6f)) : 0;
    StepPlan plan;
    plan.due = n;
    plan.steps = std::min(limit, n);
    // Once the due steps reach the limit, all leftover time is dropped, fraction included, so the
    // simulation falls behind rather than piling up debt.
    plan.accumulator = n < limit ? a - static_cast<float>(plan.steps) * kStepDt : 0.0f;
    return plan;
}

StepPlan plan_frame_steps(bool paused, float frame_time, float accumulator, int limit) {
    if (paused) return {};
    return plan_steps(frame_time, accumulator, limit);
}

int step_limit(float measured_fps, std::uint32_t cull_physics) {
    // One step per frame when below 30 fps with culling on; otherwise 8.
    return (measured_fps < 30.0f && cull_physics != 0) ? 1 : 8;
}

}  // namespace graincove
