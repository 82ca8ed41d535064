#pragma once
// Interface drawn over the particles each frame: the hover pick, the
// "Particle Statistics" panel (top left) and the heads-up display (top
// right). Texts and layouts are pure functions; the draw functions measure,
// lay out and draw with them under the UI camera (canvas units).

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/particle.h"
#include "core/rect.h"
#include "core/vec2.h"
#include "solver/grid.h"

namespace graincove {

// =============================================================================
// Hover pick
// =============================================================================

/// Index of the particle whose displayed disc (wrap copies included) holds
/// `mouse_world` with the closest centre; ties keep the first found. Reads
/// the 5 x 5 cells around the mouse when `grid` was built for this particle
/// count, else scans every particle.
std::optional<std::size_t> pick_particle(std::span<const Particle> particles, const SpatialGrid& grid,
                                         Vec2 mouse_world, const Rect& world);

// =============================================================================
// Texts
// =============================================================================

/// "Material: ", "Temperature: ", "Pressure: " and "State: " ("Solid",
/// "Molten" or "Vapour") rows for a particle or none.
inline constexpr std::size_t kStatisticsRows = 4;
std::array<std::string, kStatisticsRows> statistics_rows(const Particle* hovered);

/// HUD rows for the switches that change what the brush and the renderer
/// do while they are on: "Free placement: On (R)", "Vapour fade: On (F5)".
std::vector<std::string> switch_rows(bool free_placement, bool faint_vapour);

/// "Particles: ", "FPS: ", "Sim: ", "Render: ", "Element: " rows.
/// `hovered_element` 90 (or any byte past the catalogue) means none.
std::array<std::string, 5> hud_rows(std::size_t particle_count, int fps, float sim_ms, Element hovered_element,
                                    std::uint8_t render_mode);

/// max(10, round(n x k)), capped at 65535.
std::uint16_t ui_font_size(float n, float k);

// =============================================================================
// Layout
// =============================================================================

/// Measured size of one line of text.
struct TextSize {
    float width = 0.0f;
    float height = 0.0f;
};

struct StatisticsLayout {
    Rect panel;
    Vec2 title;                                  ///< x and baseline of the title
    std::array<Vec2, kStatisticsRows> rows{};   ///< x and baseline of each row
};

/// The HUD's five rows and, in the interactive program, the brush row, the
/// rows of the switches that are on and the recording row.
inline constexpr std::size_t kMaxHudRows = 9;

struct HudLayout {
    Rect panel;
    std::array<Vec2, kMaxHudRows> rows{};   ///< x and baseline of each row (as many as were laid out)
};

/// Panel in the top-left corner at UI scale `k`.
StatisticsLayout layout_statistics(TextSize title, const std::array<TextSize, kStatisticsRows>& rows, float k);
/// Panel in the top-right corner of a canvas `canvas_width` wide at UI scale
/// `k`, for up to nine rows (more are ignored).
HudLayout layout_hud(std::span<const TextSize> rows, float canvas_width, float k);

// =============================================================================
// Drawing (needs the window; UI camera current)
// =============================================================================

/// The "Particle Statistics" panel at UI scale `k`; drawn also when nothing
/// is hovered.
void draw_particle_statistics(const Particle* hovered, float k);
/// The HUD at UI scale `k`; `hovered_element` 90 when none. The
/// interactive program's own rows (the brush row, the switches that are on)
/// go below the five, and `alert_row` ("REC 0:07" while a clip records), in
/// red, below them.
void draw_hud(std::size_t particle_count, float sim_ms, Element hovered_element, std::uint8_t render_mode, float k,
              std::span<const std::string> extra_rows = {}, std::string_view alert_row = {});

/// Text in `colour` (drawn opaque) with an outline that contrasts with it:
/// light around dark colours, dark around light ones, so that it reads on
/// any panel and over any particle.
void draw_outlined_text(std::string_view text, float x, float baseline, std::uint16_t size, const Colour& colour,
                        float k);

}  // namespace graincove
