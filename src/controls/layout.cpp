/*
 * Derives the UI scale from the canvas and window heights, and the simulation area as the canvas
 * minus the bottom panel, either for given settings or for the current ones.
 */
#include "controls/layout.h"

#include <algorithm>
#include <cmath>

#include "core/settings.h"

namespace graincove {

float ui_scale(float canvas_height, float screen_height) {
    float h = screen_height > 0.0f ? screen_height : 720.0f;
    float k = canvas_height / h;
    // A non-finite ratio, such as one from a NaN canvas height, falls back to a scale of 1.
    if (!std::isfinite(k)) return 1.0f;
    return std::max(k, 1.0f);
}

float current_ui_scale() { return ui_scale(settings().canvas_height, runtime().screen_height); }

Rect simulation_area(float canvas_width, float canvas_height, float scale) {
    return {0.0f, 0.0f, canvas_width, canvas_height - bottom_panel_height(scale)};
}

Rect simulation_area_for(const SimSettings& s) {
    return simulation_area(s.canvas_width, s.canvas_height, ui_scale(s.canvas_height, runtime().screen_height));
}

Rect current_simulation_area() { return simulation_area_for(settings()); }

}  // namespace graincove
