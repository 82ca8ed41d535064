// Hover pick, statistics panel and HUD.
//
// Sections: hover pick · texts · layout · drawing.

#include "rendering/hud.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <utility>

#include "core/settings.h"
#include "elements/element.h"
#include "platform/platform.h"
#include "rendering/display.h"

namespace graincove {

// =============================================================================
// Hover pick
// =============================================================================

namespace {

// Float-to-integer conversion that saturates and sends NaN to 0.
std::int64_t saturating_cell(float v) {
    // Floors rather than truncates, so a coordinate just left of or above the origin lands in cell
    // -1 and not in cell 0; the cell index is the floor of the coordinate divided by kCellSize.
    const float f = std::floor(v / kCellSize);
    // A NaN mouse coordinate is read as cell 0, since casting NaN to an integer is undefined.
    if (std::isnan(f)) return 0;
    // Clamping to the 32-bit range keeps the later ±2 steps exact in 64 bits, and keeps any
    // wrapped result inside the `int32_t` that `grid.cell` takes.
    if (f >= 2147483647.0f) return std::numeric_limits<std::int32_t>::max();
    if (f <= -2147483648.0f) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int64_t>(f);
}

// C++ `%` keeps the sign of the dividend, so -1 % 10 gives -1 and adding `n` turns it into 9. `n`
// must be positive; the only caller checks this first.
std::int64_t wrap_index(std::int64_t i, std::int64_t n) {
    const std::int64_t m = i % n;
    return m < 0 ? m + n : m;
}

// Keeps the best hit over any number of `test` calls, in any order: `best` holds the particle
// index and `best_distance` the squared distance from the mouse to the nearest drawn copy.
struct PickSearch {
    std::span<const Particle> particles;
    Vec2 mouse;
    Rect world;
    bool wrap = false;
    std::optional<std::size_t> best;
    float best_distance = 0.0f;

    // Uses `display_radius`, so a hit matches the disc as drawn. Example: r = 2 and a copy 1.5
    // from the mouse gives d = 2.25 <= 4, a hit. Testing an index twice changes nothing, because
    // only a strictly smaller distance replaces `best`.
    void test(std::size_t index) {
        const Particle& p = particles[index];
        const float r = display_radius(p);
        const WrapCopies copies = wrap_copies(p.position, r, world, wrap);
        for (int i = 0; i < copies.count; ++i) {
            const float d = (copies.centres[i] - mouse).length_squared();
            // The `!best` term lets the first hit win even though `best_distance` starts at 0. The
            // strict `<` keeps the earlier particle on ties.
            if (d <= r * r && (!best || d < best_distance)) {
                best = index;
                best_distance = d;
            }
        }
    }
};

}  // namespace

std::optional<std::size_t> pick_particle(std::span<const Particle> particles, const SpatialGrid& grid,
                                         Vec2 mouse_world, const Rect& world) {
    PickSearch search;
    search.particles = particles;
    search.mouse = mouse_world;
    search.world = world;
    // Wrapping comes from the global settings on every call, not from the grid.
    search.wrap = settings().border_mode == kBorderWrap;
    // A grid built for another particle count cannot be trusted to index this span, so every
    // particle is tested instead, in index order.
    if (grid.particle_count() != particles.size()) {
        for (std::size_t i = 0; i < particles.size(); ++i) search.test(i);
        return search.best;
    }
    const std::int64_t columns = grid.columns();
    const std::int64_t rows = grid.rows();
    const std::int64_t mouse_column = saturating_cell(mouse_world.x);
    const std::int64_t mouse_row = saturating_cell(mouse_world.y);
    // Only particles sorted into the 5 x 5 cells around the mouse's cell are tested. A disc whose
    // centre lies in a cell further out is not found, even if it covers the mouse.
    for (std::int64_t row = mouse_row - 2; row <= mouse_row + 2; ++row) {
        for (std::int64_t column = mouse_column - 2; column <= mouse_column + 2; ++column) {
            std::int64_t c = column;
            std::int64_t r = row;
            // When wrapping, out-of-range cells fold to the opposite edge. With fewer than five
            // columns or rows this visits a cell more than once, which `test` tolerates. Without
            // wrapping, cells off the grid are skipped.
            if (search.wrap && columns > 0 && rows > 0) {
                c = wrap_index(c, columns);
                r = wrap_index(r, rows);
            } else if (c < 0 || r < 0 || c >= columns || r >= rows) {
                continue;
            }
            for (std::uint32_t index : grid.cell(static_cast<std::int32_t>(c), static_cast<std::int32_t>(r))) {
                // Indices the grid holds that lie past the span are ignored.
                if (index < particles.size()) search.test(index);
            }
        }
    }
    return search.best;
}

// =============================================================================
// Texts
// =============================================================================

namespace {

// Fixed-point text of a float, "NaN" / "inf" / "-inf" when not finite.
std::string fixed(float value, int decimals) {
    // Only finite values reach `snprintf`. The largest float, printed in fixed form with a sign
    // and three decimals, is about 44 characters, so 64 bytes hold it whole.
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, static_cast<double>(value));
    return buffer;
}

}  // namespace

