// Searching the palette: what is found, the field's text, picking a result
// as a click would, and clicks on the results.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls/layout.h"
#include "controls/menu_input.h"
#include "controls/palette.h"
#include "controls/palette_search.h"
#include "core/settings.h"

namespace graincove {
namespace {

std::vector<std::string> labels_found(std::string_view query) {
    std::vector<std::string> labels;
    for (const PaletteHit& h : search_palette(query)) {
        labels.emplace_back(category_info(h.category).entries[static_cast<std::size_t>(h.entry)].label);
    }
    return labels;
}

struct Query {
    const char* text;
    std::vector<std::string> labels;  ///< in palette order, tab by tab
};

class PaletteSearchResults : public ::testing::TestWithParam<Query> {};

// Label or element name, any case, anywhere in the word; tabs in palette
// order ("Saltwater" is found by its element "Salt Water" too, once).
TEST_P(PaletteSearchResults, FindsByLabelAndElementName) {
    EXPECT_EQ(labels_found(GetParam().text), GetParam().labels);
}

INSTANTIATE_TEST_SUITE_P(
    Queries, PaletteSearchResults,
    ::testing::Values(Query{"sa", {"Saltwater", "Sand", "Salt", "Basalt"}},
                      Query{"IRON", {"Iron Oxide", "Iron"}},
                      Query{"zz", {}},
                      Query{"dirt", {"Soil"}},             // by the element it places
                      Query{"co2", {"CO2 Ice", "CO2", "CO2"}},  // "Solid" before "Gaseous"; two categories hold "CO2"
                      Query{"heat", {"Heat"}}));            // tools too

TEST(PaletteSearch, EmptyQueryListsEveryEntry) {
    std::size_t entries = 0;
    for (int c = 0; c < kCategoryCount; ++c) entries += category_info(c).entries.size();
    EXPECT_EQ(search_palette("").size(), entries);
}

class PaletteSearchState : public ::testing::Test {
protected:
    void SetUp() override {
        reset_process_state();
        state = MenuState{};
        state.menu_bar_open = true;
    }
    void TearDown() override { reset_process_state(); }
    MenuState state;
    Simulation sim;
};

TEST_F(PaletteSearchState, TypingEditingAndMovingTheHighlight) {
    open_search(state);
    EXPECT_TRUE(state.search_open);
    EXPECT_FALSE(state.menu_bar_open);
    type_into_search(state, "s\ta\x7f");  // control characters are not text
    EXPECT_EQ(state.search_query, "sa");
    move_search_highlight(state, 2);
    EXPECT_EQ(state.search_highlight, 2);
    type_into_search(state, "");  // a frame with nothing typed keeps the highlight
    EXPECT_EQ(state.search_highlight, 2);
    move_search_highlight(state, 10);
    EXPECT_EQ(state.search_highlight, 3);  // the last of four
    move_search_highlight(state, -10);
    EXPECT_EQ(state.search_highlight, 0);
    type_into_search(state, "l\xC3\xA9");  // "lé"
    EXPECT_EQ(state.search_query, "sal\xC3\xA9");
    erase_search_character(state);  // the two bytes of "é" go together
    EXPECT_EQ(state.search_query, "sal");
    type_into_search(state, std::string(100, 'x'));
    EXPECT_EQ(state.search_query.size(), kMaxSearchBytes);
    move_search_highlight(state, 1);  // nothing found: the highlight stays at 0
    EXPECT_EQ(state.search_highlight, 0);
    EXPECT_FALSE(pick_search_result(state));
    close_search(state);
    EXPECT_FALSE(state.search_open);
    EXPECT_EQ(state.search_query, "");
}

TEST_F(PaletteSearchState, EnterPicksAsAClickWould) {
    open_search(state);
    type_into_search(state, "lava");
    ASSERT_TRUE(pick_search_result(state));
    EXPECT_FALSE(state.search_open);
    EXPECT_EQ(state.selected_entry.label, "Lava");
    EXPECT_EQ(state.selected_entry.spawn_temperature, 300.0f);
    EXPECT_EQ(state.active_tool, kToolPlace);
    EXPECT_EQ(palette_category(state), 4);  // "Molten Material" is open, as after a click

    open_search(state);
    type_into_search(state, "co2");
    move_search_highlight(state, 2);  // the second "CO2": "Volcanic Gases"
    ASSERT_TRUE(pick_search_result(state));
    EXPECT_EQ(palette_category(state), 12);
    EXPECT_EQ(state.selected_entry.label, "CO2");

    open_search(state);
    type_into_search(state, "mix");
    ASSERT_TRUE(pick_search_result(state));
    EXPECT_EQ(state.active_tool, kToolMix);
    EXPECT_EQ(state.selected_entry.label, "CO2");  // a tool leaves the selection
}

TEST_F(PaletteSearchState, ClickOnAResultPicksItAndAClickElsewhereEndsTheSearch) {
    const SimSettings& s = settings();
    const float k = current_ui_scale();
    open_search(state);
    type_into_search(state, "iron");
    const SearchLayout layout = search_layout(s.canvas_width, s.canvas_height, k, 2, 0);
    ASSERT_EQ(layout.count, 2);
    EXPECT_TRUE(handle_interface_click(layout.field.centre(), state, sim));  // the field keeps it open
    EXPECT_TRUE(state.search_open);
    EXPECT_TRUE(handle_interface_click(layout.results[1].centre(), state, sim));
    EXPECT_FALSE(state.search_open);
    EXPECT_EQ(state.selected_entry.label, "Iron");

    open_search(state);
    EXPECT_FALSE(handle_interface_click({640, 300}, state, sim));  // the canvas: the brush gets it
    EXPECT_FALSE(state.search_open);
}

TEST(PaletteSearchLayout, RowScrollsAPageAtATimeAndStaysOnTheCanvas) {
    for (const auto& [w, h, k] : {std::tuple{1280.0f, 720.0f, 1.0f}, std::tuple{640.0f, 360.0f, 1.0f},
                                  std::tuple{61440.0f, 34560.0f, 48.0f}}) {
        const SearchLayout first = search_layout(w, h, k, 20, 3);
        EXPECT_EQ(first.first, 0);
        EXPECT_EQ(first.count, kMaxPaletteRow);
        const SearchLayout second = search_layout(w, h, k, 20, 12);
        EXPECT_EQ(second.first, kMaxPaletteRow);
        const SearchLayout last = search_layout(w, h, k, 20, 19);
        EXPECT_EQ(last.first + last.count, 20);
        for (const SearchLayout& l : {first, second, last}) {
            EXPECT_GE(l.field.x, 0.0f);
            EXPECT_LE(l.field.x + l.field.w, w);
            EXPECT_GE(l.field.y, h - bottom_panel_height(k));
            for (int i = 0; i < l.count; ++i) {
                const Rect& r = l.results[static_cast<std::size_t>(i)];
                EXPECT_GE(r.x, 0.0f);
                EXPECT_LE(r.x + r.w, w);
                EXPECT_LE(r.y + r.h, h);
                EXPECT_GE(r.y, l.field.y + l.field.h);  // below the field
            }
        }
    }
}

}  // namespace
}  // namespace graincove
