/*
 * Checks how a particle that reaches or crosses the edge of a 1280 by 624 world is handled under
 * the wall, wrap and void border modes. Wall rows go through one table that applies the rule to a
 * Particle and to a Body loaded from it, and the two must agree exactly. Wrap cases check shifts
 * by whole periods and that extreme or NaN coordinates neither hang nor leave the wrap band. The
 * last test drives the border through the global settings, and each test resets process state and
 * the random sequence first.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/create.h"
#include "core/random.h"
#include "core/settings.h"
#include "elements/element.h"
#include "physics/border.h"
#include "physics/gravity.h"
#include "simulation/simulation.h"
#include "solver/body.h"

namespace graincove {
namespace {

// Radius-4 particles such as Water and Sand rest one radius inside these edges: at 620 after
// crossing the 624 floor and at 1276 against the 1280 wall.
constexpr Rect kWorld{0.0f, 0.0f, 1280.0f, 624.0f};

class Border : public ::testing::Test {
protected:
    void SetUp() override {
        reset_process_state();
        reset_random();
    }
    // Velocity is overwritten after creation because every table row fixes the incoming velocity
    // exactly.
    static Particle make(Element e, Vec2 pos, Vec2 vel, float temperature = 22.0f) {
        Particle p = create_particle(e, pos.x, pos.y, temperature);
        p.velocity = vel;
        return p;
    }
};

struct WallCase {
    const char* name;
    Element element;
    float temperature;
    Vec2 position;
    Vec2 velocity;
    // Passed to apply_border as the elasticity flag; the rows record which elements and
    // temperatures reverse the normal speed with it and which only zero it.
    bool bounce;
    Vec2 want_position;
    Vec2 want_velocity;
};

TEST_F(Border, WallTable) {
    const WallCase cases[] = {
        // Liquid on the floor without elasticity: keeps horizontal speed, loses vertical.
        {"water floor", el::Water, 22, {100, 700}, {30, 50}, false, {100, 620}, {30, 0}},
        // Granular Solid grains also lose 24 % of the tangential speed.
        {"sand floor", el::Sand, 22, {100, 700}, {30, 50}, false, {100, 620}, {30 * 0.76f, 0}},
        {"sand left wall", el::Sand, 22, {1, 300}, {-20, 40}, false, {4, 300}, {0, 40 * 0.76f}},
        // Molten sand is not granular-solid: no friction.
        {"hot sand floor", el::Sand, 300, {100, 700}, {30, 50}, false, {100, 620}, {30, 0}},
        // With perfect elasticity cold solids bounce; liquids, gases and
        // solids above 50 degrees do not.
        {"sand floor bounce", el::Sand, 22, {100, 700}, {30, 50}, true, {100, 620}, {30 * 0.76f, -50}},
        {"corner", el::Sand, 22, {-10, -10}, {-5, -6}, true, {4, 4}, {5 * 0.76f, 6 * 0.76f}},
        {"iron at 50 bounces", el::Iron, 50, {1290, 300}, {20, 7}, true, {1280 - 4, 300}, {-20, 7}},
        {"iron at 51 stops", el::Iron, 51, {1290, 300}, {20, 7}, true, {1280 - 4, 300}, {0, 7}},
        {"water floor bounce", el::Water, 22, {100, 700}, {30, 50}, true, {100, 620}, {30, 0}},
        {"water corner", el::Water, 22, {-10, -10}, {-5, -6}, true, {4, 4}, {0, 0}},
        {"oxygen ceiling", el::Oxygen, 22, {300, -10}, {3, -40}, true, {300, 4}, {3, 0}},
        {"vapour wall", el::Water, 120, {-10, 300}, {-40, 3}, true, {4, 300}, {0, 3}},
        {"inside untouched", el::Sand, 22, {640, 300}, {30, 50}, false, {640, 300}, {30, 50}},
        // Fast particles: the normal speed points back inside, or stops.
        {"photon right bounce", el::Photon, 22, {1290, 300}, {-10, 5}, true, {1280 - 2.2f, 300}, {-10, 5}},
        {"photon right wall", el::Photon, 22, {1290, 300}, {900, 5}, true, {1280 - 2.2f, 300}, {-900, 5}},
        {"neutron top wall", el::Neutron, 90, {50, -3}, {1, -420}, true, {50, 4}, {1, 420}},
        {"neutron no bounce", el::Neutron, 90, {50, -3}, {1, -420}, false, {50, 4}, {1, 0}},
    };
    // In the corner row both walls act at once: (-10, -10) moves to (4, 4) and (-5, -6) becomes (5
    // × 0.76, 6 × 0.76) = (3.8, 4.56), each component reversed and keeping 0.76 of its size.
    for (const WallCase& c : cases) {
        SCOPED_TRACE(c.name);
        Particle p = make(c.element, c.position, c.velocity, c.temperature);
        // The substep's passes apply the same rule to the particle's body.
        Body b = load_body(p);
        apply_border(p, kWorld, kBorderWall, c.bounce);
        apply_border(b, kWorld, kBorderWall, c.bounce);
        EXPECT_FLOAT_EQ(p.position.x, c.want_position.x);
        EXPECT_FLOAT_EQ(p.position.y, c.want_position.y);
        EXPECT_FLOAT_EQ(p.velocity.x, c.want_velocity.x);
        EXPECT_FLOAT_EQ(p.velocity.y, c.want_velocity.y);
        // Exact equality rather than a tolerance: the Body path must reproduce the Particle path's
        // values bit for bit.
        EXPECT_EQ(b.position, p.position);
        EXPECT_EQ(b.velocity, p.velocity);
    }
}

// For radius-4 water the seam sits at -4: -5 gains 1280 to become 1275, 629 loses 624 to become 5,
// and -5 - 3 × 1280 also lands on 1275, so several periods go in one call.
TEST_F(Border, WrapMovesByWholePeriodsAndKeepsVelocity) {
    struct Case {
        Vec2 position;
        Vec2 want;
    } cases[] = {
        {{-5, 300}, {1275, 300}},        // x0 - r - 1 -> x0 + w - r - 1
        {{-4, 300}, {-4, 300}},          // exactly on the seam: stays
        {{1285, 300}, {5, 300}},
        {{100, -5}, {100, 619}},
        {{100, 629}, {100, 5}},
        {{-5 - 3 * 1280, 300}, {1275, 300}},
    };
    for (const Case& c : cases) {
        Particle p = make(el::Water, c.position, {7, -3});
        apply_border(p, kWorld, kBorderWrap, false);
        EXPECT_FLOAT_EQ(p.position.x, c.want.x) << c.position.x << "," << c.position.y;
        EXPECT_FLOAT_EQ(p.position.y, c.want.y) << c.position.x << "," << c.position.y;
        EXPECT_EQ(p.velocity, (Vec2{7, -3}));
    }
}

TEST_F(Border, WrapSurvivesDegenerateInput) {
    // Huge coordinates land inside the wrap band at once; a zero-width world
    // wraps by 1; NaN is left alone. None of them may hang.
    Particle far = make(el::Water, {3.0e9f, -7.5e8f}, {});
    apply_border(far, kWorld, kBorderWrap, false);
    EXPECT_GE(far.position.x, -4.0f);
    EXPECT_LE(far.position.x, 1284.0f);
    EXPECT_GE(far.position.y, -4.0f);
    EXPECT_LE(far.position.y, 628.0f);

    Particle flat = make(el::Water, {-20, 10}, {});
    // A zero-size world: the result only has to lie within one radius of 0.
    apply_border(flat, Rect{0, 0, 0, 0}, kBorderWrap, false);
    EXPECT_GE(flat.position.x, -4.0f);
    EXPECT_LE(flat.position.x, 4.0f);

    // NaN fails every comparison, so all the test asks is that the call returns and x is still
    // NaN.
    Particle nan = make(el::Water, {std::nanf(""), 10}, {});
    apply_border(nan, kWorld, kBorderWrap, false);
    EXPECT_TRUE(std::isnan(nan.position.x));
}

TEST_F(Border, VoidAndSettingsMapping) {
    Particle p = make(el::Sand, {-50, 900}, {3, 4});
    // Void mode leaves even a far-out particle untouched, whatever the elasticity flag.
    apply_border(p, kWorld, kBorderVoid, true);
    EXPECT_EQ(p.position, (Vec2{-50, 900}));

    settings().border_mode = kBorderWall;
    settings().perfect_elasticity = false;
    Particle q = make(el::Water, {100, 700}, {0, 50});
    // apply_border_from_settings takes border_mode and perfect_elasticity from settings(); water
    // crossing the floor lands at 624 - 4 = 620 with its vertical speed zeroed.
    apply_border_from_settings(q, kWorld);
    EXPECT_FLOAT_EQ(q.position.y, 620.0f);
    EXPECT_FLOAT_EQ(q.velocity.y, 0.0f);

    settings().border_mode = kBorderWrap;
    Particle r = make(el::Water, {-5, 300}, {});
    apply_border_from_settings(r, kWorld);
    EXPECT_FLOAT_EQ(r.position.x, 1275.0f);
}

}  // namespace
}  // namespace graincove