// An element byte outside the catalogue shows the same four placeholder rows as no particle at
// all.
std::array<std::string, kStatisticsRows> statistics_rows(const Particle* hovered) {
    if (hovered == nullptr || hovered->element >= kElementCount) {
        return {"Material: None", "Temperature: --", "Pressure: --", "State: --"};
    }
    // The state as the particle holds it; a byte outside the three reads as
    // the state its temperature gives.
    const MatterState state = static_cast<std::uint8_t>(hovered->state) <= 2 ? hovered->state
                                                                              : state_for(hovered->element, hovered->temperature);
    // Example rows: "Temperature: 21.5 C" and "Pressure: 1.000"; a NaN temperature prints as
    // "Temperature: NaN C".
    return {"Material: " + std::string(element_name(hovered->element)),
            "Temperature: " + fixed(hovered->temperature, 1) + " C", "Pressure: " + fixed(hovered->pressure, 3),
            "State: " + std::string(matter_state_name(state))};
}

// Only switches that are on get a row, so the vector is empty when both are off.
std::vector<std::string> switch_rows(bool free_placement, bool faint_vapour) {
    std::vector<std::string> rows;
    if (free_placement) rows.emplace_back("Free placement: On (R)");
    if (faint_vapour) rows.emplace_back("Vapour fade: On (F5)");
    return rows;
}

// `render_mode_from` maps any byte above 2 to Normal, so the lookup in `kRenderModeNames` never
// goes past its three names.
std::array<std::string, 5> hud_rows(std::size_t particle_count, int fps, float sim_ms, Element hovered_element,
                                    std::uint8_t render_mode) {
    const std::string_view element =
        hovered_element < kElementCount ? element_name(hovered_element) : std::string_view("None");
    return {"Particles: " + std::to_string(particle_count) + "/" + std::to_string(kMaxParticles),
            "FPS: " + std::to_string(fps), "Sim: " + fixed(sim_ms, 1) + "ms",
            "Render: " + std::string(kRenderModeNames[render_mode_from(render_mode)]) + " (1/2/3)",
            "Element: " + std::string(element)};
}

// `!(size >= 10)` also sends NaN to the minimum. Examples: n = 18, k = 1.5 gives 27; k = 0.4 gives
// round(7.2) = 7, which becomes 10.
std::uint16_t ui_font_size(float n, float k) {
    const float size = std::round(n * k);
    if (!(size >= 10.0f)) return 10;
    if (size >= 65535.0f) return 65535;
    return static_cast<std::uint16_t>(size);
}

// =============================================================================
// Layout
// =============================================================================

StatisticsLayout layout_statistics(TextSize title, const std::array<TextSize, kStatisticsRows>& rows, float k) {
    // `p` is the horizontal padding. The panel height is 14k of padding, 9k of row gaps, the title
    // height and the row heights. Example with k = 1, a title 16 high and four rows 18 high:
    // height 14 + 9 + 16 + 72 = 111, and the title baseline at 44 + 7 + 16 = 67.
    const float p = 10.0f * k;
    float widest = title.width;
    float heights = 0.0f;
    for (const TextSize& row : rows) {
        widest = std::max(widest, row.width);
        heights += row.height;
    }
    StatisticsLayout layout;
    // The panel's top-left corner is fixed at (12k, 44k). Its width is the widest line plus `p` on
    // each side.
    layout.panel = {12.0f * k, 44.0f * k, 2.0f * p + widest, 14.0f * k + 9.0f * k + title.height + heights};
    const float text_x = 12.0f * k + p;
    layout.title = {text_x, layout.panel.y + 7.0f * k + title.height};
    // Each baseline sits one line height below the running `y`, which then moves 3k past that
    // line. The first row therefore starts 3k under the title's baseline.
    float y = layout.title.y + 3.0f * k;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        layout.rows[i] = {text_x, y + rows[i].height};
        y += rows[i].height + 3.0f * k;
    }
    return layout;
}

