#pragma once
// The "Scenes" panel: the saved scenes, newest first, a page at a time, each
// row a thumbnail, the file name, the date and the particle count (or why
// the file does not load). Layout and drawing only; the program lists the
// files and loads the one clicked.

#include <string>
#include <vector>

#include "core/rect.h"
#include "core/vec2.h"
#include "platform/platform.h"

namespace graincove {

inline constexpr std::string_view kScenesLabel = "Scenes";

struct ScenePanelLayout {
    Rect panel;
    float title_baseline = 0.0f;
    std::vector<Rect> rows;       ///< the rows a page holds, top to bottom
    std::vector<Rect> thumbnails; ///< the picture box of each row
    Rect previous;                ///< "Previous" page button
    Rect next;                    ///< "Next" page button
    float footer_baseline = 0.0f;
};

/// Below the "Scenes" button, above the palette, as many rows as the height
/// allows (at least one).
ScenePanelLayout scene_panel_layout(float canvas_width, float canvas_height, float k);

/// What one row shows.
struct SceneRowView {
    std::string name;
    std::string date;
    std::string detail;       ///< "1,234 particles", or the reason the file does not load
    bool failed = false;
    const platform::Texture2D* thumbnail = nullptr;  ///< none: a blank box (or the reason)
};

/// Pages of `rows_per_page` rows for `count` scenes (at least one page).
int scene_page_count(std::size_t count, std::size_t rows_per_page);

/// Draws the panel with the rows of page `page` (`rows` holds only those).
void draw_scene_panel(const ScenePanelLayout& layout, const std::vector<SceneRowView>& rows, int page, int pages,
                      const std::string& folder_line, Vec2 mouse, float k);

}  // namespace graincove
