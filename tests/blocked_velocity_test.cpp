// The velocity a substep's contacts had to undo is dropped afterwards.

#include <gtest/gtest.h>

#include <vector>

#include "core/settings.h"
#include "physics/elements.h"
#include "simulation_loop/stages.h"

namespace graincove {
namespace {

TEST(BlockedVelocity, DropsOnlyWhatTheCorrectionsUndid) {
    reset_process_state();
    StepParams params;
    params.substep_dt = 0.01f;
    params.pair.world = {0, 0, 100, 100};
    struct Case {
        const char* what;
        Vec2 correction;
        Vec2 velocity;
        Vec2 expected;
        bool wrap = false;
    };
    const Case cases[] = {
        {"pushed up while falling: loses correction / dt of its fall", {0, -0.05f}, {3, 10}, {3, 5}},
        {"a small fall is cancelled, not reversed", {0, -0.5f}, {0, 10}, {0, 0}},
        {"moving along the correction is left alone (a bounce)", {0, -0.05f}, {0, -10}, {0, -10}},
        {"no correction, no change", {0, 0}, {7, 7}, {7, 7}},
        {"a jump across the wrap seam is no correction", {-99.0f, 0}, {20, 0}, {20, 0}, true},
        {"a real correction under wrap still counts", {-0.1f, 0}, {20, 0}, {10, 0}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        params.pair.wrap = c.wrap;
        std::vector<Particle> ps{create_particle(el::Sand, 50, 50, 22)};
        ps[0].velocity = c.velocity;
        std::vector<Vec2> start;
        record_positions(ps, start);
        ps[0].position += c.correction;
        drop_blocked_velocity(ps, start, params);
        EXPECT_NEAR(ps[0].velocity.x, c.expected.x, 1e-3f);
        EXPECT_NEAR(ps[0].velocity.y, c.expected.y, 1e-3f);
    }
}

}  // namespace
}  // namespace graincove
