#pragma once
// Pure view arithmetic of the shell: letterbox viewport, UI scale, zoom
// bounds, interface areas and the fixed-step accumulator.

#include <cstdint>

#include "core/rect.h"

namespace graincove {

struct Viewport {
    std::int32_t x = 0, y = 0, w = 1, h = 1;
    constexpr bool operator==(const Viewport&) const = default;
};

/// Largest centred rectangle of the canvas aspect inside the window.
Viewport letterbox_viewport(float screen_width, float screen_height, float canvas_width, float canvas_height);

/// 1 up to 1440-unit canvases, else canvas height / screen height in [1, 8]
/// (720 stands in for a non-positive screen height).
float ui_scale(float canvas_height, float screen_height);

/// UI scale for the current settings and window height.
float current_ui_scale();

/// Height of the palette panel along the bottom of the canvas: 96 x UI scale.
inline float bottom_panel_height(float scale) { return 96.0f * scale; }

/// (0, 0, canvas width, canvas height - bottom panel height).
Rect simulation_area(float canvas_width, float canvas_height, float scale);
/// Simulation area for the current settings and window height.
Rect current_simulation_area();

inline constexpr float kMinZoom = 0.25f;
/// max(0.25, min(canvas width / 240, canvas height / 135)).
float max_zoom(float canvas_width, float canvas_height);

/// Fixed 1/60 s steps paid from the frame time.
inline constexpr float kStepDt = 0.016666668f;

struct StepPlan {
    int steps = 0;              ///< steps to run this frame
    int due = 0;                ///< whole steps owed before the limit (n)
    float accumulator = 0.0f;   ///< seconds owed afterwards
};

/// Frame time capped to [0, 0.25] s is added to the accumulator; at most
/// `step_limit` steps run and the backlog beyond the limit is dropped.
StepPlan plan_steps(float frame_time, float accumulator, int step_limit);

/// As `plan_steps`, except that a paused frame runs nothing and empties the
/// accumulator, so resuming never replays the paused time.
StepPlan plan_frame_steps(bool paused, float frame_time, float accumulator, int step_limit);

/// 1 when the frame rate is below 30 and culling is on, else 8.
int step_limit(float measured_fps, std::uint32_t cull_physics);

// --- Interface areas (canvas units, k = UI scale) ----------------------------
inline Rect settings_button_rect(float k) { return {8 * k, 4 * k, 112 * k, 28 * k}; }
inline Rect clear_button_rect(float k) { return {126 * k, 4 * k, 88 * k, 28 * k}; }
inline Rect presets_button_rect(float k) { return {226 * k, 4 * k, 164 * k, 28 * k}; }
inline Rect top_strip_rect(float canvas_width, float k) { return {0, 0, canvas_width, 36 * k}; }
inline Rect bottom_panel_rect(float canvas_width, float canvas_height, float k) {
    return {0, canvas_height - 96 * k, canvas_width, 96 * k};
}

}  // namespace graincove
