// Display colour, radius, glow and wrap copies of a particle.
#include <gtest/gtest.h>

#include "core/create.h"
#include "core/random.h"
#include "core/settings.h"
#include "elements/element.h"
#include "rendering/display.h"

namespace graincove {
namespace {

// Each test starts from reset process state and a reset random stream, so created particles do not
// depend on earlier tests.
class Display : public ::testing::Test {
protected:
    void SetUp() override {
        reset_process_state();
        reset_random();
    }
};

// Creates the particle at (100, 100) and 22 degrees, then overrides the state, temperature and
// level_a the test needs.
Particle make(Element e, MatterState state, float temperature = 22.0f, float level_a = 0.0f) {
    Particle p = create_particle(e, 100.0f, 100.0f, 22.0f);
    p.state = state;
    p.temperature = temperature;
    p.level_a = level_a;
    return p;
}

// Linear blend from c toward (r, g, b) by t, with alpha kept. A t of 0 returns c and a t of 1
// returns the target colour.
Colour mix_rgb(Colour c, float r, float g, float b, float t) {
    return {c.r + (r - c.r) * t, c.g + (g - c.g) * t, c.b + (b - c.b) * t, c.a};
}

void expect_colour(const Colour& actual, const Colour& expected) {
    EXPECT_NEAR(actual.r, expected.r, 1e-5f);
    EXPECT_NEAR(actual.g, expected.g, 1e-5f);
    EXPECT_NEAR(actual.b, expected.b, 1e-5f);
    EXPECT_NEAR(actual.a, expected.a, 1e-5f);
}

// Wet powder blends toward this mud colour. The hot tint below is the target for heat.
constexpr float kMudR = 122.0f / 255.0f, kMudG = 101.0f / 255.0f, kMudB = 67.0f / 255.0f;
constexpr float kHotR = 1.0f, kHotG = 198.0f / 255.0f, kHotB = 76.0f / 255.0f;

TEST_F(Display, ColourFollowsStateWetnessHeatAndFaintVapour) {
    struct Case {
        const char* what;
        Particle particle;
        bool faint;
        Colour expected;
    };
    const Colour copper_solid = element_colour(el::Copper, MatterState::Solid);
    const Colour copper_molten = element_colour(el::Copper, MatterState::Molten);
    const Colour sand = element_colour(el::Sand, MatterState::Solid);
    const Colour fire = element_colour(el::Fire, MatterState::Molten);
    const Colour steam = element_colour(el::Water, MatterState::Vapour);
    const Colour water = element_colour(el::Water, MatterState::Molten);
    // The expected values set the rules. Tint is 0 at 72 degrees, 0.24 at 167 and capped at 0.48
    // by 700. Wetness is proportional, 0.42 when level_a is 1 and 0.21 when it is 0.5. Fire always
    // blends 0.72 toward hot whatever its level_a. A faint vapour keeps its RGB and has its alpha
    // multiplied by 0.1.
    const Case cases[] = {
        {"cold solid: catalogue colour", make(el::Copper, MatterState::Solid), false, copper_solid},
        {"state picks the colour", make(el::Copper, MatterState::Molten), false, copper_molten},
        {"72 degrees: no tint yet", make(el::Copper, MatterState::Solid, 72.0f), false, copper_solid},
        {"167 degrees: half tint", make(el::Copper, MatterState::Solid, 167.0f), false,
         mix_rgb(copper_solid, kHotR, kHotG, kHotB, 0.24f)},
        {"hot tint saturates", make(el::Copper, MatterState::Solid, 700.0f), false,
         mix_rgb(copper_solid, kHotR, kHotG, kHotB, 0.48f)},
        {"wet powder darkens", make(el::Sand, MatterState::Solid, 22.0f, 1.0f), false,
         mix_rgb(sand, kMudR, kMudG, kMudB, 0.42f)},
        {"half wet powder", make(el::Sand, MatterState::Solid, 22.0f, 0.5f), false,
         mix_rgb(sand, kMudR, kMudG, kMudB, 0.21f)},
        {"level_a of fire is no wetness; fire is always tinted", make(el::Fire, MatterState::Molten, 22.0f, 1.0f),
         false, mix_rgb(fire, kHotR, kHotG, kHotB, 0.72f)},
        {"faint vapour", make(el::Water, MatterState::Vapour), true, {steam.r, steam.g, steam.b, steam.a * 0.1f}},
        {"faint flag leaves liquids alone", make(el::Water, MatterState::Molten), true, water},
        {"vapour without the flag", make(el::Water, MatterState::Vapour), false, steam},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        expect_colour(display_colour(c.particle, c.faint), c.expected);
    }
}

// Vapour is drawn 1.45 times its radius. Water-like liquids, molten Snow among them, use 1.32.
// Other molten elements use 1.08 and solids keep their radius.
TEST_F(Display, RadiusByStateAndWaterLikeness) {
    struct Case {
        Element element;
        MatterState state;
        float factor;
    };
    const Case cases[] = {
        {el::Water, MatterState::Vapour, 1.45f},      {el::SulfurVapor, MatterState::Vapour, 1.45f},
        {el::Water, MatterState::Molten, 1.32f},      {el::Deuterium, MatterState::Molten, 1.32f},
        {el::SaltWater, MatterState::Molten, 1.32f},  {el::Snow, MatterState::Molten, 1.32f},
        {el::Oil, MatterState::Molten, 1.08f},        {el::Lava, MatterState::Molten, 1.08f},
        {el::Ice, MatterState::Solid, 1.0f},          {el::Copper, MatterState::Solid, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(element_name(c.element));
        Particle p = make(c.element, c.state);
        // Fixing the radius at 5 means only the factor is compared. For example, vapour gives 5 ×
        // 1.45 = 7.25.
        p.radius = 5.0f;
        EXPECT_FLOAT_EQ(display_radius(p), 5.0f * c.factor);
    }
}

// Stone has no glow at 22 degrees or below, 0.25 at 162, and 1 at 302 and above. Fire, Plasma and
// Stardust carry a base glow. Stardust's 0.33 at 162 is its base of 0.08 plus the 0.25 from heat,
// and Fire is clamped to 1 at 302.
TEST_F(Display, GlowOfHotAndSpecialElements) {
    struct Case {
        Element element;
        float temperature;
        float glow;
    };
    const Case cases[] = {
        {el::Stone, 22.0f, 0.0f},     {el::Stone, -100.0f, 0.0f}, {el::Stone, 162.0f, 0.25f},
        {el::Stone, 302.0f, 1.0f},    {el::Stone, 700.0f, 1.0f},  {el::Fire, 22.0f, 0.34f},
        {el::Plasma, 22.0f, 0.42f},   {el::Stardust, 22.0f, 0.08f}, {el::Stardust, 162.0f, 0.33f},
        {el::Fire, 302.0f, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << element_name(c.element) << " at " << c.temperature);
        // Every particle is made Solid, so only the element and the temperature vary between
        // cases.
        EXPECT_NEAR(glow(make(c.element, MatterState::Solid, c.temperature)), c.glow, 1e-6f);
    }
}

// The world spans x 10 to 110 and y 20 to 70, and the radius is 4. At x = 12 the disc reaches 8,
// past the left edge, so a copy is placed at 12 + 100 = 112. At x = 14 it reaches exactly 10 and
// gets no copy. A corner disc crossing two edges gets copies shifted along x, along y and along
// both.
TEST(WrapCopies, DiscsCrossingEdgesAreRepeatedOnTheFarSide) {
    const Rect world{10.0f, 20.0f, 100.0f, 50.0f};
    struct Case {
        const char* what;
        Vec2 position;
        bool wrap;
        std::vector<Vec2> centres;
    };
    const Case cases[] = {
        {"inside", {60, 40}, true, {{60, 40}}},
        {"touching the edge is not crossing it", {14, 24}, true, {{14, 24}}},
        {"left edge", {12, 40}, true, {{12, 40}, {112, 40}}},
        {"right edge", {108, 40}, true, {{108, 40}, {8, 40}}},
        {"bottom edge", {60, 68}, true, {{60, 68}, {60, 18}}},
        {"top-left corner", {11, 21}, true, {{11, 21}, {111, 21}, {11, 71}, {111, 71}}},
        {"bottom-right corner", {109, 69}, true, {{109, 69}, {9, 69}, {109, 19}, {9, 19}}},
        {"no wrap: drawn once", {11, 21}, false, {{11, 21}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const WrapCopies copies = wrap_copies(c.position, 4.0f, world, c.wrap);
        // The count is asserted first so the loop never indexes past the expected centres.
        ASSERT_EQ(copies.count, static_cast<int>(c.centres.size()));
        // Copies are ordered with the original first, then the x shift, the y shift and finally
        // both shifts.
        for (int i = 0; i < copies.count; ++i) EXPECT_EQ(copies.centres[i], c.centres[i]) << "copy " << i;
    }
}

}  // namespace
}  // namespace graincove
