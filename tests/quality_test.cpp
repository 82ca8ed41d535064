#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/random.h"
#include "core/settings.h"
#include "simulation/quality.h"

namespace graincove {
namespace {

constexpr std::uint32_t kLow = 0, kMid = 1, kHigh = 2, kXHigh = 3, kXLow = 4;
constexpr std::uint32_t kCullNone = 0, kCullLow = 1, kCullMedium = 2, kCullHigh = 3;

struct QualityCase {
    std::size_t n;
    std::uint32_t quality;
    std::uint32_t cull;
    float fps;
    QualityTriple want;
};

class Quality : public ::testing::TestWithParam<QualityCase> {};

TEST_P(Quality, Triple) {
    const QualityCase& c = GetParam();
    EXPECT_EQ(choose_quality(c.n, c.quality, c.cull, c.fps), c.want)
        << "n=" << c.n << " quality=" << c.quality << " cull=" << c.cull << " fps=" << c.fps;
}

const float kNaN = std::numeric_limits<float>::quiet_NaN();

INSTANTIATE_TEST_SUITE_P(
    Table, Quality,
    ::testing::Values(
        // Base by count at "Mid" with a good frame rate.
        QualityCase{0, kMid, kCullMedium, 60, {3, 8, 6}}, QualityCase{749, kMid, kCullMedium, 60, {3, 8, 6}},
        QualityCase{750, kMid, kCullMedium, 60, {1, 2, 2}}, QualityCase{7999, kMid, kCullMedium, 60, {1, 2, 2}},
        QualityCase{8000, kMid, kCullMedium, 60, {1, 1, 2}},
        // Overrides replace the whole base.
        QualityCase{100, kLow, kCullNone, 60, {1, 1, 1}}, QualityCase{100000, kHigh, kCullNone, 60, {3, 8, 6}},
        QualityCase{100000, kXHigh, kCullMedium, 60, {5, 16, 12}}, QualityCase{100, kXLow, kCullNone, 60, {1, 1, 0}},
        QualityCase{100, 5, kCullNone, 60, {3, 8, 6}},       // stored 5 or more reads as "Mid"
        QualityCase{100, 77, kCullNone, 60, {3, 8, 6}},
        // "XHigh" under each culling once the frame rate drops below 30.
        QualityCase{100, kXHigh, kCullNone, 29, {5, 16, 12}}, QualityCase{100, kXHigh, kCullLow, 29, {2, 3, 3}},
        QualityCase{100, kXHigh, kCullMedium, 29, {1, 2, 2}}, QualityCase{100, kXHigh, kCullHigh, 29, {1, 1, 2}},
        QualityCase{100, kXHigh, 9, 29, {1, 2, 2}},            // unknown culling acts as "Medium"
        QualityCase{100, kXHigh, kCullLow, 30, {5, 16, 12}},   // 30 is not below 30
        QualityCase{100, kXHigh, kCullMedium, kNaN, {1, 2, 2}},  // an unmeasured NaN counts as slow
        // "High" culling from 1500 particles on, even at 60 fps.
        QualityCase{1499, kXHigh, kCullHigh, 60, {5, 16, 12}}, QualityCase{1500, kXHigh, kCullHigh, 60, {1, 1, 2}},
        QualityCase{1500, kXLow, kCullHigh, 60, {1, 1, 2}},
        // "XLow" keeps no relax pass under the milder cullings.
        QualityCase{100, kXLow, kCullLow, 10, {1, 1, 0}}, QualityCase{100, kXLow, kCullMedium, 10, {1, 1, 0}}));

TEST(QualityAndStep, UsesSettingsAndWorld) {
    reset_process_state();
    reset_random();
    Simulation sim;
    const Rect world{10.0f, 20.0f, 300.0f, 200.0f};
    settings().solver_quality = kXLow;
    choose_quality_and_step(sim, world, 1.0f / 60.0f);
    EXPECT_EQ(sim.world, world);
}

}  // namespace
}  // namespace graincove
