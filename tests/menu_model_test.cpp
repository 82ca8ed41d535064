/*
 * Checks the menu model and its layout arithmetic. For each settings submenu it covers the map
 * from entry position to the stored slot value and the setting written, and it covers item labels
 * read back from settings and slots, the UI scale rule, and the pixel rectangles of items,
 * submenus, presets and palette rows. Each choice row goes through apply_menu_choice and then
 * reads the slot, settings(), the item label and is_current_choice, so one row checks that all
 * four agree. Layout tests compare exact rectangles at scales 1 and 2, then sweep every canvas
 * resolution with two window heights for bounds and spacing.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "controls/layout.h"
#include "controls/menu_model.h"
#include "core/random.h"
#include "core/settings.h"

namespace graincove {
namespace {

class MenuModel : public ::testing::Test {
protected:
    void SetUp() override {
        // Rows write through settings(), so process state is reset and the slots are refilled with
        // starting choices before each test.
        reset_process_state();
        reset_random();
        state.slots = initial_menu_slots();
    }
    MenuState state;
};

// --- Submenu value maps ----------------------------------------------------------

struct ChoiceCase {
    // Position in the submenu, not the stored value; the two differ, as "Medium" at entry 0 of
    // Cull Physics stores 2.
    int menu;
    int entry;
    const char* label;         ///< entry label at that position
    std::uint8_t value;        ///< value stored in the slot
    const char* item_label;    ///< dropdown item afterwards
    // Reads the one setting the row changes and converts it to float, so a single table covers
    // integer, enum and float settings under EXPECT_FLOAT_EQ.
    std::function<float(const SimSettings&)> field;
    float expected;
};

class MenuChoice : public MenuModel, public ::testing::WithParamInterface<ChoiceCase> {};

TEST_P(MenuChoice, StoresValueInSlotAndSettings) {
    const ChoiceCase& c = GetParam();
    // Start from values that differ from every expected result.
    settings().ambient_temperature = -5.0f;
    settings().solver_quality = 2;
    settings().cull_physics = 3;
    const SettingsMenu& menu = settings_menu(c.menu);
    // Guards the index before entries is read, so a bad table row fails here instead of reading
    // past the vector.
    ASSERT_LT(static_cast<std::size_t>(c.entry), menu.entries.size());
    EXPECT_EQ(menu.entries[static_cast<std::size_t>(c.entry)].label, c.label);

    apply_menu_choice(c.menu, c.entry, state);
    EXPECT_EQ(state.slots[static_cast<std::size_t>(c.menu)], c.value);
    EXPECT_FLOAT_EQ(c.field(settings()), c.expected);
    EXPECT_EQ(settings_item_label(c.menu, state), c.item_label);
    EXPECT_TRUE(is_current_choice(c.menu, c.entry, state));
}

// Only some menus show the chosen name in their item label; Canvas Resolution, Gravity, Border and
// Cull Physics keep a bare title. Slot values are codes apart from entry order: "-100 C" at entry
// 1 stores 6, while "Ambient (22 C)" at entry 4 stores 1.
INSTANTIATE_TEST_SUITE_P(
    Table, MenuChoice,
    ::testing::Values(
        ChoiceCase{kSlotCullPhysics, 0, "Medium", 2, "Cull Physics", [](const SimSettings& s) { return float(s.cull_physics); }, 2},
        ChoiceCase{kSlotCullPhysics, 3, "None", 0, "Cull Physics", [](const SimSettings& s) { return float(s.cull_physics); }, 0},
        ChoiceCase{kSlotPhysicsSolver, 0, "XLow", 4, "Physics Solver: XLow", [](const SimSettings& s) { return float(s.solver_quality); }, 4},
        ChoiceCase{kSlotPhysicsSolver, 4, "XHigh", 3, "Physics Solver: XHigh", [](const SimSettings& s) { return float(s.solver_quality); }, 3},
        ChoiceCase{kSlotAmbientTemp, 4, "Ambient (22 C)", 1, "Ambient Temp: Ambient (22 C)", [](const SimSettings& s) { return s.ambient_temperature; }, 22},
        ChoiceCase{kSlotAmbientTemp, 1, "-100 C", 6, "Ambient Temp: -100 C", [](const SimSettings& s) { return s.ambient_temperature; }, -100},
        ChoiceCase{kSlotAmbientTemp, 6, "High (100 C)", 2, "Ambient Temp: High (100 C)", [](const SimSettings& s) { return s.ambient_temperature; }, 100},
        ChoiceCase{kSlotCanvas, 9, "64K", 9, "Canvas Resolution", [](const SimSettings& s) { return s.canvas_height; }, 34560},
        ChoiceCase{kSlotCanvas, 1, "480p", 1, "Canvas Resolution", [](const SimSettings& s) { return s.canvas_width; }, 854},
        ChoiceCase{kSlotGravity, 1, "Zero Gravity", 1, "Gravity", [](const SimSettings& s) { return float(s.gravity_mode); }, 1},
        ChoiceCase{kSlotBorder, 0, "Void", 0, "Border", [](const SimSettings& s) { return float(s.border_mode); }, 0},
        ChoiceCase{kSlotDensityDrag, 0, "Enabled", 1, "Density Drag: On", [](const SimSettings& s) { return float(s.density_drag); }, 1},
        ChoiceCase{kSlotPerfectElasticity, 1, "Disabled", 0, "Perfect Elasticity: Off", [](const SimSettings& s) { return float(s.perfect_elasticity); }, 0},
        ChoiceCase{kSlotParticleGravity, 3, "Medium (5,000)", 3, "Particle Gravity: Medium (5,000)", [](const SimSettings& s) { return float(s.particle_gravity); }, 3},
        ChoiceCase{kSlotSolidBonds, 4, "XHigh", 4, "Solid Bonds: XHigh", [](const SimSettings& s) { return float(s.solid_bonds); }, 4},
        ChoiceCase{kSlotPressureTemp, 0, "XLow", 0, "Pressure Temp: XLow", [](const SimSettings& s) { return float(s.pressure_temp); }, 0},
        ChoiceCase{kSlotPressurePrevention, 0, "Enabled", 1, "Pressure Prevention: On", [](const SimSettings& s) { return float(s.pressure_prevention); }, 1}));

TEST_F(MenuModel, OutOfRangeChoiceChangesNothing) {
    const SimSettings before = settings();
    const MenuState copy = state;
    // Gravity entry 4 lies past that menu's entries, and menus 12 and -1 lie outside the menu
    // range; none of the three calls may touch the slots or gravity.
    apply_menu_choice(kSlotGravity, 4, state);
    apply_menu_choice(12, 0, state);
    apply_menu_choice(-1, 0, state);
    EXPECT_EQ(state.slots, copy.slots);
    EXPECT_EQ(settings().gravity_mode, before.gravity_mode);
}

TEST_F(MenuModel, ItemLabelsReadTheStartingValues) {
    const char* expected[kSettingsMenuCount] = {
        "Canvas Resolution", "Gravity", "Border", "Cull Physics", "Density Drag: Off", "Perfect Elasticity: On",
        "Particle Gravity: Off", "Ambient Temp: Ambient (22 C)", "Physics Solver: Mid", "Solid Bonds: Medium",
        "Pressure Temp: Mid", "Pressure Prevention: Off"};
    // After a reset, each of the twelve items must read these exact labels.
    for (int i = 0; i < kSettingsMenuCount; ++i) EXPECT_EQ(settings_item_label(i, state), expected[i]) << i;
}

TEST_F(MenuModel, ItemLabelFollowsSettingsWrittenElsewhere) {
    settings().particle_gravity = 5;  // as a preset or the benchmark would
    settings().solver_quality = 99;   // out of range: the slot's choice is shown
    // A label follows the setting when the value maps to an entry and falls back to the slot
    // otherwise: gravity 5 shows its own entry, while solver quality 99 matches none and shows the
    // slot's Mid.
    EXPECT_EQ(settings_item_label(kSlotParticleGravity, state), "Particle Gravity: XHigh (15,000)");
    EXPECT_EQ(settings_item_label(kSlotPhysicsSolver, state), "Physics Solver: Mid");
}

// --- UI scale ---------------------------------------------------------------------

TEST(UiScale, CanvasOverWindowHeightAtLeastOne) {
    struct Case { float canvas_height, screen_height, expected; };
    // ui_scale is canvas height over window height, floored at 1: 34560 / 720 = 48, 1440 / 100 =
    // 14.4, and 2160 / 4000 = 0.54 becomes 1. A zero window height gives 3 for a 2160 canvas
    // instead of a division by zero.
    for (const Case c : {Case{34560, 720, 48}, Case{720, 360, 2}, Case{1440, 100, 14.4f}, Case{2160, 1080, 2},
                         Case{2160, 0, 3}, Case{4320, 2160, 2}, Case{8640, 4000, 2.16f}, Case{2160, 4000, 1}}) {
        EXPECT_FLOAT_EQ(ui_scale(c.canvas_height, c.screen_height), c.expected)
            << c.canvas_height << " / " << c.screen_height;
    }
}

// --- Menu rectangles --------------------------------------------------------------

TEST(MenuLayout, RectanglesOfItemsSubmenusAndPresets) {
    struct Case { const char* what; Rect actual; Rect expected; };
    // At scale 1, items are 202 by 30 at x 12, from y 34 in steps of 34, so item 11 sits at 34 +
    // 11 * 34 = 408. Submenus open at x 214, the item's right edge, level with their item, and are
    // 30 per entry plus 6 high. Entries are inset 4 across and 3 down: cull entry 2 is at 136 + 3
    // + 2 * 30 = 199 and is 150 - 8 = 142 wide. Scale 2 doubles every figure.
    const Case cases[] = {
        {"item 0", settings_item_rect(0, 1), {12, 34, 202, 30}},
        {"item 11", settings_item_rect(11, 1), {12, 408, 202, 30}},
        {"item 11 at 2", settings_item_rect(11, 2), {24, 816, 404, 60}},
        {"canvas submenu", submenu_panel_rect(kSlotCanvas, 1), {214, 34, 150, 306}},
        {"cull submenu", submenu_panel_rect(kSlotCullPhysics, 1), {214, 136, 150, 126}},
        {"ambient submenu at 2", submenu_panel_rect(kSlotAmbientTemp, 2), {428, 2 * 272, 380, 432}},
        {"pressure prevention submenu", submenu_panel_rect(kSlotPressurePrevention, 1), {214, 408, 150, 66}},
        {"cull entry 2", submenu_entry_rect(kSlotCullPhysics, 2, 1), {218, 199, 142, 26}},
        {"gravity entry 1", submenu_entry_rect(kSlotGravity, 1, 1), {218, 101, 162, 26}},
        {"presets panel", presets_panel_rect(1), {226, 30, 230, 126}},
        {"preset 3 at 2", preset_item_rect(3, 2), {460, 246, 444, 52}},
    };
    for (const Case& c : cases) EXPECT_EQ(c.actual, c.expected) << c.what;
}

TEST(MenuLayout, EverySubmenuHoldsItsEntries) {
    // Panel widths per menu at scale 1, in menu order.
    const float widths[kSettingsMenuCount] = {150, 170, 150, 150, 150, 150, 180, 190, 150, 150, 150, 150};
    for (int m = 0; m < kSettingsMenuCount; ++m) {
        const Rect panel = submenu_panel_rect(m, 1);
        const int n = static_cast<int>(settings_menu(m).entries.size());
        EXPECT_FLOAT_EQ(panel.w, widths[m]) << m;
        EXPECT_FLOAT_EQ(panel.h, 30.0f * n + 6.0f) << m;
        const Rect last = submenu_entry_rect(m, n - 1, 1);
        // The last entry must end inside its panel, so the 3-pixel bottom margin is not eaten by
        // entries.
        EXPECT_LE(last.y + last.h, panel.y + panel.h) << m;
    }
}

// --- Palette layout ---------------------------------------------------------------

TEST(PaletteLayoutTest, CategoryRowCentredAtSpecifiedSizeWhenItFits) {
    const PaletteLayout l = palette_layout(1280, 720, 1, 0, 0);  // "Liquid": five categories
    ASSERT_EQ(l.category_count, 5);
    // Five categories 112 wide with 8 between them span 5 * 112 + 4 * 8 = 592, centred at (1280 -
    // 592) / 2 = 344, and each next one starts 120 further along.
    EXPECT_EQ(l.categories[0], (Rect{344, 659, 112, 26}));
    EXPECT_EQ(l.categories[4], (Rect{344 + 4 * 120, 659, 112, 26}));
    ASSERT_EQ(l.entry_count, 3);
    // Entry buttons sit 29 above the bottom edge at scale 1, with 6 pixels between neighbours.
    EXPECT_FLOAT_EQ(l.entries[0].y, 720 - 29);
    EXPECT_FLOAT_EQ(l.entries[1].x - (l.entries[0].x + l.entries[0].w), 6);
}

// Every row must fit the canvas, sit in the palette panel, keep its buttons
// apart and wide enough for a label, for every canvas in small and large
// windows.
TEST(PaletteLayoutTest, RowsFitEveryCanvasAndWindow) {
    for (const auto& res : kCanvasResolutions) {
        for (const float window_height : {360.0f, 1080.0f}) {
            const float W = res.width;
            const float H = res.height;
            // k comes from ui_scale as at run time, so large canvases in a small window are
            // checked at large scales.
            const float k = ui_scale(H, window_height);
            const Rect panel = bottom_panel_rect(W, H, k);
            for (int phase = 0; phase < kPhaseCount; ++phase) {
                const int categories = static_cast<int>(phase_info(phase).categories.size());
                for (int c = 0; c < categories; ++c) {
                    const PaletteLayout l = palette_layout(W, H, k, phase, c);
                    auto check_row = [&](std::span<const Rect> row, const char* name) {
                        for (std::size_t i = 0; i < row.size(); ++i) {
                            const Rect& r = row[i];
                            SCOPED_TRACE(std::string(name) + " " + std::string(res.label) + " phase " +
                                         std::to_string(phase) + " category " + std::to_string(c));
                            EXPECT_GE(r.x, 0.0f);
                            EXPECT_LE(r.x + r.w, W);
                            EXPECT_GE(r.y, panel.y);
                            EXPECT_LE(r.y + r.h, H);
                            // Buttons must be at least 60 pixels per scale unit wide, even when a
                            // long row is squeezed.
                            EXPECT_GE(r.w, 60.0f * k);  // room for a short label
                            if (i > 0) {
                                // Strictly greater, so neighbouring buttons neither touch nor
                                // overlap.
                                EXPECT_GT(r.x, row[i - 1].x + row[i - 1].w);
                            }
                        }
                    };
                    check_row(l.tabs, "tabs");
                    // Only the first category_count and entry_count rectangles are in use, so
                    // those spans are cut to the counts; the tabs are checked whole.
                    check_row(std::span(l.categories).first(static_cast<std::size_t>(l.category_count)), "categories");
                    check_row(std::span(l.entries).first(static_cast<std::size_t>(l.entry_count)), "entries");
                    // Rows stack top to bottom, tabs then categories then entries, with no
                    // vertical overlap.
                    EXPECT_LT(l.tabs[0].y + l.tabs[0].h, l.categories[0].y);
                    EXPECT_LT(l.categories[0].y + l.categories[0].h, l.entries[0].y);
                }
            }
        }
    }
}

}  // namespace
}  // namespace graincove
