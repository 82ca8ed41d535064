// Element cards: text from the tables, and their place on the canvas.

#include "controls/element_card.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "chemistry/reaction_guide.h"
#include "controls/brush.h"
#include "controls/layout.h"
#include "controls/text_fit.h"
#include "elements/element.h"
#include "platform/platform.h"

namespace graincove {

namespace {

// `%g` gives the shortest form: 1.5 stays "1.5", 100.0 becomes "100" and 1000000 becomes "1e+06".
std::string number(float v) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", static_cast<double>(v));
    return buffer;
}

std::string degrees(float v) { return number(v) + " C"; }

// What the four tools do to the particles under the brush.
std::string_view tool_effect(std::uint8_t tool) {
    // Codes other than the four tools get the generic line.
    switch (tool) {
        case kToolDrag: return "Pulls the particles under the brush towards it and along with it";
        case kToolHeat: return "Heats the particles under the brush, up to 760 C";
        case kToolCool: return "Cools the particles under the brush";
        case kToolMix: return "Stirs the particles under the brush and evens out their temperatures";
        default: return "Acts on the particles under the brush";
    }
}

std::string structure_line(Element e) {
    // Rigid is checked first, so an element that is both rigid and granular reads as rigid.
    if (is_rigid(e)) return "Rigid: bonds into solid pieces while Solid";
    if (is_granular(e)) return "Granular: piles up like a powder while Solid";
    return "Neither rigid nor granular";
}

}  // namespace

ElementCard element_card(const PaletteEntry& entry) {
    ElementCard card;
    // Tool entries and element codes out of range both get the three-line tool card titled with
    // the entry's label.
    if (entry.is_tool() || entry.element >= kElementCount) {
        card.title = std::string(entry.label);
        card.lines = {"Tool", std::string(tool_effect(entry.tool)),
                      "Left button: use it; right button: erase"};
        return card;
    }
    const Element e = entry.element;
    const std::string_view name = element_name(e);
    // The label alone when it equals the element name, otherwise "label (name)".
    card.title = entry.label == name ? std::string(name) : std::string(entry.label) + " (" + std::string(name) + ")";
    const ElementProperties& p = properties(e);
    // State and temperature are shown at the lower of the spawn temperature and the element's cap.
    const float t = std::min(entry.spawn_temperature, temperature_cap(e));
    card.lines.push_back("State: " + std::string(matter_state_name(state_for(e, t))) + " at " + degrees(t));
    card.lines.push_back("Melting point: " + degrees(p.melting_point) + ", boiling point: " + degrees(p.boiling_point));
    card.lines.push_back("Mass: " + number(p.solid_mass) + " Solid, " + number(p.molten_mass) + " Molten, " +
                         number(p.vapour_mass) + " Vapour");
    card.lines.push_back("Conductivity: " + number(p.conductivity));
    card.lines.push_back(structure_line(e));

    const std::vector<ReactionNote> notes = reactions_of(e);
    if (notes.empty()) {
        card.lines.push_back("Reacts with: nothing");
        return card;
    }
    card.lines.push_back("Reacts with:");
    // With 11 reactions, 8 lines are shown, then "and 3 more".
    const std::size_t shown = std::min(notes.size(), kCardReactionLines);
    for (std::size_t i = 0; i < shown; ++i) card.lines.push_back("  " + reaction_line(notes[i]));
    if (notes.size() > shown) card.lines.push_back("  and " + std::to_string(notes.size() - shown) + " more");
    return card;
}

const ElementCard* ElementGuide::card(int category, int entry) const {
    if (category < 0 || category >= kCategoryCount) return nullptr;
    const std::vector<ElementCard>& list = cards[static_cast<std::size_t>(category)];
    // Either index out of range gives nullptr.
    if (entry < 0 || static_cast<std::size_t>(entry) >= list.size()) return nullptr;
    return &list[static_cast<std::size_t>(entry)];
}

ElementGuide build_element_guide() {
    ElementGuide guide;
    for (int c = 0; c < kCategoryCount; ++c) {
        // Cards are pushed in entry order, so cards[c][i] belongs to entry i of category_info(c).
        for (const PaletteEntry& entry : category_info(c).entries) {
            guide.cards[static_cast<std::size_t>(c)].push_back(element_card(entry));
        }
    }
    return guide;
}

