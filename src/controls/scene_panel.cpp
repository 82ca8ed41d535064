/*
 * Lays out and draws the Scenes panel from the canvas size and the scale `k`. `scene_panel_layout`
 * fixes the panel, one rectangle per row with its thumbnail box, and the two footer buttons; the
 * number of rows it makes is the most a page can show. `scene_page_count` turns a scene count into
 * pages. `draw_scene_panel` then paints the panel, the rows it is given, and the footer, using the
 * mouse position only for hover highlights. It draws no more rows than the layout holds.
 */
#include "controls/scene_panel.h"

#include <algorithm>
#include <cmath>

#include "controls/menus_draw.h"

namespace graincove {

namespace {

// Unscaled heights of a row, the gap between rows, the title strip and the footer strip; every use
// multiplies them by `k`.
constexpr float kRowHeight = 84.0f;
constexpr float kRowGap = 4.0f;
constexpr float kHeader = 34.0f;
constexpr float kFooter = 36.0f;

std::uint16_t size_of(float size) { return static_cast<std::uint16_t>(std::clamp(std::round(size), 1.0f, 65535.0f)); }

// Text at `size`, shrunk until it is no wider than `width`.
std::uint16_t fitting(std::string_view text, float size, float width) {
    std::uint16_t s = size_of(size);
    const float w = platform::measure_text(text, s).width;
    // One proportional step that assumes width grows with size: s = 16, w = 200, width = 150 gives
    // floor(16 x 150 / 200) = 12. The w > 0 test keeps the division away from zero.
    if (w > width && w > 0.0f) s = size_of(std::max(1.0f, std::floor(static_cast<float>(s) * width / w)));
    return s;
}

}  // namespace

ScenePanelLayout scene_panel_layout(float W, float H, float k) {
    ScenePanelLayout l;
    // At most 560k wide, and never wider than the canvas less 8k on each side.
    const float w = std::max(1.0f, std::min(560.0f * k, W - 16.0f * k));
    // Prefers x = 396k, but slides left so the right edge keeps an 8k margin. The max keeps the
    // clamp's upper bound from falling below its lower one. With W = 800 and k = 1: w = 560, the
    // bound is 800 - 8 - 560 = 232, so x = 232.
    const float x = std::clamp(396.0f * k, 8.0f * k, std::max(8.0f * k, W - 8.0f * k - w));
    const float y = 40.0f * k;
    // Leaves 96k + 8k free at the bottom of the canvas.
    const float bottom = H - 96.0f * k - 8.0f * k;
    // Never shorter than the header, the footer, one row and 8, even when the room below y is
    // smaller or negative.
    const float h = std::max((kHeader + kFooter + kRowHeight + 8.0f) * k, bottom - y);
    l.panel = {x, y, w, h};
    l.title_baseline = y + 22.0f * k;
    // Whole rows that fit between header and footer: with k = 1 and h = 500, (500 - 74) / 88 =
    // 4.8, so 4 rows.
    const int rows = std::max(1, static_cast<int>((h - (kHeader + kFooter + 4.0f) * k) / ((kRowHeight + kRowGap) * k)));
    for (int i = 0; i < rows; ++i) {
        const Rect r{x + 6.0f * k, y + kHeader * k + static_cast<float>(i) * (kRowHeight + kRowGap) * k, w - 12.0f * k,
                     kRowHeight * k};
        l.rows.push_back(r);
        l.thumbnails.push_back({r.x + 6.0f * k, r.y + 6.0f * k, 128.0f * k, 72.0f * k});
    }
    // Footer buttons sit 4k below the top of the footer strip.
    const float fy = y + h - kFooter * k + 4.0f * k;
    l.previous = {x + 8.0f * k, fy, 110.0f * k, 28.0f * k};
    l.next = {x + w - 118.0f * k, fy, 110.0f * k, 28.0f * k};
    l.footer_baseline = fy + 19.0f * k;
    return l;
}

int scene_page_count(std::size_t count, std::size_t rows_per_page) {
    // An empty list, or no rows per page, still counts as one page, so the footer reads "Page 1 of
    // 1".
    if (rows_per_page == 0 || count == 0) return 1;
    // Ceiling division: 9 scenes at 4 rows per page give 3 pages.
    return static_cast<int>((count + rows_per_page - 1) / rows_per_page);
}

void draw_scene_panel(const ScenePanelLayout& l, const std::vector<SceneRowView>& rows, int page, int pages,
                      const std::string& folder_line, Vec2 mouse, float k) {
    const platform::Color fill{0.05f, 0.06f, 0.07f, 0.97f};
    const platform::Color outline{0.30f, 0.33f, 0.38f, 1.0f};
    const platform::Color bright{0.95f, 0.97f, 1.0f, 1.0f};
    const platform::Color soft{0.72f, 0.77f, 0.83f, 1.0f};
    const platform::Color failure{1.0f, 0.55f, 0.5f, 1.0f};
    const Rect& p = l.panel;
    platform::draw_rectangle(p.x, p.y, p.w, p.h, fill);
    platform::draw_rectangle_lines(p.x, p.y, p.w, p.h, 1.0f * k, outline);

    const std::uint16_t title = size_of(18.0f * k);
    platform::draw_text(kScenesLabel, p.x + 10.0f * k, l.title_baseline, title, bright);
    const float title_w = platform::measure_text(kScenesLabel, title).width;
    // The folder line starts 12k after the measured title and is shrunk to fit the remaining
    // width.
    const float folder_x = p.x + 22.0f * k + title_w;
    platform::draw_text(folder_line, folder_x, l.title_baseline,
                        fitting(folder_line, 12.0f * k, p.x + p.w - 10.0f * k - folder_x), soft);

    // Bounded by both sizes, so rows beyond what the layout holds are not drawn.
    for (std::size_t i = 0; i < rows.size() && i < l.rows.size(); ++i) {
        const Rect& r = l.rows[i];
        const SceneRowView& row = rows[i];
        const bool hovered = r.contains(mouse);
        platform::draw_rectangle(r.x, r.y, r.w, r.h, hovered ? platform::Color{0.18f, 0.21f, 0.25f, 1.0f}
                                                            : platform::Color{0.10f, 0.11f, 0.13f, 1.0f});
        platform::draw_rectangle_lines(r.x, r.y, r.w, r.h, 1.0f * k, hovered ? bright : outline);
        const Rect& t = l.thumbnails[i];
        const float text_x = t.x + t.w + 10.0f * k;
        const float text_w = r.x + r.w - 8.0f * k - text_x;
        // A texture is drawn only with a nonzero id and positive dimensions; anything else gets
        // the placeholder box.
        if (row.thumbnail && row.thumbnail->id != 0 && row.thumbnail->width > 0 && row.thumbnail->height > 0) {
            // The picture keeps its aspect inside the box.
            const float s = std::min(t.w / static_cast<float>(row.thumbnail->width),
                                     t.h / static_cast<float>(row.thumbnail->height));
            // A 256 x 144 picture in the 128 x 72 box gives s = 0.5 and fills it; a 100 x 100 one
            // gives s = 0.72, drawn 72 x 72 with 28 on each side.
            const float tw = static_cast<float>(row.thumbnail->width) * s;
            const float th = static_cast<float>(row.thumbnail->height) * s;
            platform::draw_texture(*row.thumbnail, t.x + (t.w - tw) / 2.0f, t.y + (t.h - th) / 2.0f, tw, th);
        } else {
            platform::draw_rectangle(t.x, t.y, t.w, t.h, {0.07f, 0.075f, 0.09f, 1.0f});
            platform::draw_rectangle_lines(t.x, t.y, t.w, t.h, 1.0f * k, outline);
            const std::string_view blank = row.failed ? "Does not load" : "No picture";
            const std::uint16_t s = fitting(blank, 12.0f * k, t.w - 8.0f * k);
            const platform::TextDimensions d = platform::measure_text(blank, s);
            // Adding half of `offset_y` to the box's middle centres the text vertically.
            platform::draw_text(blank, t.x + (t.w - d.width) / 2.0f, t.y + t.h / 2.0f + d.offset_y / 2.0f, s,
                                row.failed ? failure : soft);
        }
        // Name, date and detail sit on baselines 24k, 46k and 68k below the row top, each shrunk
        // to the text column.
        platform::draw_text(row.name, text_x, r.y + 24.0f * k, fitting(row.name, 16.0f * k, text_w), bright);
        platform::draw_text(row.date, text_x, r.y + 46.0f * k, fitting(row.date, 14.0f * k, text_w), soft);
        platform::draw_text(row.detail, text_x, r.y + 68.0f * k, fitting(row.detail, 14.0f * k, text_w),
                            row.failed ? failure : soft);
    }
    if (rows.empty()) {
        const std::string_view none = "No saved scenes yet: Ctrl+S saves the scene here";
        // The layout always has at least one row, so `front()` exists.
        platform::draw_text(none, p.x + 12.0f * k, l.rows.front().y + 24.0f * k,
                            fitting(none, 15.0f * k, p.w - 24.0f * k), soft);
    }

    // A button is disabled on the first or last page, and shows hover only while enabled.
    draw_menu_button("Previous", l.previous, k, page > 0 && l.previous.contains(mouse), page > 0);
    draw_menu_button("Next", l.next, k, page + 1 < pages && l.next.contains(mouse), page + 1 < pages);
    // Pages are counted from 0 in code and shown from 1.
    const std::string pages_text = "Page " + std::to_string(page + 1) + " of " + std::to_string(pages);
    const std::uint16_t ps = size_of(14.0f * k);
    const float pw = platform::measure_text(pages_text, ps).width;
    platform::draw_text(pages_text, p.x + (p.w - pw) / 2.0f, l.footer_baseline, ps, soft);
}

}  // namespace graincove