HudLayout layout_hud(std::span<const TextSize> rows, float canvas_width, float k) {
    // Rows beyond `kMaxHudRows` are cut off, so writes into `layout.rows` stay inside its nine
    // slots.
    rows = rows.first(std::min(rows.size(), kMaxHudRows));
    const float p = 10.0f * k;
    const float gap = 4.0f * k;
    float widest = 0.0f;
    float heights = 0.0f;
    for (const TextSize& row : rows) {
        widest = std::max(widest, row.width);
        heights += row.height;
    }
    HudLayout layout;
    const float width = 2.0f * p + widest;
    // The empty check matters because `rows.size() - 1` on an unsigned zero would wrap to a huge
    // count.
    const float gaps = rows.empty() ? 0.0f : static_cast<float>(rows.size() - 1) * gap;
    // The panel is right-aligned with a 12k margin. Example: canvas 1280, k = 1, widest row 200
    // gives width 220 and x = 1280 - 220 - 12 = 1048.
    layout.panel = {canvas_width - width - 12.0f * k, 44.0f * k, width, 14.0f * k + heights + gaps};
    float baseline = layout.panel.y + 7.0f * k;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // Adds the gap only before rows after the first, then the row's own height, so each
        // baseline sits at the bottom of its text.
        baseline += (i > 0 ? gap : 0.0f) + rows[i].height;
        layout.rows[i] = {layout.panel.x + p, baseline};
    }
    return layout;
}

// =============================================================================
// Drawing
// =============================================================================

namespace {

// Converts 0..255 channel values to the 0..1 floats the platform colour uses, with full alpha.
constexpr platform::Color rgb255(int r, int g, int b) {
    return {static_cast<float>(r) / 255.0f, static_cast<float>(g) / 255.0f, static_cast<float>(b) / 255.0f, 1.0f};
}
constexpr platform::Color kNoneColour = rgb255(190, 196, 206);

TextSize measure(const std::string& text, std::uint16_t font_size) {
    const platform::TextDimensions d = platform::measure_text(text, font_size);
    return {d.width, d.height};
}

}  // namespace

// The luminance uses the 0.299/0.587/0.114 weights. Pure red (0.299) gets the light outline;
// yellow (0.886) gets the black one.
void draw_outlined_text(std::string_view text, float x, float baseline, std::uint16_t size, const Colour& colour,
                        float k) {
    const float luminance = 0.299f * colour.r + 0.587f * colour.g + 0.114f * colour.b;
    const platform::Color outline =
        luminance < 0.45f ? platform::Color{0.93f, 0.95f, 0.98f, 0.95f} : platform::Color{0.0f, 0.0f, 0.0f, 0.9f};
    // The outline offset follows the UI scale but is never under one unit. The text is drawn four
    // times, shifted left, right, up and down, and then once on top.
    const float o = std::max(1.0f, std::round(k));
    for (const auto& [dx, dy] : {std::pair{-o, 0.0f}, std::pair{o, 0.0f}, std::pair{0.0f, -o}, std::pair{0.0f, o}}) {
        platform::draw_text(text, x + dx, baseline + dy, size, outline);
    }
    // Alpha is forced to 1, so even a vapour colour with little alpha prints solid.
    platform::draw_text(text, x, baseline, size, {colour.r, colour.g, colour.b, 1.0f});
}

