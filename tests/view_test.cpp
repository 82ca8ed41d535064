// View arithmetic of the shell: letterbox, UI scale, zoom bound, simulation
// area and the fixed-step plan.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/view.h"
#include "controls/layout.h"
#include "core/settings.h"
#include "simulation/step.h"

namespace graincove {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

struct LetterboxCase {
    float screen_w, screen_h, canvas_w, canvas_h;
    Viewport want;
};

class Letterbox : public ::testing::TestWithParam<LetterboxCase> {};

TEST_P(Letterbox, LargestCentredRectangleOfTheCanvasAspect) {
    const LetterboxCase& c = GetParam();
    EXPECT_EQ(letterbox_viewport(c.screen_w, c.screen_h, c.canvas_w, c.canvas_h), c.want);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Letterbox,
    ::testing::Values(
        LetterboxCase{1280, 720, 1280, 720, {0, 0, 1280, 720}},       // exact fit
        LetterboxCase{1920, 1080, 1280, 720, {0, 0, 1920, 1080}},     // same aspect, scaled up
        LetterboxCase{2000, 720, 1280, 720, {360, 0, 1280, 720}},     // bars left and right
        LetterboxCase{1000, 1000, 1280, 720, {0, 219, 1000, 563}},    // bars above and below; 562.5 and 218.5 round away
        LetterboxCase{800, 300, 1280, 720, {134, 0, 533, 300}},       // 133.5 rounds away from zero
        LetterboxCase{1280, 720, 61440, 34560, {0, 0, 1280, 720}},    // 64K canvas in a small window
        LetterboxCase{0, 0, 1280, 720, {-7, -4, 13, 7}},              // minimised: scale floor 0.01
        LetterboxCase{640, 480, kNaN, 720, {320, 0, 1, 480}},         // NaN width ratio: the height ratio decides
        LetterboxCase{640, 480, kNaN, kNaN, {320, 240, 1, 1}}));      // nothing usable: 1 x 1 in the centre

TEST(Letterbox, BarsAreEvenOnBothSides) {
    // Any window around a 16:9 canvas: the canvas touches two opposite edges
    // and the two bars differ by at most one pixel.
    for (float w : {500.0f, 1280.0f, 1366.0f, 2561.0f}) {
        for (float h : {300.0f, 720.0f, 1001.0f, 1440.0f}) {
            Viewport v = letterbox_viewport(w, h, 1280, 720);
            int right = static_cast<int>(w) - (v.x + v.w);
            int bottom = static_cast<int>(h) - (v.y + v.h);
            EXPECT_TRUE(v.x == 0 || v.y == 0) << w << "x" << h;
            EXPECT_LE(std::abs(right - v.x), 1) << w << "x" << h;
            EXPECT_LE(std::abs(bottom - v.y), 1) << w << "x" << h;
            EXPECT_NEAR(static_cast<float>(v.w) / static_cast<float>(v.h), 1280.0f / 720.0f, 0.01f);
        }
    }
}

TEST(UiScale, CanvasOverWindowAtLeastOne) {
    struct Case {
        float canvas_h, screen_h, want;
    };
    const Case cases[] = {
        {720, 720, 1},     {1080, 720, 1.5f}, {1440, 720, 2},   // the interface keeps its on-screen size
        {2160, 720, 3},    {4320, 1080, 4},
        {34560, 720, 48},  {17280, 720, 24},  {8640, 360, 24},  // no upper limit
        {360, 720, 1},     {2160, 4000, 1},   // never below 1
        {2160, 0, 3},      {2160, -5, 3},     {2160, kNaN, 3},  // 720 stands in for an unusable height
        {kNaN, 720, 1},    {INFINITY, 720, 1},
    };
    for (const Case& c : cases) EXPECT_FLOAT_EQ(ui_scale(c.canvas_h, c.screen_h), c.want) << c.canvas_h << " / " << c.screen_h;
}

TEST(SimulationArea, CanvasLessTheBottomPanel) {
    EXPECT_EQ(simulation_area(1280, 720, 1), (Rect{0, 0, 1280, 624}));
    EXPECT_EQ(simulation_area(61440, 34560, 48), (Rect{0, 0, 61440, 34560 - 4608}));
}

TEST(SimulationArea, FollowsSettingsAndWindowHeight) {
    reset_process_state();
    settings().canvas_width = 7680;
    settings().canvas_height = 4320;
    runtime().screen_height = 1080;
    EXPECT_FLOAT_EQ(current_ui_scale(), 4);
    EXPECT_EQ(current_simulation_area(), (Rect{0, 0, 7680, 4320 - 384}));
    reset_process_state();
}

// Zoomed in all the way, one particle (8 units) fills a fifth of the view's
// height; zoomed out all the way (zoom 1) the canvas fits the window.
TEST(MaxZoom, OneParticleFillsAFifthOfTheViewNeverBelowTheWholeCanvas) {
    struct Case {
        float w, h, want;
    };
    const Case cases[] = {
        {1280, 720, 18}, {640, 360, 9}, {61440, 34560, 864}, {30, 30, 1}, {1280, kNaN, 1}, {1280, -5, 1},
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(max_zoom(c.w, c.h), c.want) << c.w << "x" << c.h;
        if (c.want > 1) {
            EXPECT_FLOAT_EQ(kParticleDiameter * max_zoom(c.w, c.h) / c.h, 1.0f / 5.0f);
        }
    }
    EXPECT_EQ(kMinZoom, 1.0f);
}

struct PlanCase {
    float frame_time, accumulator;
    int limit;
    int want_steps;
    float want_accumulator;
};

class StepPlanTable : public ::testing::TestWithParam<PlanCase> {};

TEST_P(StepPlanTable, PaysWholeStepsAndDropsTheBacklogAtTheLimit) {
    const PlanCase& c = GetParam();
    StepPlan plan = plan_steps(c.frame_time, c.accumulator, c.limit);
    EXPECT_EQ(plan.steps, c.want_steps);
    EXPECT_NEAR(plan.accumulator, c.want_accumulator, 1e-6f);
    // f32 rounding may leave a few 1e-9 s below zero; the next frame pays it.
    EXPECT_GT(plan.accumulator, -1e-6f);
    EXPECT_LT(plan.accumulator, kStepDt);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StepPlanTable,
    ::testing::Values(
        PlanCase{1.0f, 0.0f, 8, 8, 0.0f},               // 1 s: capped to 0.25 s (14 steps), cut to 8, backlog dropped
        PlanCase{0.25f, 0.0f, 8, 8, 0.0f},
        PlanCase{0.02f, 0.0f, 8, 1, 0.02f - kStepDt},   // remainder carried
        PlanCase{0.05f, 0.01f, 8, 3, 0.06f - 3 * kStepDt},
        PlanCase{0.1f, 0.0f, 8, 6, 0.0f},               // 0.1 / 0.016666668 rounds to 6 in f32
        PlanCase{0.01f, 0.0f, 8, 0, 0.01f},             // not yet a whole step
        PlanCase{0.05f, 0.0f, 1, 1, 0.0f},              // low frame rate: one step, the rest dropped
        PlanCase{-1.0f, 0.005f, 8, 0, 0.005f},          // a negative frame time adds nothing
        PlanCase{kNaN, 0.005f, 8, 0, 0.0f}));           // nor does NaN

TEST(StepPlan, OneSecondFrameReportsFourteenDue) {
    StepPlan plan = plan_steps(1.0f, 0.0f, 8);
    EXPECT_EQ(plan.due, 14);
    EXPECT_EQ(plan.steps, 8);
    EXPECT_EQ(plan.accumulator, 0.0f);
}

TEST(StepPlan, PauseEmptiesTheAccumulatorSoResumingReplaysNothing) {
    float accumulator = plan_frame_steps(false, 0.01f, 0.0f, 8).accumulator;
    ASSERT_NEAR(accumulator, 0.01f, 1e-6f);
    // Three long paused frames: nothing runs, nothing is owed.
    for (int i = 0; i < 3; ++i) {
        StepPlan paused = plan_frame_steps(true, 0.25f, accumulator, 8);
        EXPECT_EQ(paused.steps, 0);
        EXPECT_EQ(paused.due, 0);
        accumulator = paused.accumulator;
    }
    EXPECT_EQ(accumulator, 0.0f);
    StepPlan resumed = plan_frame_steps(false, 0.01f, accumulator, 8);
    EXPECT_EQ(resumed.steps, 0);
    EXPECT_NEAR(resumed.accumulator, 0.01f, 1e-6f);
}

TEST(StepPlan, LimitIsOneOnlyWhenSlowAndCulling) {
    struct Case {
        float fps;
        std::uint32_t cull;
        int want;
    };
    const Case cases[] = {{29.9f, 2, 1}, {29.9f, 1, 1}, {29.9f, 3, 1}, {29.9f, 0, 8}, {30.0f, 3, 8}, {60.0f, 1, 8}};
    for (const Case& c : cases) EXPECT_EQ(step_limit(c.fps, c.cull), c.want) << c.fps << " cull " << c.cull;
}

TEST(InterfaceAreas, ButtonsAndStripsScaleWithK) {
    EXPECT_EQ(settings_button_rect(1), (Rect{8, 4, 112, 28}));
    EXPECT_EQ(clear_button_rect(2), (Rect{252, 8, 176, 56}));
    EXPECT_EQ(presets_button_rect(1), (Rect{226, 4, 164, 28}));
    EXPECT_EQ(top_strip_rect(1280, 1), (Rect{0, 0, 1280, 36}));
    EXPECT_EQ(bottom_panel_rect(1280, 720, 1), (Rect{0, 624, 1280, 96}));
    // Edges count as inside.
    EXPECT_TRUE(clear_button_rect(1).contains({126, 4}));
    EXPECT_TRUE(clear_button_rect(1).contains({214, 32}));
    EXPECT_FALSE(clear_button_rect(1).contains({214.01f, 32}));
}

}  // namespace
}  // namespace graincove
