/*
 * Draws the interface each frame with the platform drawing calls. The bottom palette, or the
 * search that replaces it, comes first, then the top strip, then any open settings or presets
 * menu, and last an element card for a hovered palette entry, so each later layer paints over the
 * earlier ones. Every button goes through draw_button, which lightens the fill under the pointer,
 * outlines the current choice thickly and picks dark or light text from the fill's luminance.
 * Labels are fitted by layout_label, which shrinks the font to the button and may break a long
 * label at its middle space onto two lines. All rectangles come from the shared layout functions
 * at UI scale k.
 */
#include "controls/menus_draw.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>
#include <string>
#include <string_view>

#include "controls/brush.h"
#include "controls/layout.h"
#include "controls/menu_model.h"
#include "controls/palette.h"
#include "controls/palette_search.h"
#include "controls/scene_panel.h"
#include "core/settings.h"
#include "elements/element.h"

namespace graincove {

namespace {

using platform::Color;

constexpr Color kPanelFill{0.07f, 0.08f, 0.10f, 0.94f};
constexpr Color kPanelOutline{0.30f, 0.33f, 0.38f, 1.0f};
constexpr Color kStripFill{0.05f, 0.06f, 0.07f, 0.78f};
constexpr Color kButtonFill{0.15f, 0.17f, 0.20f, 0.96f};
constexpr Color kButtonHover{0.25f, 0.28f, 0.33f, 1.0f};
constexpr Color kButtonCurrent{0.16f, 0.36f, 0.58f, 1.0f};
constexpr Color kButtonOutline{0.38f, 0.42f, 0.48f, 1.0f};
constexpr Color kHighlightOutline{0.95f, 0.97f, 1.0f, 1.0f};
constexpr Color kText{0.93f, 0.95f, 0.97f, 1.0f};
constexpr Color kDarkText{0.06f, 0.07f, 0.08f, 1.0f};
constexpr Color kCardFill{0.04f, 0.05f, 0.06f, 0.96f};
constexpr Color kCardText{0.78f, 0.82f, 0.87f, 1.0f};

// Unpacks a 0xRRGGBB integer into opaque channels in 0..1; bits above the low 24 are ignored.
Color from_rgb(std::uint32_t rgb) {
    return {static_cast<float>((rgb >> 16) & 0xFF) / 255.0f, static_cast<float>((rgb >> 8) & 0xFF) / 255.0f,
            static_cast<float>(rgb & 0xFF) / 255.0f, 1.0f};
}

// Moves each colour channel the given fraction toward white and keeps alpha: amount 0.18 turns
// 0.15 into 0.303.
Color lighten(Color c, float amount) {
    return {c.r + (1.0f - c.r) * amount, c.g + (1.0f - c.g) * amount, c.b + (1.0f - c.b) * amount, c.a};
}

// Dark text on light fills, light text on dark ones.
Color text_on(Color fill) {
    // Uses the Rec. 601 luma weights. For example, kButtonCurrent comes to about 0.33, so it gets
    // light text.
    const float luminance = 0.299f * fill.r + 0.587f * fill.g + 0.114f * fill.b;
    return luminance > 0.55f ? kDarkText : kText;
}

// Vertical extent of a line of label text at a font size: from the top of
// the tallest glyphs to the bottom of the lowest, whatever the text, so that
// every label at one size sits on the same line and fits the same box.
struct LineBox {
    float ascent;   ///< above the baseline
    float height;   ///< ascent plus descent
};

LineBox line_box(std::uint16_t size) {
    // The sample string mixes capitals, descenders and bars, so its measured extent covers the
    // tallest and lowest glyphs the font draws at this size.
    const platform::TextDimensions d = platform::measure_text("(Hgjpqy|)", size);
    return {d.offset_y, d.height};
}

// Gap between the two lines of a broken label, in font sizes.
constexpr float kLineGap = 0.08f;

// Largest font size up to `preferred` at which every line fits `max_width`
// and the lines together fit `max_height`; 1 when none does.
template <std::size_t N>
std::uint16_t fitting_size(const std::array<std::string_view, N>& lines, float max_width, float max_height,
                           float preferred) {
    // Starts from the preferred size, floored and kept within the uint16 range; the loop ends
    // after 40 tries or at size 1.
    float size = std::clamp(std::floor(preferred), 1.0f, 65535.0f);
    for (int tries = 0; tries < 40 && size > 1.0f; ++tries) {
        const auto s = static_cast<std::uint16_t>(size);
        float widest = 0.0f;
        for (std::string_view line : lines) widest = std::max(widest, platform::measure_text(line, s).width);
        // Total height is N line boxes plus N - 1 gaps of kLineGap times the font size.
        const float height = static_cast<float>(N) * line_box(s).height + static_cast<float>(N - 1) * kLineGap * size;
        if (widest <= max_width && height <= max_height) break;
        // Shrinks by the tighter of the width and height ratios, and by at least one step.
        // Example: size 16 with widest 120 against a max of 90 gives a shrink of 0.75 and a next
        // size of 12.
        const float shrink = std::min(widest > 0.0f ? max_width / widest : 1.0f, max_height / height);
        size = std::max(1.0f, std::floor(std::min(size - 1.0f, size * shrink)));
    }
    return static_cast<std::uint16_t>(size);
}

// The space nearest the middle of `text`, npos when there is none.
std::size_t middle_space(std::string_view text) {
    // Example: "Perfect Elasticity" has 18 characters and middle 9; the space at 7 comes before it
    // and none comes after, so 7 is returned.
    const std::size_t middle = text.size() / 2;
    const std::size_t before = text.rfind(' ', middle);
    const std::size_t after = text.find(' ', middle);
    if (before != std::string_view::npos && after != std::string_view::npos) {
        // A tie between the spaces before and after the middle goes to the earlier space.
        return (middle - before <= after - middle) ? before : after;
    }
    return before != std::string_view::npos ? before : after;
}

}  // namespace

// The margin is 3 units per side at scale 1. A single line is fitted first. A break at the middle
// space is tried only if that size falls below 80% of the wanted size, and two lines win only with
// a strictly larger font.
LabelLayout layout_label(std::string_view text, const Rect& r, float k, float preferred) {
    const float margin = 3.0f * k;
    const float max_width = r.w - 2.0f * margin;
    const float max_height = r.h - 2.0f * margin;
    const float wanted = preferred * k;
    LabelLayout layout;
    std::array<std::string_view, 2> two{};
    std::uint16_t size = fitting_size(std::array{text}, max_width, max_height, wanted);
    const std::size_t split = middle_space(text);
    // Example: wanted 16 and a one-line fit of 12, which is below 12.8, so a split is tried.
    if (split != std::string_view::npos && static_cast<float>(size) < 0.8f * wanted) {
        two = {text.substr(0, split), text.substr(split + 1)};
        const std::uint16_t broken = fitting_size(two, max_width, max_height, wanted);
        if (broken > size) {
            size = broken;
            layout.count = 2;
        }
    }
    // A count still at zero means the split was not taken, so the whole text becomes the only
    // line.
    if (layout.count == 0) {
        layout.count = 1;
        two[0] = text;
    }
    const LineBox box = line_box(size);
    // Baseline-to-baseline distance for a broken label.
    const float pitch = box.height + kLineGap * static_cast<float>(size);
    const float between = static_cast<float>(layout.count - 1) * pitch;  // first to last baseline
    // Centred on the capitals, so that labels with and without descenders
    // sit alike, then moved as little as needed to keep every glyph inside.
    const float cap = platform::measure_text("H", size).offset_y;
    const float highest = r.y + margin + box.ascent;
    const float lowest = r.y + r.h - margin - (box.height - box.ascent) - between;
    // Centres the capital height, plus any extra line, in the box. The result is clamped between
    // the highest baseline that keeps ascents inside the margin and the lowest that keeps the last
    // descent inside. The max favours the top when the box is too short for both.
    float baseline = std::clamp(r.y + (r.h - between - cap) / 2.0f + cap, highest, std::max(highest, lowest));
    for (int i = 0; i < layout.count; ++i) {
        const std::string_view line = two[static_cast<std::size_t>(i)];
        const float width = platform::measure_text(line, size).width;
        // Each line is centred horizontally on its own measured width.
        layout.lines[static_cast<std::size_t>(i)] = {line, r.x + (r.w - width) / 2.0f, baseline, size};
        baseline += pitch;
    }
    return layout;
}

namespace {

void draw_centred_label(std::string_view text, const Rect& r, float k, float preferred, Color colour) {
    const LabelLayout layout = layout_label(text, r, k, preferred);
    for (int i = 0; i < layout.count; ++i) {
        const LabelLine& line = layout.lines[static_cast<std::size_t>(i)];
        platform::draw_text(line.text, line.x, line.baseline, line.size, colour);
    }
}

struct ButtonLook {
    Color fill = kButtonFill;
    bool current = false;  ///< the current value, chosen tab or selected entry
    bool hovered = false;
};

// Hover lightens whatever fill was passed in, so blue current buttons and category-coloured
// buttons also react. A current button's thick outline takes precedence over the hover outline.
void draw_button(std::string_view label, const Rect& r, float k, float font, ButtonLook look) {
    Color fill = look.fill;
    if (look.hovered) fill = lighten(fill, 0.18f);
    platform::draw_rectangle(r.x, r.y, r.w, r.h, fill);
    if (look.current) {
        platform::draw_rectangle_lines(r.x, r.y, r.w, r.h, 2.5f * k, kHighlightOutline);
    } else {
        platform::draw_rectangle_lines(r.x, r.y, r.w, r.h, 1.0f * k, look.hovered ? kHighlightOutline : kButtonOutline);
    }
    // Text colour is chosen from the final, possibly lightened fill.
    draw_centred_label(label, r, k, font, text_on(fill));
}

void draw_panel(const Rect& r, float k) {
    platform::draw_rectangle(r.x, r.y, r.w, r.h, kPanelFill);
    platform::draw_rectangle_lines(r.x, r.y, r.w, r.h, 1.0f * k, kPanelOutline);
}

// Menu button fill: blue for the current value, lighter under the pointer.
ButtonLook menu_look(bool current, bool hovered) {
    return {current ? kButtonCurrent : (hovered ? kButtonHover : kButtonFill), current, hovered};
}

// -----------------------------------------------------------------------------
// Top strip, menus, title
// -----------------------------------------------------------------------------

void draw_top_strip(const platform::Texture2D& logo, const MenuState& state, Vec2 mouse, float W, float k) {
    const Rect strip = top_strip_rect(W, k);
    platform::draw_rectangle(strip.x, strip.y, strip.w, strip.h, kStripFill);

    const Rect settings_button = settings_button_rect(k);
    const Rect clear_button = clear_button_rect(k);
    const Rect presets_button = presets_button_rect(k);
    // Settings and Presets show as current while their menus are open; Clear has no open state.
    draw_button("Settings", settings_button, k, 16, menu_look(state.menu_bar_open, settings_button.contains(mouse)));
    draw_button("Clear", clear_button, k, 16, menu_look(false, clear_button.contains(mouse)));
    draw_button("Presets", presets_button, k, 16, menu_look(state.presets_open, presets_button.contains(mouse)));
    const Rect scenes_button = scenes_button_rect(k);
    draw_button(kScenesLabel, scenes_button, k, 16, menu_look(state.scenes_open, scenes_button.contains(mouse)));

    const Rect logo_box = logo_rect(k);
    // A texture id of 0 is treated as no loaded logo, and only the title is drawn.
    if (logo.id != 0) platform::draw_texture(logo, logo_box.x, logo_box.y, logo_box.w, logo_box.h);
    // The title size follows k but never drops below 10.
    const auto title_size = static_cast<std::uint16_t>(std::max(10.0f, std::round(20.0f * k)));
    const platform::TextDimensions ref = platform::measure_text("H", title_size);
    // The baseline centres the capital H vertically on the logo square.
    platform::draw_text("graincove", logo_box.x + logo_box.w + 8.0f * k, logo_box.y + (logo_box.h + ref.offset_y) / 2.0f,
                        title_size, kText);
}

void draw_settings_menu(const MenuState& state, Vec2 mouse, float k) {
    draw_panel(settings_panel_rect(k), k);
    for (int i = 0; i < kSettingsMenuCount; ++i) {
        const Rect r = settings_item_rect(i, k);
        const bool open = state.open_menu == i;
        // An item keeps its hover look while its submenu is open, so it stays marked while the
        // pointer is over the submenu.
        draw_button(settings_item_label(i, state), r, k, 16, menu_look(false, open || r.contains(mouse)));
    }
    const Rect reset = settings_item_rect(kResetSettingsItem, k);
    draw_button(kResetSettingsLabel, reset, k, 16, menu_look(false, reset.contains(mouse)));
    // open_menu values of 12 and above, kNoOpenMenu included, mean no submenu is drawn.
    if (state.open_menu >= kSettingsMenuCount) return;
    const int menu = state.open_menu;
    draw_panel(submenu_panel_rect(menu, k), k);
    const SettingsMenu& m = settings_menu(menu);
    for (int i = 0; i < static_cast<int>(m.entries.size()); ++i) {
        const Rect r = submenu_entry_rect(menu, i, k);
        draw_button(m.entries[static_cast<std::size_t>(i)].label, r, k, 16,
                    menu_look(is_current_choice(menu, i, state), r.contains(mouse)));
    }
}

void draw_presets_menu(Vec2 mouse, float k) {
    draw_panel(presets_panel_rect(k), k);
    for (int i = 0; i < kPresetCount; ++i) {
        const Rect r = preset_item_rect(i, k);
        draw_button(kPresetNames[static_cast<std::size_t>(i)], r, k, 16, menu_look(false, r.contains(mouse)));
    }
}

// -----------------------------------------------------------------------------
// Palette
// -----------------------------------------------------------------------------

bool is_selected(const PaletteEntry& entry, const MenuState& state) {
    // A tool entry matches on the active tool alone. An element entry matches only while placing,
    // and only when element, label and spawn temperature all agree, so entries of one element at
    // different temperatures are told apart.
    if (entry.is_tool()) return state.active_tool == entry.tool;
    const PaletteEntry& s = state.selected_entry;
    return state.active_tool == kToolPlace && s.element == entry.element && s.label == entry.label &&
           s.spawn_temperature == entry.spawn_temperature;
}

Color entry_fill(const PaletteEntry& entry, std::uint32_t category_colour) {
    if (entry.is_tool()) return from_rgb(category_colour);
    // Element buttons take the element's colour in the state it would have at its spawn
    // temperature.
    const Colour c = element_colour(entry.element, state_for(entry.element, spawn_temperature(entry)));
    // Gases are faint in the scene; the button shows their hue at full strength.
    return {c.r, c.g, c.b, 1.0f};
}

// The hovered palette entry: its category code, its index there and its
// rectangle.
struct HoveredEntry {
    int category = 0;
    int entry = 0;
    Rect rect;
};

// The search field over the palette and the row of results; returns the
// hovered result.
std::optional<HoveredEntry> draw_search(const MenuState& state, Vec2 mouse, float W, float H, float k) {
    // Results are searched again on every draw from the current query.
    const std::vector<PaletteHit> hits = search_palette(state.search_query);
    // search_layout picks the visible slice of results (first and count) for the current
    // highlight.
    const SearchLayout layout = search_layout(W, H, k, static_cast<int>(hits.size()), state.search_highlight);
    const Rect& f = layout.field;
    platform::draw_rectangle(f.x, f.y, f.w, f.h, kButtonFill);
    platform::draw_rectangle_lines(f.x, f.y, f.w, f.h, 1.5f * k, kHighlightOutline);
    const std::uint16_t size = static_cast<std::uint16_t>(std::clamp(std::round(18.0f * k), 1.0f, 65535.0f));
    const std::uint16_t hint_size = static_cast<std::uint16_t>(std::clamp(std::round(13.0f * k), 1.0f, 65535.0f));
    const std::string text = "Search: " + state.search_query + "_";
    const platform::TextDimensions cap = platform::measure_text("H", size);
    platform::draw_text(text, f.x + 10.0f * k, f.y + 6.0f * k + cap.offset_y, size, kText);
    const std::string hint = hits.empty() ? std::string("Nothing found. Esc closes")
                                          : std::to_string(hits.size()) + " found. Up/Down choose, Enter picks, Esc closes";
    const platform::TextDimensions hint_box = platform::measure_text(hint, hint_size);
    // Places the hint so that its lowest glyph sits 6 units above the field's bottom edge.
    platform::draw_text(hint, f.x + 10.0f * k, f.y + f.h - 6.0f * k - (hint_box.height - hint_box.offset_y), hint_size,
                        kCardText);

    std::optional<HoveredEntry> hovered;
    for (int i = 0; i < layout.count; ++i) {
        const int index = layout.first + i;
        const PaletteHit& hit = hits[static_cast<std::size_t>(index)];
        const CategoryInfo& category = category_info(hit.category);
        const PaletteEntry& entry = category.entries[static_cast<std::size_t>(hit.entry)];
        const Rect& r = layout.results[static_cast<std::size_t>(i)];
        draw_button(entry.label, r, k, 16,
                    {entry_fill(entry, category.colour), index == state.search_highlight, r.contains(mouse)});
        if (r.contains(mouse)) hovered = HoveredEntry{hit.category, hit.entry, r};
    }
    return hovered;
}

// Draws the palette (or the search over it); returns the hovered entry, if any.
std::optional<HoveredEntry> draw_palette(const MenuState& state, Vec2 mouse, float W, float H, float k) {
    // The panel background and top line are drawn in both modes; an open search replaces all three
    // palette rows.
    const Rect panel = bottom_panel_rect(W, H, k);
    platform::draw_rectangle(panel.x, panel.y, panel.w, panel.h, kStripFill);
    platform::draw_line(panel.x, panel.y, panel.x + panel.w, panel.y, 1.0f * k, kPanelOutline);
    if (state.search_open) return draw_search(state, mouse, W, H, k);

    const int phase = palette_phase(state);
    const PaletteLayout layout = palette_layout(W, H, k, phase, state.palette_category);
    for (int i = 0; i < kPhaseCount; ++i) {
        const Rect& r = layout.tabs[static_cast<std::size_t>(i)];
        const PhaseInfo& info = phase_info(i);
        draw_button(info.name, r, k, 16, {from_rgb(info.colour), i == phase, r.contains(mouse)});
    }
    const PhaseInfo& p = phase_info(phase);
    // Uses the same clamp as palette_category, so the marked category tab matches the entries
    // shown below it.
    const int chosen = std::min<int>(state.palette_category, layout.category_count - 1);
    for (int i = 0; i < layout.category_count; ++i) {
        const Rect& r = layout.categories[static_cast<std::size_t>(i)];
        const CategoryInfo& info = category_info(p.categories[static_cast<std::size_t>(i)]);
        draw_button(info.name, r, k, 16, {from_rgb(info.colour), i == chosen, r.contains(mouse)});
    }
    const CategoryInfo& category = category_info(palette_category(state));
    std::optional<HoveredEntry> hovered;
    for (int i = 0; i < layout.entry_count; ++i) {
        const Rect& r = layout.entries[static_cast<std::size_t>(i)];
        const PaletteEntry& entry = category.entries[static_cast<std::size_t>(i)];
        draw_button(entry.label, r, k, 16, {entry_fill(entry, category.colour), is_selected(entry, state), r.contains(mouse)});
        // Hover reports the category code, not its index in the phase, since the element guide
        // looks cards up by code and entry index.
        if (r.contains(mouse)) hovered = HoveredEntry{palette_category(state), i, r};
    }
    return hovered;
}

}  // namespace

void draw_menu_button(std::string_view label, const Rect& r, float k, bool hovered, bool enabled) {
    if (!enabled) {
        // A disabled button gets a fixed dim fill and grey text and ignores hover.
        platform::draw_rectangle(r.x, r.y, r.w, r.h, {0.10f, 0.11f, 0.13f, 0.9f});
        platform::draw_rectangle_lines(r.x, r.y, r.w, r.h, 1.0f * k, kPanelOutline);
        draw_centred_label(label, r, k, 16, {0.45f, 0.48f, 0.52f, 1.0f});
        return;
    }
    draw_button(label, r, k, 16, menu_look(false, hovered));
}

void draw_element_card(const ElementCard& card, const CardLayout& layout, float k) {
    const Rect& r = layout.panel;
    platform::draw_rectangle(r.x, r.y, r.w, r.h, kCardFill);
    platform::draw_rectangle_lines(r.x, r.y, r.w, r.h, 1.0f * k, kPanelOutline);
    platform::draw_text(card.title, layout.text_x, layout.title_baseline, layout.title_size, kText);
    // Lines beyond the number of baselines in the layout are not drawn.
    for (std::size_t i = 0; i < card.lines.size() && i < layout.line_baselines.size(); ++i) {
        // A line starting with "Reacts with:" is drawn in the brighter text colour, as a heading.
        const bool heading = card.lines[i].rfind("Reacts with:", 0) == 0;
        platform::draw_text(card.lines[i], layout.text_x, layout.line_baselines[i], layout.line_size,
                            heading ? kText : kCardText);
    }
}

// Draw order sets the stacking: palette, top strip, settings menu, presets menu, and the card
// last, above everything. The hovered entry comes from the palette pass, so the card always
// matches what was just drawn.
void draw_menus(const platform::Texture2D& logo, const MenuState& state, Vec2 ui_mouse, const ElementGuide& guide) {
    const SimSettings& s = settings();
    const float W = s.canvas_width;
    const float H = s.canvas_height;
    // Rectangles use the canvas size from the settings and the current UI scale.
    const float k = current_ui_scale();
    const std::optional<HoveredEntry> hovered = draw_palette(state, ui_mouse, W, H, k);
    draw_top_strip(logo, state, ui_mouse, W, k);
    if (state.menu_bar_open) draw_settings_menu(state, ui_mouse, k);
    if (state.presets_open) draw_presets_menu(ui_mouse, k);
    if (hovered) {
        // When the guide returns a null card for the hovered entry, no card is drawn.
        if (const ElementCard* card = guide.card(hovered->category, hovered->entry)) {
            draw_element_card(*card, layout_element_card(*card, hovered->rect, W, H, k), k);
        }
    }
}

}  // namespace graincove