void draw_particle_statistics(const Particle* hovered, float k) {
    const std::uint16_t title_size = ui_font_size(16.0f, k);
    const std::uint16_t row_size = ui_font_size(18.0f, k);
    // Built once, on the first call, rather than every frame.
    static const std::string kTitle = "Particle Statistics";
    const std::array<std::string, kStatisticsRows> rows = statistics_rows(hovered);
    std::array<TextSize, kStatisticsRows> sizes;
    for (std::size_t i = 0; i < rows.size(); ++i) sizes[i] = measure(rows[i], row_size);
    // Texts are measured and laid out again every frame, so the panel follows changing values and
    // the UI scale.
    const StatisticsLayout layout = layout_statistics(measure(kTitle, title_size), sizes, k);

    // Nearly opaque: the particles behind must not show through the text.
    const Rect& panel = layout.panel;
    platform::draw_rectangle(panel.x, panel.y, panel.w, panel.h, {0.03f, 0.035f, 0.045f, 0.93f});
    platform::draw_rectangle_lines(panel.x, panel.y, panel.w, panel.h, k, {0.85f, 0.9f, 0.96f, 0.2f});
    platform::draw_text(kTitle, layout.title.x, layout.title.y, title_size, rgb255(245, 248, 252));

    // Uses the same test as `statistics_rows`. Row 0 gets the material's colour only when it names
    // one; otherwise "Material: None" is drawn in `kNoneColour`.
    const bool described = hovered != nullptr && hovered->element < kElementCount;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (i == 0 && described) {
            // The material in the particle's own colour, outlined so that
            // cooled Lava (dark brown) and faint gases read as well as Sand.
            draw_outlined_text(rows[i], layout.rows[i].x, layout.rows[i].y, row_size,
                               element_colour(hovered->element, hovered->state), k);
        } else {
            platform::draw_text(rows[i], layout.rows[i].x, layout.rows[i].y, row_size,
                                i == 0 ? kNoneColour : rgb255(225, 231, 238));
        }
    }
}

void draw_hud(std::size_t particle_count, float sim_ms, Element hovered_element, std::uint8_t render_mode, float k,
              std::span<const std::string> extra_rows, std::string_view alert_row) {
    const std::uint16_t size = ui_font_size(20.0f, k);
    const std::array<std::string, 5> hud =
        hud_rows(particle_count, platform::get_fps(), sim_ms, hovered_element, render_mode);
    // The first five slots hold the fixed rows. Extra rows fill the free slots, and any that do
    // not fit are not shown.
    std::array<std::string, kMaxHudRows> rows;
    std::copy(hud.begin(), hud.end(), rows.begin());
    std::size_t count = hud.size();
    for (const std::string& extra : extra_rows) {
        if (count < kMaxHudRows) rows[count++] = extra;
    }
    // `alert` records the slot the alert row will take. With no alert, or with no slot left, it
    // equals a position the draw loop never reaches, so no row is painted red by mistake.
    const std::size_t alert = alert_row.empty() ? kMaxHudRows : count;
    if (!alert_row.empty() && count < kMaxHudRows) rows[count++] = alert_row;
    std::array<TextSize, kMaxHudRows> sizes;
    for (std::size_t i = 0; i < count; ++i) sizes[i] = measure(rows[i], size);
    // The canvas width comes from the settings, which anchors the panel to the right edge.
    const HudLayout layout = layout_hud(std::span(sizes).first(count), settings().canvas_width, k);

    const Rect& panel = layout.panel;
    // More translucent (0.72) than the statistics panel (0.93).
    platform::draw_rectangle(panel.x, panel.y, panel.w, panel.h, {0.03f, 0.035f, 0.045f, 0.72f});
    platform::draw_rectangle_lines(panel.x, panel.y, panel.w, panel.h, k, {0.85f, 0.9f, 0.96f, 0.18f});

    for (std::size_t i = 0; i < count; ++i) {
        if (i == alert) {
            platform::draw_text(rows[i], layout.rows[i].x, layout.rows[i].y, size, rgb255(255, 72, 64));
        } else if (i == 4 && hovered_element < kElementCount) {
            draw_outlined_text(rows[i], layout.rows[i].x, layout.rows[i].y, size,
                               element_colour(hovered_element, state_for(hovered_element, settings().ambient_temperature)),
                               k);
        } else {
            platform::draw_text(rows[i], layout.rows[i].x, layout.rows[i].y, size,
                                i == 4 ? kNoneColour : rgb255(235, 240, 246));
        }
    }
}

}  // namespace graincove
