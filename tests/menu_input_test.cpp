/*
 * Exercises the menu input layer: hover that opens and closes the Settings bar, its submenus and
 * the presets list; the over-UI test that decides whether the canvas gets the pointer; clicks
 * routed by handle_interface_click; and palette choices. Each test drives one MenuState through
 * the same free functions a frame would call. Points are taken from the layout helpers'
 * rectangles, so they follow the layout. Results are read back from the state and from settings(),
 * so the fixture resets process state and the random source before every test.
 */
#include <gtest/gtest.h>

#include "controls/layout.h"
#include "controls/menu_input.h"
#include "controls/menu_model.h"
#include "core/create.h"
#include "core/random.h"
#include "core/settings.h"
#include "elements/element.h"

namespace graincove {
namespace {

// Turns a layout rectangle into a point inside it, so table rows can name a control instead of a
// pixel position.
Vec2 centre_of(const Rect& r) { return r.centre(); }

class MenuInput : public ::testing::Test {
protected:
    void SetUp() override {
        // Clicks and presets write through settings(), and later checks compare against starting
        // values such as a 1280 canvas width and negative gravity, so that state is reset before
        // each test.
        reset_process_state();
        reset_random();
        state = MenuState{};
        // The slots are filled with the starting choices so that slot and is_current_choice checks
        // begin from the same values as the settings.
        state.slots = initial_menu_slots();
    }
    MenuState state;
    Simulation sim;
};

// --- Hover ----------------------------------------------------------------------

// Esc shuts the menus even with the pointer on their button; they open
// again once the pointer has left it and come back.
TEST_F(MenuInput, EscapedMenusStayShutUntilThePointerLeavesTheirButton) {
    // Both buttons run through one loop at scale 1; the final hover back onto the canvas leaves
    // the menus shut, so the second button starts from the same state as the first.
    const float k = 1;
    for (const Rect button : {settings_button_rect(k), presets_button_rect(k)}) {
        update_menu_hover(state, button.centre(), k);
        ASSERT_TRUE(menus_open(state));
        close_menus(state);
        EXPECT_FALSE(menus_open(state));
        // After close_menus, hovering the same button again must not reopen anything; the
        // dismissal lasts until the pointer has been off the button.
        update_menu_hover(state, button.centre(), k);
        EXPECT_FALSE(menus_open(state));
        // {640, 300} is on the canvas and over no control; the tests use it as the neutral point.
        update_menu_hover(state, {640, 300}, k);
        update_menu_hover(state, button.centre(), k);
        EXPECT_TRUE(menus_open(state));
        update_menu_hover(state, {640, 300}, k);
    }
}

TEST_F(MenuInput, HoverOpensAndClosesMenusAlongAPointerPath) {
    // Each step holds a pointer position and the full expected state after hovering there; an
    // open_menu of 12 is what the walk expects whenever no submenu is open.
    struct Step {
        const char* where;
        Vec2 p;
        bool bar_open;
        int open_menu;
        bool presets_open;
    };
    const float k = 1;
    const Rect cull_item = settings_item_rect(kSlotCullPhysics, k);
    // Rows run in order, and each expectation depends on the state left by the row before. For the
    // gap row: items at scale 1 are 30 high and 34 apart, so y + h + 2 lies in the 4-pixel gap
    // under Cull Physics, which closes its submenu but keeps the bar open.
    const Step path[] = {
        {"canvas", {640, 300}, false, 12, false},
        {"Settings button", centre_of(settings_button_rect(k)), true, 12, false},
        {"Cull Physics item", centre_of(cull_item), true, kSlotCullPhysics, false},
        {"its submenu", centre_of(submenu_entry_rect(kSlotCullPhysics, 3, k)), true, kSlotCullPhysics, false},
        {"gap between items", {cull_item.x + 10, cull_item.y + cull_item.h + 2}, true, 12, false},
        {"Gravity item", centre_of(settings_item_rect(kSlotGravity, k)), true, kSlotGravity, false},
        {"canvas again", {900, 500}, false, 12, false},
        {"Presets button", centre_of(presets_button_rect(k)), false, 12, true},
        {"preset entry", centre_of(preset_item_rect(2, k)), false, 12, true},
        {"below the list", {300, 400}, false, 12, false},
        {"Settings at scale 1 is not Settings at scale 4", {150, 70}, false, 12, false},
    };
    for (const Step& s : path) {
        update_menu_hover(state, s.p, k);
        EXPECT_EQ(state.menu_bar_open, s.bar_open) << s.where;
        EXPECT_EQ(state.open_menu, s.open_menu) << s.where;
        EXPECT_EQ(state.presets_open, s.presets_open) << s.where;
    }
    // The point {150, 70} hits nothing at scale 1 but lies on the Settings button at scale 4, so
    // hit tests scale with k.
    update_menu_hover(state, {150, 70}, 4);  // the same point is on "Settings" at scale 4
    EXPECT_TRUE(state.menu_bar_open);
}

TEST_F(MenuInput, OpeningPresetsClosesSettingsAndTheReverse) {
    update_menu_hover(state, centre_of(settings_button_rect(1)), 1);
    update_menu_hover(state, centre_of(settings_item_rect(0, 1)), 1);
    ASSERT_EQ(state.open_menu, 0);
    // Hovering Presets while a Settings submenu is open shuts both the bar and the submenu, not
    // only the bar.
    update_menu_hover(state, centre_of(presets_button_rect(1)), 1);
    EXPECT_FALSE(state.menu_bar_open);
    EXPECT_EQ(state.open_menu, kNoOpenMenu);
    EXPECT_TRUE(state.presets_open);
    update_menu_hover(state, centre_of(settings_button_rect(1)), 1);
    EXPECT_TRUE(state.menu_bar_open);
    EXPECT_FALSE(state.presets_open);
}

// --- Over the interface --------------------------------------------------------------

TEST_F(MenuInput, OverUiByAreaAndOpenMenus) {
    // Each row sets the three open flags directly on a copy of the fixture state, so no row
    // depends on another.
    struct Case {
        const char* where;
        bool bar_open;
        std::uint8_t open_menu;
        bool presets_open;
        Vec2 p;
        bool expected;
    };
    const float k = 1;
    const Vec2 in_submenu = centre_of(submenu_entry_rect(kSlotCanvas, 8, k));
    const Vec2 in_presets = centre_of(preset_item_rect(3, k));
    // At 1280 by 720 and scale 1, the top strip reaches y 36 and the palette panel starts at 720 -
    // 96, both edges inclusive. A point at x -5 is not over the interface even at top-strip
    // height. Panels of closed menus or lists do not count, even where they would lie.
    const Case cases[] = {
        {"top strip", false, 12, false, {1000, 10}, true},
        {"top strip lower edge", false, 12, false, {1000, 36}, true},
        {"palette panel", false, 12, false, {640, 700}, true},
        {"palette panel upper edge", false, 12, false, {5, 720 - 96}, true},
        {"canvas", false, 12, false, {640, 300}, false},
        {"left of the canvas (letterbox)", false, 12, false, {-5, 10}, false},
        {"settings panel, bar open", true, 12, false, centre_of(settings_item_rect(9, k)), true},
        {"settings panel, bar closed", false, 12, false, centre_of(settings_item_rect(9, k)), false},
        {"open submenu", true, kSlotCanvas, false, in_submenu, true},
        {"where a closed submenu would be", true, 12, false, in_submenu, false},
        {"presets list open", false, 12, true, in_presets, true},
        {"presets list closed", false, 12, false, in_presets, false},
    };
    for (const Case& c : cases) {
        MenuState s = state;
        s.menu_bar_open = c.bar_open;
        s.open_menu = c.open_menu;
        s.presets_open = c.presets_open;
        EXPECT_EQ(over_ui(s, c.p, 1280, 720, k), c.expected) << c.where;
    }
}

// --- Clicks -----------------------------------------------------------------------

TEST_F(MenuInput, ChoosingZeroGravityInTheOpenSubmenuStoresOne) {
    // handle_interface_click takes no scale argument, so the points are built at current_ui_scale
    // rather than at a fixed 1.
    const float k = current_ui_scale();
    update_menu_hover(state, centre_of(settings_button_rect(k)), k);
    // The pointer goes button, then item, then entry, as a user's would, so the gravity submenu is
    // open before the click; the assert confirms it.
    update_menu_hover(state, centre_of(settings_item_rect(kSlotGravity, k)), k);
    const Vec2 zero_gravity = centre_of(submenu_entry_rect(kSlotGravity, 1, k));
    update_menu_hover(state, zero_gravity, k);
    ASSERT_EQ(state.open_menu, kSlotGravity);
    // Gravity starts negative, so the switch to zero is visible.
    ASSERT_EQ(settings().gravity_mode, kGravityNegative);

    EXPECT_TRUE(handle_interface_click(zero_gravity, state, sim));
    EXPECT_EQ(settings().gravity_mode, kGravityZero);
    EXPECT_EQ(state.slots[kSlotGravity], 1);
    EXPECT_TRUE(is_current_choice(kSlotGravity, 1, state));
}

TEST_F(MenuInput, ClicksOnOpenMenusAreConsumedAndTheCanvasIsNot) {
    const float k = current_ui_scale();
    const Vec2 canvas{640, 300};
    EXPECT_FALSE(handle_interface_click(canvas, state, sim));

    state.menu_bar_open = true;
    state.open_menu = kSlotCanvas;
    const Rect item = settings_item_rect(kSlotBorder, k);
    // Items are 30 high and 34 apart, so two pixels above Border falls in the gap above it, still
    // inside the settings panel. The click is consumed without choosing anything.
    const Vec2 panel_gap{item.x + 20, item.y - 2};  // between two items, still in the panel
    EXPECT_TRUE(handle_interface_click(panel_gap, state, sim));
    const Rect sub = submenu_panel_rect(kSlotCanvas, k);
    // A submenu panel is 30 per entry plus 6, and its entries are inset 4 at the sides and 3 at
    // top and bottom, so this corner misses every entry. The canvas width staying at 1280 shows no
    // resolution was chosen.
    EXPECT_TRUE(handle_interface_click({sub.x + sub.w - 2, sub.y + sub.h - 1}, state, sim));  // panel margin
    EXPECT_FLOAT_EQ(settings().canvas_width, 1280);
    // Even with menus open, a canvas click returns false and is left to the brush.
    EXPECT_FALSE(handle_interface_click(canvas, state, sim));

    // Clicking an item opens its submenu.
    EXPECT_TRUE(handle_interface_click(centre_of(settings_item_rect(kSlotSolidBonds, k)), state, sim));
    EXPECT_EQ(state.open_menu, kSlotSolidBonds);
    // The palette panel and the top strip always take the click.
    EXPECT_TRUE(handle_interface_click({5, 715}, state, sim));
    EXPECT_TRUE(handle_interface_click({1200, 20}, state, sim));
}

TEST_F(MenuInput, ChoosingAPresetAppliesItAndClosesTheList) {
    const float k = current_ui_scale();
    // One particle is added so that keeping or clearing the simulation can be seen.
    sim.add(create_particle(el::Sand, 100, 100, 22));
    state.presets_open = true;
    EXPECT_TRUE(handle_interface_click(centre_of(preset_item_rect(0, k)), state, sim));
    // Preset 0 also records canvas slot 6, so the Canvas menu shows the same choice as the
    // settings.
    EXPECT_FLOAT_EQ(settings().canvas_width, 7680);
    EXPECT_EQ(state.slots[kSlotCanvas], 6);
    EXPECT_EQ(sim.count(), 1u);  // "Particle Gravity Sim" keeps the particles
    EXPECT_FALSE(state.presets_open);
}

TEST_F(MenuInput, PresetPickOnlyWhileTheListIsOpen) {
    const Vec2 p = centre_of(preset_item_rect(1, 1));
    EXPECT_EQ(preset_at(state, p, 1), std::nullopt);
    state.presets_open = true;
    EXPECT_EQ(preset_at(state, p, 1), 1);
    // The presets panel begins at y 30 and its first entry at 33, so y 31 is inside the panel but
    // on no entry.
    EXPECT_EQ(preset_at(state, {300, 31}, 1), std::nullopt);  // panel margin above the first entry
}

// --- Palette --------------------------------------------------------------------

// Clicks through the palette as a user would: phase tab, category, entry.
TEST_F(MenuInput, PaletteClicksChooseEntriesAndTools) {
    const float W = 1280, H = 720, k = 1;
    // Each helper rebuilds the layout from the current state before clicking, because the category
    // and entry rows change with the chosen phase and category. A layout kept from an earlier step
    // would aim at a stale button.
    auto click_tab = [&](int phase) {
        const PaletteLayout l = palette_layout(W, H, k, state.palette_phase, state.palette_category);
        return handle_interface_click(centre_of(l.tabs[static_cast<std::size_t>(phase)]), state, sim);
    };
    auto click_category = [&](int i) {
        const PaletteLayout l = palette_layout(W, H, k, state.palette_phase, state.palette_category);
        return handle_interface_click(centre_of(l.categories[static_cast<std::size_t>(i)]), state, sim);
    };
    auto click_entry = [&](int i) {
        const PaletteLayout l = palette_layout(W, H, k, state.palette_phase, state.palette_category);
        return handle_interface_click(centre_of(l.entries[static_cast<std::size_t>(i)]), state, sim);
    };

    ASSERT_TRUE(click_tab(1));  // "Granular"
    EXPECT_EQ(state.palette_phase, 1);
    EXPECT_EQ(state.selected_entry.element, el::Water);  // a tab alone selects nothing
    ASSERT_TRUE(click_category(0));  // "Sediment": its first entry, "Sand"
    EXPECT_EQ(state.selected_entry.element, el::Sand);
    ASSERT_TRUE(click_entry(2));  // "Gravel"
    EXPECT_EQ(state.selected_entry.label, "Gravel");
    EXPECT_EQ(state.active_tool, kToolPlace);

    ASSERT_TRUE(click_tab(4));  // "Special"
    ASSERT_TRUE(click_category(0));  // "Tool" while placing: "Drag"
    EXPECT_EQ(state.active_tool, kToolDrag);
    ASSERT_TRUE(click_entry(1));
    EXPECT_EQ(state.active_tool, kToolHeat);
    // Clicking the tool category again must not reset the tool to Drag once another tool has been
    // chosen.
    ASSERT_TRUE(click_category(0));  // reopening keeps a chosen tool
    EXPECT_EQ(state.active_tool, kToolHeat);
    EXPECT_EQ(state.selected_entry.label, "Gravel");

    ASSERT_TRUE(click_tab(3));  // "Gaseous"
    // Choosing a category selects its first entry, which may carry its own spawn temperature, and
    // switches back to placing.
    ASSERT_TRUE(click_category(3));  // "Vapors": "Water Vapor" at 120 degrees, placing again
    EXPECT_EQ(state.active_tool, kToolPlace);
    EXPECT_EQ(state.selected_entry.element, el::Water);
    EXPECT_FLOAT_EQ(state.selected_entry.spawn_temperature, 120);
}

TEST_F(MenuInput, PaletteChoicesRejectIndicesOutsideTheRow) {
    // Phase 2 has seven categories, so index 7 is one past the row and is ignored, leaving
    // category 0. Choosing Metal selects its first entry, Iron. Entry 9 is then ignored and entry
    // 8, Copper, is accepted, so the Metal row holds nine entries.
    choose_phase(state, 2);  // "Solid": seven categories
    choose_category(state, 7);
    EXPECT_EQ(state.palette_category, 0);
    choose_category(state, 2);  // "Metal"
    choose_entry(state, 9);
    EXPECT_EQ(state.selected_entry.element, el::Iron);
    choose_entry(state, 8);
    EXPECT_EQ(state.selected_entry.element, el::Copper);
}

}  // namespace
}  // namespace graincove