// =============================================================================
// Layout
// =============================================================================

namespace {

// Font sizes at k = 1 and scale 1.
constexpr float kLineSize = 15.0f;
constexpr float kTitleSize = 17.0f;

struct Measured {
    float width = 0.0f;
    float height = 0.0f;  ///< whole card
};

// The card's size with text of `line` and `title` size and the spacing of
// scale `k`.
Measured measure_card(const ElementCard& card, std::uint16_t title, std::uint16_t line, float k) {
    const float pad = 8.0f * k;
    const float gap = 0.3f * static_cast<float>(line);
    float widest = platform::measure_text(card.title, title).width;
    for (const std::string& l : card.lines) widest = std::max(widest, platform::measure_text(l, line).width);
    // A fixed sample string gives every line the same height whatever its own text.
    const float line_height = platform::measure_text("(Hgjpqy|)", line).height;
    const float title_height = platform::measure_text("(Hgjpqy|)", title).height;
    const float lines = static_cast<float>(card.lines.size());
    return {widest + 2.0f * pad, 2.0f * pad + title_height + gap + lines * line_height + lines * gap};
}

}  // namespace

CardLayout layout_element_card(const ElementCard& card, const Rect& anchor, float W, float H, float k) {
    const float margin = 4.0f * k;
    const float room_w = std::max(1.0f, W - 2.0f * margin);
    // The card must end a margin above the palette: with H = 720 and k = 1, bottom is 720 - 96 - 4
    // = 620 and the room is 616 high.
    const float bottom = H - bottom_panel_height(k) - margin;
    const float room_h = std::max(1.0f, bottom - margin);

    // Shrink the text until the card fits the room above the palette.
    const auto title_at = [&](float scale) {
        // Floored and clamped to 1..65535 so the size fits the 16-bit font size.
        return static_cast<std::uint16_t>(std::clamp(std::floor(kTitleSize * k * scale), 1.0f, 65535.0f));
    };
    const auto line_at = [&](float scale) {
        return static_cast<std::uint16_t>(std::clamp(std::floor(kLineSize * k * scale), 1.0f, 65535.0f));
    };
    const float scale = shrink_to_fit(
        [&](float s) {
            const Measured m = measure_card(card, title_at(s), line_at(s), k * s);
            return BlockSize{m.width, m.height};
        },
        room_w, room_h, 1.0f / (kLineSize * k));
    const std::uint16_t title = title_at(scale), line = line_at(scale);
    // Measured again at the chosen scale, so the layout uses exactly the sizes it returns.
    const Measured size = measure_card(card, title, line, k * scale);

    CardLayout layout;
    layout.title_size = title;
    layout.line_size = line;
    // Capped at the room, so the panel never exceeds the space even when the measured card does.
    const float w = std::min(size.width, room_w);
    const float h = std::min(size.height, room_h);
    // Centred on the anchor, then kept inside the margins: with W = 1280, w = 300 and an anchor
    // centred at 50, x becomes 4. The outer max keeps the upper bound no smaller than the margin.
    const float x = std::clamp(anchor.x + anchor.w * 0.5f - w * 0.5f, margin, std::max(margin, W - margin - w));
    // The card sits on the palette edge, but never starts above the top margin.
    const float y = std::max(margin, bottom - h);
    layout.panel = {x, y, w, h};

    const float pad = 8.0f * k * scale;
    const float gap = 0.3f * static_cast<float>(line);
    const platform::TextDimensions title_box = platform::measure_text("(Hgjpqy|)", title);
    const platform::TextDimensions line_box = platform::measure_text("(Hgjpqy|)", line);
    layout.text_x = x + pad;
    layout.title_baseline = y + pad + title_box.offset_y;
    // Lines advance by height plus gap, the same steps `measure_card` summed.
    float top = y + pad + title_box.height + gap;
    for (std::size_t i = 0; i < card.lines.size(); ++i) {
        layout.line_baselines.push_back(top + line_box.offset_y);
        top += line_box.height + gap;
    }
    return layout;
}

}  // namespace graincove
