#pragma once
// Where the interface sits on the canvas: the UI scale, the bottom panel,
// the simulation area and the top strip's buttons (canvas units, k = UI
// scale). Drawing and clicking both take their rectangles from here.

#include "core/rect.h"
#include "core/settings.h"

namespace graincove {

/// Canvas height / screen height, at least 1 (720 stands in for a
/// non-positive screen height): the interface keeps its on-screen size on
/// every canvas that is at least as tall as the window.
float ui_scale(float canvas_height, float screen_height);

/// UI scale for the current settings and window height.
float current_ui_scale();

/// Height of the palette panel along the bottom of the canvas: 96 x UI scale.
inline float bottom_panel_height(float scale) { return 96.0f * scale; }

/// (0, 0, canvas width, canvas height - bottom panel height).
Rect simulation_area(float canvas_width, float canvas_height, float scale);
/// Simulation area for the settings `s` and the current window height.
Rect simulation_area_for(const SimSettings& s);
/// Simulation area for the current settings and window height.
Rect current_simulation_area();

inline Rect settings_button_rect(float k) { return {8 * k, 4 * k, 112 * k, 28 * k}; }
inline Rect clear_button_rect(float k) { return {126 * k, 4 * k, 88 * k, 28 * k}; }
inline Rect presets_button_rect(float k) { return {226 * k, 4 * k, 164 * k, 28 * k}; }
inline Rect scenes_button_rect(float k) { return {396 * k, 4 * k, 100 * k, 28 * k}; }
inline Rect top_strip_rect(float canvas_width, float k) { return {0, 0, canvas_width, 36 * k}; }
inline Rect bottom_panel_rect(float canvas_width, float canvas_height, float k) {
    return {0, canvas_height - 96 * k, canvas_width, 96 * k};
}

}  // namespace graincove
