/*
 * Lays out and draws the help panel. `layout_help` picks one scale with `shrink_to_fit` so the
 * whole panel fits the canvas, then derives the column positions and baselines from the same
 * measurements. `draw_help` lays out first and then paints a dimming veil, the panel with its
 * border, the title, the rows in two colours and the footer, so the drawing always matches the
 * layout.
 */
#include "controls/help_overlay.h"

#include <algorithm>
#include <cmath>

#include "controls/text_fit.h"
#include "platform/platform.h"

namespace graincove {

namespace {

// Floored and clamped to 1..65535 to fit a 16-bit font size.
std::uint16_t font_size(float size) { return static_cast<std::uint16_t>(std::clamp(std::floor(size), 1.0f, 65535.0f)); }

struct Measured {
    float keys = 0.0f;    ///< widest key text
    float actions = 0.0f; ///< widest action text
    float width = 0.0f;
    float height = 0.0f;
};

// Width is the wider of the key and action columns with their gap, the title and the footer, plus
// pads; height counts one pitch per row plus one for the footer, so 10 rows take 11 pitches.
Measured measure(std::span<const HelpRow> rows, std::uint16_t size, std::uint16_t title_size, float unit) {
    Measured m;
    for (const HelpRow& r : rows) {
        m.keys = std::max(m.keys, platform::measure_text(r.keys, size).width);
        m.actions = std::max(m.actions, platform::measure_text(r.action, size).width);
    }
    const float pad = 14.0f * unit;
    const float column_gap = 18.0f * unit;
    const float line = platform::measure_text("(Hgjpqy|)", size).height;
    const float title = platform::measure_text("(Hgjpqy|)", title_size).height;
    const float title_width = platform::measure_text(kHelpTitle, title_size).width;
    const float footer_width = platform::measure_text(kHelpFooter, size).width;
    m.width = 2.0f * pad + std::max({m.keys + column_gap + m.actions, title_width, footer_width});
    const float pitch = line + 0.3f * static_cast<float>(size);
    m.height = 2.0f * pad + title + 0.6f * static_cast<float>(size) + static_cast<float>(rows.size() + 1) * pitch;
    return m;
}

}  // namespace

HelpLayout layout_help(std::span<const HelpRow> rows, float W, float H, float k) {
    const float margin = 4.0f * k;
    const float room_w = std::max(1.0f, W - 2.0f * margin);
    const float room_h = std::max(1.0f, H - 2.0f * margin);
    const float scale = shrink_to_fit(
        [&](float s) {
            const Measured m = measure(rows, font_size(16.0f * k * s), font_size(20.0f * k * s), k * s);
            return BlockSize{m.width, m.height};
        },
        room_w, room_h, 1.0f / (16.0f * k));
    const std::uint16_t size = font_size(16.0f * k * scale), title_size = font_size(20.0f * k * scale);
    const Measured m = measure(rows, size, title_size, k * scale);
    HelpLayout l;
    l.size = size;
    l.title_size = title_size;
    const float w = std::min(m.width, room_w);
    const float h = std::min(m.height, room_h);
    // Centred, with size capped at the room so the panel never overflows it.
    l.panel = {(W - w) / 2.0f, (H - h) / 2.0f, w, h};
    const float pad = 14.0f * k * scale;
    l.keys_x = l.panel.x + pad;
    // The action column starts after the widest key text plus the column gap, so every action
    // lines up.
    l.action_x = l.keys_x + m.keys + 18.0f * k * scale;
    const platform::TextDimensions title = platform::measure_text("(Hgjpqy|)", title_size);
    const platform::TextDimensions line = platform::measure_text("(Hgjpqy|)", size);
    l.title_baseline = l.panel.y + pad + title.offset_y;
    // Rows start below the title plus 0.6 of the row size, the same space `measure` counted.
    float top = l.panel.y + pad + title.height + 0.6f * static_cast<float>(size);
    const float pitch = line.height + 0.3f * static_cast<float>(size);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        l.baselines.push_back(top + line.offset_y);
        top += pitch;
    }
    // The footer takes the pitch after the last row.
    l.footer_baseline = top + line.offset_y;
    return l;
}

void draw_help(std::span<const HelpRow> rows, float W, float H, float k) {
    const HelpLayout l = layout_help(rows, W, H, k);
    // The scene stays visible but quiet behind the panel.
    platform::draw_rectangle(0.0f, 0.0f, W, H, {0.0f, 0.0f, 0.0f, 0.45f});
    platform::draw_rectangle(l.panel.x, l.panel.y, l.panel.w, l.panel.h, {0.04f, 0.05f, 0.06f, 0.97f});
    platform::draw_rectangle_lines(l.panel.x, l.panel.y, l.panel.w, l.panel.h, 1.0f * k, {0.30f, 0.33f, 0.38f, 1.0f});
    const platform::Color bright{0.95f, 0.97f, 1.0f, 1.0f};
    const platform::Color soft{0.78f, 0.82f, 0.87f, 1.0f};
    platform::draw_text(kHelpTitle, l.keys_x, l.title_baseline, l.title_size, bright);
    // Both bounds are checked, so rows without a baseline are not drawn.
    for (std::size_t i = 0; i < rows.size() && i < l.baselines.size(); ++i) {
        platform::draw_text(rows[i].keys, l.keys_x, l.baselines[i], l.size, bright);
        platform::draw_text(rows[i].action, l.action_x, l.baselines[i], l.size, soft);
    }
    platform::draw_text(kHelpFooter, l.keys_x, l.footer_baseline, l.size, soft);
}

}  // namespace graincove
