// The palette's element cards: their text from the tables, and their place
// on the canvas for every entry.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "chemistry/reaction_guide.h"
#include "controls/element_card.h"
#include "controls/layout.h"
#include "controls/menu_model.h"
#include "controls/palette.h"
#include "core/settings.h"
#include "elements/element.h"
#include "platform/platform.h"

namespace graincove {
namespace {

// Searches the categories in order and returns the first entry whose label matches exactly; on a
// miss it records a failure and falls back to initial_entry(), so the test goes on and fails at
// its later checks.
const PaletteEntry& entry_labelled(std::string_view label) {
    for (int c = 0; c < kCategoryCount; ++c) {
        for (const PaletteEntry& e : category_info(c).entries) {
            if (e.label == label) return e;
        }
    }
    ADD_FAILURE() << "no entry " << label;
    return initial_entry();
}

// Whole-line equality, not a substring search, so each expected line must match the card's text
// exactly, including its leading spaces.
bool has(const ElementCard& card, const std::string& line) {
    return std::find(card.lines.begin(), card.lines.end(), line) != card.lines.end();
}

// Reaction lines: those after "Reacts with:".
std::vector<std::string> reaction_lines(const ElementCard& card) {
    // Takes every line after the first "Reacts with:" heading; a card without that heading gives
    // an empty list.
    const auto heading = std::find(card.lines.begin(), card.lines.end(), "Reacts with:");
    return heading == card.lines.end() ? std::vector<std::string>{} : std::vector<std::string>(heading + 1, card.lines.end());
}

TEST(ElementCard, WaterSaysWhatItIsAndThatItReactsWithSalt) {
    const ElementCard card = element_card(entry_labelled("Water"));
    EXPECT_EQ(card.title, "Water");
    EXPECT_TRUE(has(card, "State: Molten at 22 C"));
    EXPECT_TRUE(has(card, "Melting point: 0 C, boiling point: 100 C"));
    EXPECT_TRUE(has(card, "Mass: 0.58 Solid, 0.05 Molten, 0.012 Vapour"));
    EXPECT_TRUE(has(card, "Conductivity: 0.7"));
    EXPECT_TRUE(has(card, "Neither rigid nor granular"));
    const std::vector<std::string> reactions = reaction_lines(card);
    ASSERT_FALSE(reactions.empty());
    EXPECT_TRUE(std::any_of(reactions.begin(), reactions.end(), [](const std::string& l) {
        // rfind with position 0 is a prefix test: the line must start with the two-space indent
        // and "Salt", and name Salt Water as the product.
        return l.rfind("  Salt", 0) == 0 && l.find("Salt Water") != std::string::npos;
    }));
    // At most eight reactions, then the rest counted.
    const std::size_t all = reactions_of(el::Water).size();
    // The overflow line exists only when Water has more reactions than the card shows. For
    // example, with a limit of 8 and 11 reactions, the card lists 8 lines and then "  and 3 more",
    // 9 in all.
    ASSERT_GT(all, kCardReactionLines);
    ASSERT_EQ(reactions.size(), kCardReactionLines + 1);
    EXPECT_EQ(reactions.back(), "  and " + std::to_string(all - kCardReactionLines) + " more");
}

TEST(ElementCard, RigidMetalAndGasAndIce) {
    const ElementCard iron = element_card(entry_labelled("Iron"));
    EXPECT_TRUE(has(iron, "Rigid: bonds into solid pieces while Solid"));
    EXPECT_TRUE(has(iron, "State: Solid at 22 C"));
    EXPECT_TRUE(has(iron, "  Oxygen: Iron Oxide (on contact)"));

    // A gas: the label differs from the element's name, and both are given.
    const ElementCard oxygen = element_card(entry_labelled("O2"));
    // When the label and the element's name differ, the title gives the label first and the name
    // in brackets.
    EXPECT_EQ(oxygen.title, "O2 (Oxygen)");
    EXPECT_TRUE(has(oxygen, "State: Molten at 22 C"));
    EXPECT_TRUE(has(oxygen, "Melting point: -219 C, boiling point: -183 C"));
    EXPECT_TRUE(has(oxygen, "  Fire or Plasma: Fire (on contact)"));

    // Entries for the same element at other temperatures report the state that temperature gives:
    // Water at -20 C is Solid, and at 120 C it is Vapour.
    EXPECT_TRUE(has(element_card(entry_labelled("Water Ice")), "State: Solid at -20 C"));
    EXPECT_TRUE(has(element_card(entry_labelled("Water Vapor")), "State: Vapour at 120 C"));
    EXPECT_TRUE(has(element_card(entry_labelled("Sand")), "Granular: piles up like a powder while Solid"));
}

// Every entry of every tab, tools included, has a card, and it lies inside
// the canvas above the palette with every line inside the card: at 720p,
// where the text keeps its full size, and on the 64K canvas in a 720-pixel
// window, and on the smallest canvas.
struct Screen {
    // Canvas size and window height in pixels; the two heights together give the UI scale.
    float width, height, window_height;
    bool full_size;  ///< the text needs no shrinking there
};

class CardPlacement : public ::testing::TestWithParam<Screen> {
protected:
    // Resets the process-wide state after each canvas, so every parameter starts from the same
    // state.
    void TearDown() override { reset_process_state(); }
};

TEST_P(CardPlacement, EveryEntrysCardFits) {
    const Screen screen = GetParam();
    // One scale for the whole canvas; it sizes the palette, the card, its text and the bottom
    // panel alike.
    const float k = ui_scale(screen.height, screen.window_height);
    const ElementGuide guide = build_element_guide();
    // Covers every phase and every category tab in it. The guide looks a card up by category and
    // entry index, and a missing card stops the test.
    for (int phase = 0; phase < kPhaseCount; ++phase) {
        const PhaseInfo& p = phase_info(phase);
        for (std::size_t ci = 0; ci < p.categories.size(); ++ci) {
            const PaletteLayout palette =
                palette_layout(screen.width, screen.height, k, phase, static_cast<int>(ci));
            for (int i = 0; i < palette.entry_count; ++i) {
                const ElementCard* card = guide.card(p.categories[ci], i);
                ASSERT_NE(card, nullptr);
                SCOPED_TRACE(card->title);
                const CardLayout l = layout_element_card(*card, palette.entries[static_cast<std::size_t>(i)],
                                                         screen.width, screen.height, k);
                EXPECT_GE(l.panel.x, 0.0f);
                EXPECT_GE(l.panel.y, 0.0f);
                EXPECT_LE(l.panel.x + l.panel.w, screen.width);
                // The card must end above the bottom panel, whose height also follows k.
                EXPECT_LE(l.panel.y + l.panel.h, screen.height - bottom_panel_height(k));
                if (screen.full_size) {
                    // Only on the 720p canvas is the line size pinned at 15; the other canvases
                    // may shrink it.
                    EXPECT_EQ(l.line_size, 15);
                }
                // A glyph box's top is the baseline minus offset_y, and its bottom adds the
                // height. The right edge is measured from text_x, so text that runs past the
                // panel's right edge fails.
                const auto inside = [&](const std::string& text, float baseline, std::uint16_t size) {
                    const platform::TextDimensions d = platform::measure_text(text, size);
                    EXPECT_LE(l.text_x + d.width, l.panel.x + l.panel.w) << text;
                    EXPECT_GE(baseline - d.offset_y, l.panel.y) << text;
                    EXPECT_LE(baseline - d.offset_y + d.height, l.panel.y + l.panel.h) << text;
                };
                inside(card->title, l.title_baseline, l.title_size);
                // There must be exactly one baseline per line, or the loop below would index past
                // the end.
                ASSERT_EQ(l.line_baselines.size(), card->lines.size());
                for (std::size_t j = 0; j < card->lines.size(); ++j) {
                    inside(card->lines[j], l.line_baselines[j], l.line_size);
                }
            }
        }
    }
}

// The four cases are 720p at full size, the 64K canvas in a 720-pixel window and in a 200-pixel
// window, and the smallest canvas, 640 by 360.
INSTANTIATE_TEST_SUITE_P(Canvases, CardPlacement,
                         ::testing::Values(Screen{1280, 720, 720, true}, Screen{61440, 34560, 720, false},
                                           Screen{640, 360, 720, false}, Screen{61440, 34560, 200, false}));

}  // namespace
}  // namespace graincove
