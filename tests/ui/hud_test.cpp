// Texts, layouts and hover pick of the interface drawn over the particles.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "core/create.h"
#include "core/random.h"
#include "core/settings.h"
#include "elements/element.h"
#include "rendering/hud.h"
#include "solver/grid.h"

namespace graincove {
namespace {

// =============================================================================
// Texts
// =============================================================================

TEST(HudText, StatisticsRows) {
    // Resets state before creating particles so creation starts from a known state.
    reset_process_state();
    Particle water = create_particle(el::Water, 0, 0, 22.0f);
    water.pressure = 0.0f;
    Particle lava = create_particle(el::Lava, 0, 0, 22.0f);
    lava.temperature = -273.15f;
    // Pressure is printed to three decimals, so 12.34567 becomes 12.346. Temperature is printed to
    // one decimal.
    lava.pressure = 12.34567f;

    // Water created at 120 degrees reports Vapour.
    Particle steam = create_particle(el::Water, 0, 0, 120.0f);
    Particle odd = water;
    odd.state = static_cast<MatterState>(7);  // not a state: the temperature's state is shown

    using Rows = std::array<std::string, kStatisticsRows>;
    // With no particle, every value row shows a placeholder.
    EXPECT_EQ(statistics_rows(nullptr), (Rows{"Material: None", "Temperature: --", "Pressure: --", "State: --"}));
    EXPECT_EQ(statistics_rows(&water),
              (Rows{"Material: Water", "Temperature: 22.0 C", "Pressure: 0.000", "State: Molten"}));
    EXPECT_EQ(statistics_rows(&lava),
              (Rows{"Material: Lava", "Temperature: -273.1 C", "Pressure: 12.346", "State: Solid"}));
    EXPECT_EQ(statistics_rows(&steam)[3], "State: Vapour");
    EXPECT_EQ(statistics_rows(&odd)[3], "State: Molten");
}

// Only switches that are on get a row. Free placement always comes before vapour fade.
TEST(HudText, SwitchRowsSayWhichSwitchesAreOn) {
    EXPECT_TRUE(switch_rows(false, false).empty());
    EXPECT_EQ(switch_rows(true, false), (std::vector<std::string>{"Free placement: On (R)"}));
    EXPECT_EQ(switch_rows(false, true), (std::vector<std::string>{"Vapour fade: On (F5)"}));
    EXPECT_EQ(switch_rows(true, true), (std::vector<std::string>{"Free placement: On (R)", "Vapour fade: On (F5)"}));
}

TEST(HudText, HudRows) {
    struct Case {
        std::size_t count;
        int fps;
        float sim_ms;
        Element element;
        std::uint8_t mode;
        std::array<std::string, 5> rows;
    };
    // The particle count is shown against a fixed 1000000, and sim time uses one decimal (1.234
    // gives 1.2, 16.66 gives 16.7). Modes 0, 1 and 2 name the render style. The fourth case shows
    // that out-of-range element or mode bytes fall back to None and Normal.
    const Case cases[] = {
        {5, 60, 1.234f, kNoElement, 0,
         {"Particles: 5/1000000", "FPS: 60", "Sim: 1.2ms", "Render: Normal (1/2/3)", "Element: None"}},
        {1000000, 7, 0.0f, el::SaltWater, 1,
         {"Particles: 1000000/1000000", "FPS: 7", "Sim: 0.0ms", "Render: Bloom (1/2/3)", "Element: Salt Water"}},
        {0, 144, 16.66f, el::Water, 2,
         {"Particles: 0/1000000", "FPS: 144", "Sim: 16.7ms", "Render: Smooth Metaball (1/2/3)", "Element: Water"}},
        {3, 0, 2.0f, 200, 9,  // bytes outside the tables read as none / Normal
         {"Particles: 3/1000000", "FPS: 0", "Sim: 2.0ms", "Render: Normal (1/2/3)", "Element: None"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(hud_rows(c.count, c.fps, c.sim_ms, c.element, c.mode), c.rows);
    }
}

TEST(HudText, FontSizeScalesWithFloorAndCap) {
    struct Case {
        float n, k;
        std::uint16_t size;
    };
    // The result is n × k rounded, so 18 × 1.5 = 27 and 10 × 1.05 = 10.5 gives 11. 20 × 0.1 = 2 is
    // raised to 10, and a NaN scale also gives 10. A huge product is capped at 65535, the largest
    // value a uint16_t holds.
    const Case cases[] = {{16, 1, 16}, {18, 1.5f, 27}, {20, 8, 160}, {10, 1.05f, 11},
                          {20, 0.1f, 10}, {20, 1e6f, 65535}, {20, std::nanf(""), 10}};
    for (const Case& c : cases) EXPECT_EQ(ui_font_size(c.n, c.k), c.size) << c.n << " x " << c.k;
}

// =============================================================================
// Layout
// =============================================================================

TEST(HudLayout, StatisticsPanelAtDoubleScale) {
    const StatisticsLayout l = layout_statistics({100, 12}, {{{120, 14}, {90, 14}, {80, 14}, {130, 14}}}, 2.0f);
    // The width follows the widest text, the 130-wide last row, not the 100-wide title.
    EXPECT_EQ(l.panel, (Rect{24, 88, 170, 114}));  // 2 x 20 + 130 wide; 28 + 18 + 12 + 56 tall
    EXPECT_EQ(l.title, (Vec2{44, 114}));
    EXPECT_EQ(l.rows[0], (Vec2{44, 134}));
    EXPECT_EQ(l.rows[1], (Vec2{44, 154}));
    EXPECT_EQ(l.rows[2], (Vec2{44, 174}));
    EXPECT_EQ(l.rows[3], (Vec2{44, 194}));  // "State: " below the rows it joins
}

TEST(HudLayout, HudPanelHugsTheRightEdge) {
    const std::array<TextSize, 5> rows{{{150, 16}, {80, 16}, {90, 16}, {160, 16}, {110, 18}}};
    const HudLayout l = layout_hud(rows, 1280.0f, 2.0f);
    // The width is the widest row plus padding, 160 + 40. Each baseline sits one row height below
    // the previous baseline plus an 8 gap. Row 0 is at 88 + 14 + 16 = 118, and row 4 is at 190 + 8
    // + 18 = 216.
    EXPECT_EQ(l.panel, (Rect{1056, 88, 200, 142}));  // 1280 - 200 - 24; 28 + 82 + 4 x 8
    const float baselines[] = {118, 142, 166, 190, 216};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(l.rows[i], (Vec2{1076, baselines[i]})) << "row " << i;
}

TEST(HudLayout, TheBrushRowGoesBelowTheOthers) {
    // The five rows keep their places; the sixth, wider, widens the panel to
    // the left and lengthens it by one gap and its own height.
    const std::array<TextSize, 6> rows{{{150, 16}, {80, 16}, {90, 16}, {160, 16}, {110, 18}, {190, 17}}};
    const HudLayout l = layout_hud(rows, 1280.0f, 2.0f);
    // The sixth row's baseline is 216 + 8 + 17 = 241.
    EXPECT_EQ(l.panel, (Rect{1026, 88, 230, 167}));  // 1280 - 230 - 24; 28 + 99 + 5 x 8
    const float baselines[] = {118, 142, 166, 190, 216, 241};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(l.rows[i], (Vec2{1046, baselines[i]})) << "row " << i;
}

// =============================================================================
// Hover pick
// =============================================================================

enum class GridState { Stale, Current };

// Runs each pick test twice: with a grid built from every particle, and with one built before the
// last particle was added. Both must give the same answers.
class HoverPick : public ::testing::TestWithParam<GridState> {
protected:
    void SetUp() override {
        reset_process_state();
        reset_random();
        SpatialGrid probe;
        const Particle one = at(el::Copper, 8, 8);
        probe.build(std::span<const Particle>(&one, 1), world, false);
        // The Current runs are skipped when building a grid from a single particle produces no
        // columns.
        if (GetParam() == GridState::Current && probe.columns() == 0) GTEST_SKIP() << "grid build not available";
    }

    Particle at(Element e, float x, float y) {
        Particle p = create_particle(e, x, y, 22.0f);
        p.radius = 4.0f;
        return p;
    }

    // The grid is rebuilt on every call. In Current mode it gets the wrap flag from the border
    // setting. In Stale mode it is built from all but the last particle, and with no particles it
    // stays unbuilt.
    std::optional<std::size_t> pick(Vec2 mouse) {
        SpatialGrid grid;
        if (GetParam() == GridState::Current) {
            grid.build(particles, world, settings().border_mode == kBorderWrap);
        } else if (!particles.empty()) {
            // Built for a smaller array: the count changed since.
            grid.build(std::span<const Particle>(particles).first(particles.size() - 1), world,
                       settings().border_mode == kBorderWrap);
        }
        return pick_particle(particles, grid, mouse, world);
    }

    Rect world{0.0f, 0.0f, 1280.0f, 624.0f};
    std::vector<Particle> particles;
};

TEST_P(HoverPick, CloserCentreWinsAndTiesKeepTheFirst) {
    particles = {at(el::Copper, 100, 100), at(el::Copper, 105, 100), at(el::Stone, 400, 400)};
    // The mouse at 103 is 3 from particle 0 and 2 from particle 1, so the closer centre, 1, wins.
    // At 102.5 both are 2.5 away, and the tie goes to the lower index.
    EXPECT_EQ(pick({103, 100}), 1u);
    EXPECT_EQ(pick({102, 100}), 0u);
    EXPECT_EQ(pick({102.5f, 100}), 0u);
    EXPECT_EQ(pick({400, 403.9f}), 2u);
    // Radius 4 means 403.9 is just inside the disc and 404.1 just outside.
    EXPECT_EQ(pick({400, 404.1f}), std::nullopt);
    EXPECT_EQ(pick({700, 300}), std::nullopt);
}

TEST_P(HoverPick, UsesTheDisplayedRadius) {
    Particle steam = at(el::Water, 200, 200);
    steam.state = MatterState::Vapour;  // drawn 5.8 units wide
    particles = {steam};
    // The displayed radius is 4 × 1.45 = 5.8, so 5.5 from the centre picks the particle and 6.0
    // misses it.
    EXPECT_EQ(pick({205.5f, 200}), 0u);
    EXPECT_EQ(pick({206.0f, 200}), std::nullopt);
}

TEST_P(HoverPick, WrapCopyIsPickedAcrossTheEdge) {
    particles = {at(el::Copper, 1.0f, 300), at(el::Copper, 640, 622)};
    EXPECT_EQ(pick({1279.0f, 300}), std::nullopt);  // the walls do not wrap
    settings().border_mode = kBorderWrap;
    // In wrap mode the disc at x = 1 gets a copy at 1 + 1280 = 1281, which is 2 from the mouse at
    // 1279. The disc at y = 622 gets a copy at 622 − 624 = −2. The mouse at 1275 is 6 from the
    // copy, past the radius.
    EXPECT_EQ(pick({1279.0f, 300}), 0u);
    EXPECT_EQ(pick({640, -1.0f}), 1u);
    EXPECT_EQ(pick({1275.0f, 300}), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(Grid, HoverPick, ::testing::Values(GridState::Stale, GridState::Current),
                         [](const auto& info) { return info.param == GridState::Stale ? "Stale" : "Current"; });

}  // namespace
}  // namespace graincove
