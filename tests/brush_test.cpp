/*
 * Exercises apply_brush, which edits a particle vector and a bond table from one frame of pointer
 * input. The right button erases within reach; the left button either runs the selected tool
 * (drag, heat, cool, mix) or places particles of the chosen palette entry. Placement is checked
 * for hexagonal packing, for continuing a nearby same-element lattice, for refusing occupied or
 * too-narrow sites unless free placement is set, for spawn temperature, and for the photon and
 * store caps. Further tests cover scaling the radius with the wheel and the HUD text that names
 * the brush.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "controls/brush.h"
#include "core/create.h"
#include "core/random.h"
#include "core/settings.h"
#include "elements/element.h"
#include "solver/contact.h"

namespace graincove {
namespace {

// The edge counts as inside: a pointer at y = 624 acts, while x = -1 is already outside.
constexpr Rect kArea{0, 0, 1280, 624};

// Velocity is cleared so that tool and placement checks can compare velocities exactly.
Particle resting(Element e, Vec2 p, float temperature = 22.0f) {
    Particle q = create_particle(e, p.x, p.y, temperature);
    q.velocity = {};
    return q;
}

PaletteEntry entry_of(Element e, float temperature = 22.0f) { return {element_name(e), temperature, e, kNoTool}; }

class Brush : public ::testing::Test {
protected:
    void SetUp() override {
        reset_process_state();
        reset_random();
    }

    // Places `entry` with the left button; returns how many particles were added.
    std::size_t paint(const PaletteEntry& entry, Vec2 pointer, float radius, bool free_placement = false) {
        // The result is a net change in size: if the brush also removes particles, as the photon
        // cap does, the count is lower than the number placed.
        const std::size_t before = particles.size();
        BrushInput in;
        in.pointer = pointer;
        in.area = kArea;
        in.entry = entry;
        in.radius = radius;
        in.free_placement = free_placement;
        in.left_down = true;
        apply_brush(particles, bonds, in);
        return particles.size() - before;
    }

    std::vector<Particle> particles;
    BondTable bonds;
};

// --- Dispatch and erase ------------------------------------------------------------

TEST_F(Brush, EraseRemovesWithinReachAndKeepsOrder) {
    const Vec2 c{100, 100};
    // Worked out with that reach: offsets 20, 11.6 and 30 lie outside and survive, while 0, 11.4,
    // 11.49 and |(-8, -8.2)| ≈ 11.46 lie inside and are erased, which leaves indices 0, 2 and 6 in
    // their original order.
    const float R = 10;  // reach 11.5
    const Vec2 offsets[] = {{20, 0}, {0, 0}, {11.6f, 0}, {11.4f, 0}, {0, -11.49f}, {-8, -8.2f}, {0, 30}};
    for (Vec2 o : offsets) particles.push_back(resting(el::Sand, c + o));
    const std::uint64_t kept[] = {particles[0].id, particles[2].id, particles[6].id};

    // Both buttons are held, and the expected outcome is an erase.
    BrushInput in{.pointer = c, .drag = {}, .area = kArea, .radius = R, .left_down = true, .right_down = true};
    apply_brush(particles, bonds, in);
    ASSERT_EQ(particles.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(particles[i].id, kept[i]);
}

TEST_F(Brush, ActsOnTheAreaBorderButNotBeyond) {
    particles.push_back(resting(el::Sand, {100, 624}));
    // The sand lies exactly on the bottom edge: a pointer one unit below the area does nothing,
    // while a pointer on the edge erases it.
    BrushInput in{.pointer = {100, 625}, .drag = {}, .area = kArea, .radius = 10, .right_down = true};
    apply_brush(particles, bonds, in);
    EXPECT_EQ(particles.size(), 1u);
    in.pointer = {100, 624};
    apply_brush(particles, bonds, in);
    EXPECT_EQ(particles.size(), 0u);
    // A pointer just left of the area places nothing, even though most of a radius-26 disc would
    // fall inside.
    EXPECT_EQ(paint(entry_of(el::Sand), {-1, 300}, 26), 0u);
}

TEST_F(Brush, NothingHappensWithoutAButtonOrWithABadRadius) {
    particles.push_back(resting(el::Sand, {100, 100}));
    // First no button is held, then the right button is held with a NaN radius; neither call may
    // remove the particle.
    apply_brush(particles, bonds, {.pointer = {100, 100}, .drag = {}, .area = kArea, .radius = 10});
    apply_brush(particles, bonds, {.pointer = {100, 100}, .drag = {}, .area = kArea, .radius = NAN, .right_down = true});
    EXPECT_EQ(particles.size(), 1u);
}

// --- Tools --------------------------------------------------------------------

struct ToolCase {
    const char* name;
    std::uint8_t tool;
    Element element;
    Vec2 offset;       ///< particle position relative to the pointer
    Vec2 velocity;
    float temperature;
    Vec2 drag;
    Vec2 expected_velocity;
    float expected_temperature;
};

class BrushTool : public Brush, public ::testing::WithParamInterface<ToolCase> {};

// Pointer at (100, 100), radius 20: a particle 10 units away has o = 0.5.
TEST_P(BrushTool, ChangesOneParticle) {
    const ToolCase& c = GetParam();
    Particle p = resting(c.element, Vec2{100, 100} + c.offset);
    p.velocity = c.velocity;
    p.temperature = c.temperature;
    particles.push_back(p);
    apply_brush(particles, bonds, {.pointer = {100, 100}, .drag = c.drag, .area = kArea, .tool = c.tool, .radius = 20,
                            .left_down = true});
    EXPECT_NEAR(particles[0].velocity.x, c.expected_velocity.x, 1e-3f);
    EXPECT_NEAR(particles[0].velocity.y, c.expected_velocity.y, 1e-3f);
    EXPECT_NEAR(particles[0].temperature, c.expected_temperature, 1e-3f);
}

// What the rows show: drag has no effect 0.05 units from the centre or on the rim at 20. Heat
// raises 20 by 0.583333 at o = 0.5, by 5.166667 at the centre, and not at all on the rim. The cap
// is 760 for Sand and 200 for Stardust, and Sand already at 800 is brought down to 760. Cool
// lowers by 2.666667 at o = 0.5 with no lower bound, so -273 goes to -275.666667.
INSTANTIATE_TEST_SUITE_P(
    Table, BrushTool,
    ::testing::Values(
        // 0.91 x (-1450 x 0.5 / 60 + 52 x 0.5 x 1)
        ToolCase{"drag", kToolDrag, el::Sand, {10, 0}, {0, 0}, 22, {1, 0}, {12.664167f, 0}, 22},
        // 0.91 x (2 + 1450 x 0.5 / 60) downwards from above
        ToolCase{"drag_down", kToolDrag, el::Sand, {0, -10}, {0, 2}, 22, {0, 0}, {0, 12.815833f}, 22},
        ToolCase{"drag_at_centre", kToolDrag, el::Sand, {0.05f, 0}, {3, 4}, 22, {5, 5}, {3, 4}, 22},
        ToolCase{"drag_at_rim", kToolDrag, el::Sand, {20, 0}, {3, 4}, 22, {5, 5}, {3, 4}, 22},
        ToolCase{"heat", kToolHeat, el::Sand, {10, 0}, {0, 0}, 20, {0, 0}, {0, 0}, 22.583333f},
        ToolCase{"heat_centre", kToolHeat, el::Sand, {0, 0}, {0, 0}, 20, {0, 0}, {0, 0}, 25.166667f},
        ToolCase{"heat_cap", kToolHeat, el::Sand, {10, 0}, {0, 0}, 759.9f, {0, 0}, {0, 0}, 760},
        ToolCase{"heat_lowers_to_cap", kToolHeat, el::Sand, {10, 0}, {0, 0}, 800, {0, 0}, {0, 0}, 760},
        ToolCase{"heat_stardust_cap", kToolHeat, el::Stardust, {10, 0}, {0, 0}, 199.5f, {0, 0}, {0, 0}, 200},
        ToolCase{"heat_at_rim", kToolHeat, el::Sand, {0, 20}, {0, 0}, 20, {0, 0}, {0, 0}, 20},
        ToolCase{"cool", kToolCool, el::Sand, {10, 0}, {0, 0}, 20, {0, 0}, {0, 0}, 17.333333f},
        ToolCase{"cool_has_no_floor", kToolCool, el::Sand, {-10, 0}, {0, 0}, -273, {0, 0}, {0, 0}, -275.666667f}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Brush, MixPullsTowardsTheMeansAndSpins) {
    particles.push_back(resting(el::Water, {100, 100}, 100));  // at the pointer: counted, unchanged
    particles[0].velocity = {10, 0};
    particles.push_back(resting(el::Water, {110, 100}, 0));    // o = 0.5
    particles.push_back(resting(el::Water, {130, 100}, 700));  // outside: neither counted nor changed
    particles[2].velocity = {100, 100};
    particles[1].temperature = 0;
    particles[0].temperature = 100;
    apply_brush(particles, bonds, {.pointer = {100, 100}, .drag = {}, .area = kArea, .tool = kToolMix, .radius = 20, .left_down = true});

    // Means over the two inside: velocity (5, 0), temperature 50.
    // w = t x 1180 x 0.5 / 60 + r x (-280 x 0.5 / 60) = (-2.333333, 9.833333); v = w + (mean - w) x 0.05.
    EXPECT_NEAR(particles[1].velocity.x, -1.966667f, 1e-4f);
    EXPECT_NEAR(particles[1].velocity.y, 9.341667f, 1e-4f);
    // The temperature of the inside particle rises from 0 by 50 × 5.5 × 0.5 / 60 ≈ 2.29, its mean
    // temperature times 5.5 times o over 60.
    EXPECT_NEAR(particles[1].temperature, 50 * 5.5f * 0.5f / 60, 1e-4f);
    EXPECT_EQ(particles[0].velocity, (Vec2{10, 0}));
    EXPECT_FLOAT_EQ(particles[0].temperature, 100);
    EXPECT_EQ(particles[2].velocity, (Vec2{100, 100}));
}

// A wheel of 1 and a wheel of 0.2 both give 26 × 1.08 = 28.08, and -1 gives 26 / 1.08. A wheel of
// 10 gives 37.7, well short of 26 × 1.08^10. A wheel of 0 leaves 26, and results stop at 640 above
// and 6 below.
TEST(BrushRadius, WheelScalesWithinLimits) {
    struct Case { float radius, wheel, expected; };
    for (const Case c : {Case{26, 1, 28.08f}, Case{26, -1, 26 / 1.08f}, Case{26, 0.2f, 28.08f}, Case{26, 10, 37.7f},
                         Case{26, 0, 26}, Case{630, 3, 640}, Case{6.5f, -5, 6}}) {
        EXPECT_NEAR(scaled_brush_radius(c.radius, c.wheel), c.expected, 1e-3f) << c.radius << " " << c.wheel;
    }
}

// --- Placement ----------------------------------------------------------------------

// Whether `p` lies on the hexagonal lattice of spacing u through `origin`.
bool on_lattice(Vec2 p, Vec2 origin, float u) {
    // Lattice rows lie u × √3 / 2 apart and each odd row is shifted by u / 2; p must sit on a
    // whole row, then on a whole column, both within 1e-3. With u = 4, a point 2 right of and
    // 3.464 below the origin is row 1, shift 2, column 0.
    const double h = u * std::sqrt(3.0) / 2.0;
    const double k = (p.y - origin.y) / h;
    const long kr = std::lround(k);
    if (std::fabs(k - static_cast<double>(kr)) > 1e-3) return false;
    // Odd rows above the origin give kr % 2 == -1, which the != 0 test still catches.
    const double f = (kr % 2 != 0) ? u / 2.0 : 0.0;
    const double j = (p.x - origin.x - f) / u;
    return std::fabs(j - std::round(j)) < 1e-3;
}

// Brute-force minimum over all pairs; it returns infinity when there are fewer than two particles.
float nearest_pair_distance(const std::vector<Particle>& ps) {
    float best = INFINITY;
    for (std::size_t i = 0; i < ps.size(); ++i) {
        for (std::size_t j = i + 1; j < ps.size(); ++j) best = std::min(best, (ps[i].position - ps[j].position).length());
    }
    return best;
}

// For a radius-26 disc on empty ground, every particle must lie inside the disc, on the lattice
// through the pointer at the element's spacing, at rest and of the painted element, and the
// closest pair must be exactly one spacing apart.
TEST_F(Brush, PlacesAPackedLatticeInsideTheDisc) {
    const Vec2 c{400, 300};
    const std::size_t added = paint(entry_of(el::Sand), c, 26);
    ASSERT_GT(added, 20u);
    const float u = lattice_spacing(resting(el::Sand, c));
    for (const Particle& p : particles) {
        EXPECT_LE((p.position - c).length(), 26.0f + 1e-3f);
        EXPECT_TRUE(on_lattice(p.position, c, u)) << p.position.x << ", " << p.position.y;
        EXPECT_EQ(p.velocity, Vec2{});
        EXPECT_EQ(p.element, el::Sand);
    }
    EXPECT_NEAR(nearest_pair_distance(particles), u, 1e-3f);
    // The area clips the disc.
    particles.clear();
    // Centred on the bottom edge, half the disc falls outside, so fewer particles are placed and
    // none of them below y = 624.
    const std::size_t clipped = paint(entry_of(el::Sand), {400, 624}, 26);
    EXPECT_GT(clipped, 0u);
    EXPECT_LT(clipped, added);
    for (const Particle& p : particles) EXPECT_LE(p.position.y, 624.0f);
}

TEST_F(Brush, PaintingTheSameSpotTwiceAddsNothing) {
    ASSERT_GT(paint(entry_of(el::Sand), {400, 300}, 26), 0u);
    // Every site of an identical second disc is already taken, so nothing is added.
    EXPECT_EQ(paint(entry_of(el::Sand), {400, 300}, 26), 0u);
}

TEST_F(Brush, PaintingNextToAnIronBlockContinuesItsLattice) {
    const Vec2 first{300, 300};
    const std::size_t block = paint(entry_of(el::Iron), first, 26);
    ASSERT_GT(block, 0u);
    const float u = lattice_spacing(resting(el::Iron, first));
    // Not a lattice vector away: a lattice started at the pointer would not line up.
    const std::size_t more = paint(entry_of(el::Iron), first + Vec2{31.3f, 7.1f}, 26);
    EXPECT_GT(more, 0u);
    for (const Particle& p : particles) {
        // Checked against the lattice through the first pointer, not the second, so the new
        // particles must continue the existing block.
        EXPECT_TRUE(on_lattice(p.position, first, u)) << p.position.x << ", " << p.position.y;
    }
    // The 0.99 factor leaves room for rounding while still ruling out doubled sites where the two
    // discs meet.
    EXPECT_GT(nearest_pair_distance(particles), 0.99f * u);
}

// The existing patch is painted with radius 30 and the new one with radius 20 at the same point,
// so the second disc lies wholly over the first; adds says whether anything may go in.
struct OverlapCase {
    const char* name;
    Element existing;
    float existing_temperature;
    Element placed;
    bool free_placement;
    bool adds;
};

class BrushOverlap : public Brush, public ::testing::WithParamInterface<OverlapCase> {};

TEST_P(BrushOverlap, PaintingOverAnotherPatch) {
    const OverlapCase& c = GetParam();
    ASSERT_GT(paint(entry_of(c.existing, c.existing_temperature), {500, 300}, 30), 0u);
    const std::size_t added = paint(entry_of(c.placed), {500, 300}, 20, c.free_placement);
    EXPECT_EQ(added > 0, c.adds) << added;
}

INSTANTIATE_TEST_SUITE_P(
    Table, BrushOverlap,
    ::testing::Values(OverlapCase{"sand_on_sand_free", el::Sand, 22, el::Sand, true, false},
                      // Every site needs room, whatever the two elements and states;
                      // free placement forces particles in.
                      OverlapCase{"water_on_sand", el::Sand, 22, el::Water, false, false},
                      OverlapCase{"water_on_sand_free", el::Sand, 22, el::Water, true, true},
                      OverlapCase{"sand_on_water", el::Water, 22, el::Sand, false, false},
                      OverlapCase{"oxygen_on_sand", el::Sand, 22, el::Oxygen, false, false},
                      OverlapCase{"water_on_oil", el::Oil, 22, el::Water, false, false},
                      OverlapCase{"water_on_iron", el::Iron, 22, el::Water, false, false},
                      OverlapCase{"water_on_molten_iron", el::Iron, 300, el::Water, false, false},
                      OverlapCase{"water_on_molten_iron_free", el::Iron, 300, el::Water, true, true},
                      OverlapCase{"iron_on_oxygen", el::Oxygen, 22, el::Iron, false, false},
                      OverlapCase{"iron_on_oxygen_free", el::Oxygen, 22, el::Iron, true, true}),
    [](const auto& info) { return std::string(info.param.name); });

// A liquid patch whose particles were pushed apart (as a held brush sees the
// disc it poured one step earlier): the gaps between them are wider than the
// same-element gap but narrower than a particle. Painting again must fill
// none of them, for a liquid, a gas and a powder alike.
TEST_F(Brush, PaintingAgainPutsNothingIntoGapsTooSmallForAParticle) {
    for (const Element e : {el::Water, el::Oxygen, el::Sand}) {
        SCOPED_TRACE(element_name(e));
        particles.clear();
        const Vec2 c{640, 300};
        ASSERT_GT(paint(entry_of(e), c, 26), 10u);
        // Scaling offsets from the centre by 1.3 widens every gap by 30 % and leaves the centre
        // itself in place.
        for (Particle& p : particles) p.position = c + (p.position - c) * 1.3f;  // spread by 30 %
        // The copy marks where the old particles end: new particles are appended, so indices from
        // spread.size() on are the new ones.
        const std::vector<Particle> spread = particles;
        paint(entry_of(e), c, 26);
        // Closest approach of a new particle to an old one, in contact distances.
        float tightest = INFINITY;
        for (std::size_t i = spread.size(); i < particles.size(); ++i) {
            for (const Particle& q : spread) {
                const float d = (particles[i].position - q.position).length();
                // Dividing by contact_distance makes the bound independent of each pair's radii;
                // 0.96 is the smallest ratio allowed.
                tightest = std::min(tightest, d / contact_distance(particles[i], q));
            }
        }
        EXPECT_GE(tightest, 0.96f - 1e-4f) << particles.size() - spread.size() << " added";
    }
}

TEST_F(Brush, FreePlacementKeepsTheSameElementGap) {
    // Molten sand does not anchor solid sand, so the new lattice starts at the
    // pointer, one site 0.1 u from the molten particle.
    const Vec2 c{600, 300};
    const float u = lattice_spacing(resting(el::Sand, c));
    particles.push_back(resting(el::Sand, c + Vec2{0.1f * u, 0}, 300));
    ASSERT_EQ(particles[0].state, MatterState::Molten);
    ASSERT_GT(paint(entry_of(el::Sand), c, 20, true), 0u);
    for (std::size_t i = 1; i < particles.size(); ++i) {
        // Even free placement keeps at least 0.2 u from the molten particle, which rules out the
        // lattice site only 0.1 u away.
        EXPECT_GE((particles[i].position - particles[0].position).length(), 0.2f * u);
        EXPECT_TRUE(on_lattice(particles[i].position, c, u));
    }
}

TEST_F(Brush, SpawnTemperatureFollowsAmbientForTheDefaultEntries) {
    settings().ambient_temperature = -50;
    // entry_of gives Water at 22, yet it spawns at the ambient -50 and so as a solid; the named
    // vapour entry at 120 below keeps its own temperature.
    paint(entry_of(el::Water), {200, 200}, 10);
    ASSERT_FALSE(particles.empty());
    EXPECT_FLOAT_EQ(particles.back().temperature, -50);
    EXPECT_EQ(particles.back().state, MatterState::Solid);
    paint({"Water Vapor", 120, el::Water, kNoTool}, {600, 200}, 10);
    EXPECT_FLOAT_EQ(particles.back().temperature, 120);
    EXPECT_EQ(particles.back().state, MatterState::Vapour);
}

TEST_F(Brush, TheTenThousandAndFirstPhotonRemovesTheOldest) {
    particles.push_back(resting(el::Sand, {50, 50}));
    // 10000 photons sit between two Sand particles, so the photon cap is already reached before
    // painting.
    for (int i = 0; i < 10000; ++i) particles.push_back(resting(el::Photon, {1000.0f + float(i % 100) * 2.0f, 400.0f + float(i / 100) * 2.0f}));
    particles.push_back(resting(el::Sand, {60, 50}));
    const std::vector<Particle> before = particles;

    paint(entry_of(el::Photon), {300, 300}, 10);
    ASSERT_EQ(particles.size(), before.size());  // one old photon out for each new one
    const auto added = static_cast<std::size_t>(std::count_if(
        particles.begin(), particles.end(), [&](const Particle& p) { return p.id > before.back().id; }));
    ASSERT_GT(added, 0u);
    EXPECT_EQ(std::count_if(particles.begin(), particles.end(), [](const Particle& p) { return p.element == el::Photon; }),
              10000);
    EXPECT_EQ(particles[0].id, before[0].id);
    // The oldest photons are the ones dropped: the survivor that was at i + added now sits at i,
    // in the same order, and the first Sand stays at index 0.
    for (std::size_t i = 1; i + added < 10001; ++i) EXPECT_EQ(particles[i].id, before[i + added].id) << i;
    EXPECT_EQ(particles[10001 - added].id, before[10001].id);  // the second Sand, order kept
    for (std::size_t i = before.size() - added; i < particles.size(); ++i) {
        EXPECT_EQ(particles[i].element, el::Photon);
        EXPECT_GT(particles[i].velocity.length(), 1000.0f);  // photons keep their launch speed
    }
}

TEST_F(Brush, TheStoreStopsAtOneMillion) {
    // One slot short of kMaxParticles: the first paint can add exactly one particle and the second
    // none.
    particles.assign(kMaxParticles - 1, resting(el::Sand, {5000, 5000}));
    EXPECT_EQ(paint(entry_of(el::Water), {200, 200}, 26), 1u);
    EXPECT_EQ(paint(entry_of(el::Water), {600, 200}, 26), 0u);
    EXPECT_EQ(particles.size(), kMaxParticles);
}

// The HUD's brush row.
TEST(BrushRow, NamesWhatTheLeftButtonDoes) {
    struct Case {
        PaletteEntry entry;
        std::uint8_t tool;
        float radius;
        std::string row;
    };
    const Case cases[] = {
        {initial_entry(), kToolPlace, 26.0f, "Brush: Water (26)"},
        {{"Saltwater", 22.0f, el::SaltWater, kNoTool}, kToolPlace, 28.08f, "Brush: Saltwater (28)"},
        {{"Water Vapor", 120.0f, el::Water, kNoTool}, kToolPlace, 640.0f, "Brush: Water Vapor (640)"},
        // A tool is named whatever element was chosen before it.
        {{"Sand", 22.0f, el::Sand, kNoTool}, kToolDrag, 6.0f, "Brush: Drag (6)"},
        {initial_entry(), kToolHeat, 26.5f, "Brush: Heat (27)"},
        {initial_entry(), kToolCool, 26.0f, "Brush: Cool (26)"},
        {initial_entry(), kToolMix, 26.0f, "Brush: Mix (26)"},
        {initial_entry(), 9, std::nanf(""), "Brush: None (0)"},  // bytes and radii no control can produce
    };
    for (const Case& c : cases) EXPECT_EQ(brush_row(c.entry, c.tool, c.radius), c.row);
}

}  // namespace
}  // namespace graincove
