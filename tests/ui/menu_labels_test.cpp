// Every label the menus and the palette draw lies inside its button, on
// every canvas and in small and large windows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls/layout.h"
#include "controls/menu_model.h"
#include "controls/menus_draw.h"
#include "controls/palette.h"
#include "core/settings.h"
#include "platform/platform.h"

namespace graincove {
namespace {

// The size every menu and palette button asks for its label.
constexpr float kLabelSize = 16.0f;

class MenuLabels : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        platform::WindowConfig config;
        config.title = "graincove ui test";
        platform::open_window(config);
    }
    static void TearDownTestSuite() { platform::close_window(); }
    void SetUp() override { reset_process_state(); }
    void TearDown() override { reset_process_state(); }

    // The label's lines, measured: each one's ink inside the button, and
    // together the whole text.
    static void expect_inside(std::string_view text, const Rect& r, float k) {
        SCOPED_TRACE(std::string(text) + " at scale " + std::to_string(k));
        const LabelLayout l = layout_label(text, r, k, kLabelSize);
        ASSERT_GE(l.count, 1);
        ASSERT_LE(l.count, 2);
        std::string joined;
        for (int i = 0; i < l.count; ++i) {
            const LabelLine& line = l.lines[static_cast<std::size_t>(i)];
            const platform::TextDimensions d = platform::measure_text(line.text, line.size);
            const float top = line.baseline - d.offset_y;
            EXPECT_GE(line.x, r.x);
            EXPECT_LE(line.x + d.width, r.x + r.w);
            EXPECT_GE(top, r.y);
            EXPECT_LE(top + d.height, r.y + r.h);
            if (i > 0) joined += ' ';
            joined += line.text;
        }
        EXPECT_EQ(joined, text);
    }

    struct Screen {
        float canvas_width, canvas_height, window_height;
    };
    // 720p, 1080p, 4K, 16K and 64K in the program's 720-pixel window, the
    // small canvases (where the palette is squeezed), and extremes.
    static std::vector<Screen> screens() {
        return {{1280, 720, 720},   {1920, 1080, 720},   {3840, 2160, 720}, {15360, 8640, 720},
                {61440, 34560, 720}, {640, 360, 720},    {854, 480, 720},   {61440, 34560, 360},
                {1280, 720, 2160}};
    }
};

TEST_F(MenuLabels, TopStripAndPresets) {
    for (const Screen& s : screens()) {
        const float k = ui_scale(s.canvas_height, s.window_height);
        expect_inside("Settings", settings_button_rect(k), k);
        expect_inside("Clear", clear_button_rect(k), k);
        expect_inside("Presets", presets_button_rect(k), k);
        for (int i = 0; i < kPresetCount; ++i) expect_inside(kPresetNames[static_cast<std::size_t>(i)], preset_item_rect(i, k), k);
    }
}

// Each settings item with every value its submenu can give it ("Ambient
// Temp: Ambient (22 C)" among them), and every submenu entry.
TEST_F(MenuLabels, SettingsItemsAndSubmenus) {
    for (const Screen& s : screens()) {
        const float k = ui_scale(s.canvas_height, s.window_height);
        expect_inside(kResetSettingsLabel, settings_item_rect(kResetSettingsItem, k), k);
        for (int m = 0; m < kSettingsMenuCount; ++m) {
            const SettingsMenu& menu = settings_menu(m);
            for (int e = 0; e < static_cast<int>(menu.entries.size()); ++e) {
                MenuState state;
                state.slots = initial_menu_slots();
                apply_menu_choice(m, e, state);
                expect_inside(settings_item_label(m, state), settings_item_rect(m, k), k);
                expect_inside(menu.entries[static_cast<std::size_t>(e)].label, submenu_entry_rect(m, e, k), k);
                reset_process_state();
            }
        }
    }
}

TEST_F(MenuLabels, PaletteTabsCategoriesAndEntries) {
    for (const Screen& s : screens()) {
        const float k = ui_scale(s.canvas_height, s.window_height);
        for (int phase = 0; phase < kPhaseCount; ++phase) {
            const PhaseInfo& info = phase_info(phase);
            for (int c = 0; c < static_cast<int>(info.categories.size()); ++c) {
                const PaletteLayout l = palette_layout(s.canvas_width, s.canvas_height, k, phase, c);
                for (int t = 0; t < kPhaseCount; ++t) expect_inside(phase_info(t).name, l.tabs[static_cast<std::size_t>(t)], k);
                for (int i = 0; i < l.category_count; ++i) {
                    expect_inside(category_info(info.categories[static_cast<std::size_t>(i)]).name,
                                  l.categories[static_cast<std::size_t>(i)], k);
                }
                const CategoryInfo& category = category_info(info.categories[static_cast<std::size_t>(c)]);
                for (int i = 0; i < l.entry_count; ++i) {
                    expect_inside(category.entries[static_cast<std::size_t>(i)].label, l.entries[static_cast<std::size_t>(i)], k);
                }
            }
        }
    }
}

}  // namespace
}  // namespace graincove
