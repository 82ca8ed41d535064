#include <gtest/gtest.h>

#include <algorithm>

#include "core/create.h"
#include "core/random.h"
#include "core/settings.h"
#include "elements/element.h"
#include "physics/pressure.h"

namespace graincove {
namespace {

constexpr float kDt = 1.0f / 60.0f;
constexpr std::uint32_t kXLow = 0, kMid = 2, kXHigh = 4;

class Pressure : public ::testing::Test {
protected:
    void SetUp() override {
        reset_process_state();
        reset_random();
    }
    static Particle make(Element e, float stress, float temperature = 22.0f) {
        Particle p = create_particle(e, 0.0f, 0.0f, temperature);
        p.impact_stress = stress;
        return p;
    }
};

TEST_F(Pressure, CompressionHeatsAboveTheThreshold) {
    struct Case {
        std::uint32_t setting;
        float stress;
        float want_rise;
    } cases[] = {
        {kXLow, 4.0f, 0.5f * 100.0f / 60.0f},        // ~0.833: full rate at XLow
        {kXLow, 0.5f, 0.0f},                         // exactly the threshold heats nothing
        {kMid, 2.25f, 1.5f * 100.0f * 0.5f / 60.0f},  // half way up the span
        {kXHigh, 9.0f, 3.0f * 100.0f / 60.0f},       // the rate stops at full
        {kMid, 0.3f, 0.0f},
        {9, 4.0f, 1.5f * 100.0f / 60.0f},            // unknown setting reads as "Mid"
    };
    for (const Case& c : cases) {
        std::vector<Particle> ps{make(el::Stone, c.stress)};
        pressure_effects(ps, kDt, c.setting, false);
        EXPECT_NEAR(ps[0].temperature - 22.0f, c.want_rise, 1e-4f) << c.setting << " " << c.stress;
        EXPECT_EQ(ps[0].pressure, c.stress);
        EXPECT_EQ(ps[0].impact_stress, 0.0f);
    }
}

TEST_F(Pressure, HeatingIsCappedAndMovesTheState) {
    std::vector<Particle> ps{make(el::Ice, 4.0f, -0.5f), make(el::Stardust, 4.0f, 199.9f), make(el::Iron, 4.0f, 759.5f)};
    pressure_effects(ps, kDt, kXHigh, false);
    EXPECT_EQ(ps[0].state, MatterState::Molten);  // ice past 0 melts at once
    EXPECT_FLOAT_EQ(ps[1].temperature, 200.0f);
    EXPECT_FLOAT_EQ(ps[2].temperature, 760.0f);
}

TEST_F(Pressure, PreventionRelaxesGravityScale) {
    struct Case {
        bool prevention;
        Element element;
        float stress;
        float start;
        float target;
        float rate;
    } cases[] = {
        {true, el::Sand, 3.0f, 1.0f, -0.5f, 5.0f},    // 1 - 0.75 x (3 - 1)
        {true, el::Sand, 9.0f, 1.0f, -1.0f, 5.0f},    // clamped to -1
        {true, el::Sand, 1.0f, 0.2f, 1.0f, 1.5f},     // at the threshold: unloaded
        {true, el::Photon, 3.0f, 0.2f, 1.0f, 1.5f},   // fast particles never lose gravity
        {false, el::Sand, 3.0f, 0.2f, 1.0f, 1.5f},
    };
    for (const Case& c : cases) {
        std::vector<Particle> ps{make(c.element, c.stress)};
        ps[0].gravity_scale = c.start;
        pressure_effects(ps, kDt, kMid, c.prevention);
        const float want = c.start + std::min(1.0f, c.rate * kDt) * (c.target - c.start);
        EXPECT_NEAR(ps[0].gravity_scale, want, 1e-6f) << c.prevention << " " << int{c.element} << " " << c.stress;
    }
    // Over many loaded steps the scale settles at the target; unloaded it returns to 1.
    std::vector<Particle> ps{make(el::Sand, 3.0f)};
    for (int k = 0; k < 300; ++k) {
        ps[0].impact_stress = 3.0f;
        pressure_effects(ps, kDt, kMid, true);
    }
    EXPECT_NEAR(ps[0].gravity_scale, -0.5f, 1e-4f);
    for (int k = 0; k < 600; ++k) pressure_effects(ps, kDt, kMid, true);
    EXPECT_NEAR(ps[0].gravity_scale, 1.0f, 1e-3f);
}

}  // namespace
// The step lets the pressure walk make the compaction's read of the array:
// compacting on that scan must give the array a read of its own gives, for
// expired particles, photons beyond the cap and particles outside a Void
// border.
TEST_F(Pressure, ScanOfThePressureWalkServesTheCompaction) {
    const Rect world{0.0f, 0.0f, 200.0f, 100.0f};
    for (const bool void_border : {false, true}) {
        for (const std::size_t cap : {std::size_t{2}, std::size_t{50}}) {
            std::vector<Particle> start;
            for (int i = 0; i < 60; ++i) {
                Particle p = create_particle(i % 4 == 0 ? el::Photon : el::Sand, 220.0f * random_uniform(),
                                             100.0f * random_uniform(), 22.0f);
                p.impact_stress = 3.0f * random_uniform();
                p.expired = i % 9 == 0;
                start.push_back(p);
            }
            std::vector<Particle> walked = start;
            pressure_effects(walked, 1.0f / 60.0f, 2, true);
            final_compaction(walked, nullptr, cap, void_border, world);

            std::vector<Particle> scanned = start;
            const CompactionScan scan = pressure_effects_and_scan(scanned, 1.0f / 60.0f, 2, true, void_border, world);
            final_compaction(scanned, nullptr, cap, void_border, world, &scan);

            ASSERT_EQ(walked.size(), scanned.size());
            ASSERT_LT(walked.size(), start.size());
            for (std::size_t k = 0; k < walked.size(); ++k) {
                EXPECT_EQ(walked[k].id, scanned[k].id);
                EXPECT_EQ(walked[k].temperature, scanned[k].temperature);
                EXPECT_EQ(walked[k].gravity_scale, scanned[k].gravity_scale);
            }
        }
    }
}

}  // namespace graincove
