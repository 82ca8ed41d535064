/*
 * Tests the preset scenes and the settings they write. It covers the element lists that fill the
 * scenes, the shuffle, each preset's counts, canvas, gravity and menu slots, the settings change
 * summary, and Reset Settings. apply_preset changes the global settings, the Simulation and the
 * MenuState together. Tests reset process state and the random generator first, because presets
 * shuffle with the global generator and element order depends on what was drawn before.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "controls/layout.h"
#include "controls/history.h"
#include "controls/menu_input.h"
#include "controls/menu_model.h"
#include "controls/presets.h"
#include "core/create.h"
#include "core/random.h"
#include "core/settings.h"
#include "elements/element.h"

namespace graincove {
namespace {

// Counts each element in a list. std::map keeps its keys ordered, so two tallies compare equal
// exactly when the lists hold the same elements with the same counts.
std::map<Element, std::size_t> tally(const std::vector<Element>& list) {
    std::map<Element, std::size_t> counts;
    for (Element e : list) ++counts[e];
    return counts;
}

// Lists elements in particle order, so equal lists mean the same shuffle.
std::vector<Element> elements_of(const Simulation& sim) {
    std::vector<Element> out;
    for (const Particle& p : sim.particles) out.push_back(p.element);
    return out;
}

class Presets : public ::testing::Test {
protected:
    void SetUp() override {
        reset_process_state();
        reset_random();
        state = MenuState{};
        // Starts from the start-up menu slots, which presets then overwrite.
        state.slots = initial_menu_slots();
    }
    MenuState state;
    Simulation sim;
};

// --- Element lists ---------------------------------------------------------------

TEST(PresetLists, RockyAndLifeMaterialCounts) {
    struct Case { std::vector<Element> list; Element element; std::size_t count; };
    const std::vector<Element> rocky = rocky_list(7952);
    const std::vector<Element> life = life_material_list(8000);
    // Worked: 4771 + 1590 + 397 + 238 + 159 = 7155 main entries, leaving 797 rare ones. 797 over
    // eight elements is 99 each with 5 left over, so the first five rare elements get 100.
    const Case cases[] = {
        {rocky, el::Stone, 4771}, {rocky, el::Iron, 1590}, {rocky, el::Tungsten, 397}, {rocky, el::Carbon, 238},
        {rocky, el::Ice, 159},
        // 797 rare entries cycling through eight elements: the first five get one more.
        {rocky, el::Quartz, 100}, {rocky, el::Plutonium, 99}, {rocky, el::Graphite, 99},
        {life, el::Water, 640}, {life, el::OrganicResidue, 80}, {life, el::CO2, 480}, {life, el::Salt, 80},
        {life, el::Iron, 560}, {life, el::Phosphate, 320},
    };
    for (const Case& c : cases) EXPECT_EQ(tally(c.list)[c.element], c.count) << element_name(c.element);
    EXPECT_EQ(rocky.size(), 7952u);
    EXPECT_EQ(life.size(), 8000u);
    // The life list holds 26 distinct elements.
    EXPECT_EQ(tally(life).size(), 26u);
    // The rare run starts at its own beginning: "Quartz", "Copper", "Diamond", ...
    EXPECT_EQ(rocky[7155], el::Quartz);
    // Index 7155 is the first rare entry, and the cycle of eight comes back to Quartz at 7163.
    EXPECT_EQ(rocky[7156], el::Copper);
    EXPECT_EQ(rocky[7163], el::Quartz);
}

TEST(PresetLists, ShuffleIsAPermutationThatMovesEntries) {
    reset_random();
    std::vector<Element> list = rocky_list(1000);
    const std::vector<Element> original = list;
    shuffle_with_global_random(list);
    EXPECT_EQ(tally(list), tally(original));
    // After a shuffle of 1000 entries the order must differ. The reset generator makes the outcome
    // repeatable.
    EXPECT_NE(list, original);
    std::vector<Element> one{el::Iron};
    shuffle_with_global_random(one);  // nothing to swap, no draw needed
    EXPECT_EQ(one[0], el::Iron);
}

// --- Scenes -----------------------------------------------------------------------

TEST_F(Presets, PrimitivePlanetBuildsTheRockyDisc) {
    apply_preset(kPresetPrimitivePlanet, sim, state);
    ASSERT_EQ(sim.count(), 10000u);
    const std::map<Element, std::size_t> counts = tally(elements_of(sim));
    // 6000 + 2000 + 500 + 300 + 200 = 9000 main entries. The other 1000 are rare, 125 for each of
    // eight elements.
    const std::pair<Element, std::size_t> expected[] = {
        {el::Stone, 6000}, {el::Iron, 2000}, {el::Tungsten, 500}, {el::Carbon, 300}, {el::Ice, 200},
        {el::Quartz, 125}, {el::Copper, 125}, {el::Diamond, 125}, {el::Ceramic, 125},
        {el::Lead, 125}, {el::Titanium, 125}, {el::Plutonium, 125}, {el::Graphite, 125}};
    for (const auto& [element, count] : expected) EXPECT_EQ(counts.at(element), count) << element_name(element);

    const SimSettings& s = settings();
    EXPECT_FLOAT_EQ(s.canvas_width, 61440);
    EXPECT_FLOAT_EQ(s.canvas_height, 34560);
    EXPECT_EQ(s.gravity_mode, kGravityZero);
    EXPECT_EQ(s.border_mode, kBorderWrap);
    EXPECT_EQ(s.cull_physics, 3u);
    EXPECT_EQ(s.particle_gravity, 3u);
    EXPECT_FLOAT_EQ(s.ambient_temperature, -100);
    // The menu slot indices expected after the preset, one per settings menu.
    const std::array<std::uint8_t, kSettingsMenuCount> slots{9, 1, 1, 3, 0, 1, 3, 6, 1, 2, 2, 0};
    EXPECT_EQ(state.slots, slots);

    // A disc of radius 0.065 L about the centre of the new simulation area, at rest, at -100 degrees.
    const Rect world = simulation_area(61440, 34560, ui_scale(34560, runtime().screen_height));
    // The simulation area is computed again from the new canvas and from the UI scale for the
    // runtime screen height.
    EXPECT_EQ(sim.world, world);
    const Vec2 centre{30720, world.h / 2};
    // L is the world height capped at 8640. The disc and ring radii are fractions of it.
    const float L = std::min(world.h, 8640.0f);
    float farthest = 0;
    for (const Particle& p : sim.particles) {
        farthest = std::max(farthest, (p.position - centre).length());
        EXPECT_EQ(p.velocity, Vec2{});
        EXPECT_FLOAT_EQ(p.temperature, -100);
    }
    // The farthest particle must lie within 1 % of L of the disc radius, 0.065 L.
    EXPECT_NEAR(farthest, 0.065f * L, 0.01f * L);
    // The grid must hold every particle the preset added.
    EXPECT_EQ(sim.grid.particle_count(), 10000u);
}

TEST_F(Presets, LifeFormingDiskIsARingAtRestUnderRadialGravity) {
    apply_preset(kPresetLifeFormingDisk, sim, state);
    ASSERT_EQ(sim.count(), 8000u);
    EXPECT_EQ(settings().gravity_mode, kGravityRadial);
    EXPECT_EQ(settings().particle_gravity, 0u);
    EXPECT_FLOAT_EQ(settings().ambient_temperature, 22);
    EXPECT_FLOAT_EQ(settings().canvas_width, 7680);
    EXPECT_EQ(sim.count_of(el::Water), 640u);
    const Rect world = sim.world;
    const Vec2 centre{3840, world.h / 2};
    const float L = std::min(world.h, 8640.0f);
    for (const Particle& p : sim.particles) {
        const float r = (p.position - centre).length();
        // Ring radii run from 0.12 L to 0.38 L, with 0.5 of slack on each side.
        EXPECT_GE(r, 0.12f * L - 0.5f);
        EXPECT_LE(r, 0.38f * L + 0.5f);
        EXPECT_EQ(p.velocity, Vec2{});
    }
}

TEST_F(Presets, ParticleGravitySimKeepsTheParticles) {
    sim.add(create_particle(el::Sand, 10, 10, 22));
    sim.add(create_particle(el::Water, 20, 10, 22));
    // This is set to false beforehand and must still be false afterwards, because the preset
    // leaves settings outside its own alone.
    settings().perfect_elasticity = false;
    apply_preset(kPresetParticleGravitySim, sim, state);
    // This preset keeps the particles already there and changes only settings.
    EXPECT_EQ(sim.count(), 2u);
    EXPECT_FLOAT_EQ(settings().canvas_width, 7680);
    EXPECT_FLOAT_EQ(settings().canvas_height, 4320);
    EXPECT_EQ(settings().particle_gravity, 3u);
    EXPECT_EQ(settings().cull_physics, 2u);
    EXPECT_FLOAT_EQ(settings().ambient_temperature, -100);
    EXPECT_FALSE(settings().perfect_elasticity);  // not a preset setting
    EXPECT_EQ(sim.grid.particle_count(), 2u);
}

TEST_F(Presets, PlanetaryDiskOrbitsAboutTheProtostar) {
    apply_preset(kPresetPlanetaryDisk, sim, state);
    ASSERT_EQ(sim.count(), 10000u);
    EXPECT_EQ(sim.count_of(el::Stardust), 2048u);
    const Vec2 centre{30720, sim.world.h / 2};
    std::size_t orbiting = 0;
    for (const Particle& p : sim.particles) {
        if (p.element == el::Stardust) {
            EXPECT_EQ(p.velocity, Vec2{});
            EXPECT_FLOAT_EQ(p.temperature, 200);
            continue;
        }
        const Vec2 offset = p.position - centre;
        const float speed = p.velocity.length();
        if (speed > 0) ++orbiting;
        // |v · offset| ≤ 1e-3 |v| |offset| means the velocity is tangential to the radius. The
        // 1e-6 term lets particles at rest pass.
        EXPECT_LE(std::fabs(p.velocity.dot(offset)), 1e-3f * speed * offset.length() + 1e-6f);
    }
    // Real particle gravity pulls the ring inwards, so nearly every ring particle orbits.
    EXPECT_GT(orbiting, 7000u);
}

TEST_F(Presets, SameSequenceFromResetGivesTheSameShuffles) {
    // Each run resets state and the generator, then applies the presets in order to a fresh
    // simulation and menu state.
    auto run = [&](std::initializer_list<int> sequence) {
        reset_process_state();
        reset_random();
        Simulation s;
        MenuState m;
        for (int preset : sequence) apply_preset(preset, s, m);
        return elements_of(s);
    };
    const std::vector<Element> first = run({kPresetLifeFormingDisk, kPresetPrimitivePlanet});
    EXPECT_EQ(run({kPresetLifeFormingDisk, kPresetPrimitivePlanet}), first);
    EXPECT_NE(run({kPresetPrimitivePlanet}), first);  // the generator moved on after the first preset
}

TEST_F(Presets, UnknownIndexChangesNothing) {
    sim.add(create_particle(el::Sand, 10, 10, 22));
    // Neither 4 nor -1 selects a preset here. Both calls must leave the particle and the 1280
    // canvas width as they were.
    apply_preset(4, sim, state);
    apply_preset(-1, sim, state);
    EXPECT_EQ(sim.count(), 1u);
    EXPECT_FLOAT_EQ(settings().canvas_width, 1280);
}

}  // namespace
}  // namespace graincove

namespace graincove {
namespace {

// What a preset (or "Reset Settings") changed, named as the menus name it,
// with the canvas last; nothing when nothing changed.
TEST(SettingsChangeSummary, NamesWhatChanged) {
    SimSettings before;
    SimSettings after = before;
    // Equal settings give an empty summary.
    EXPECT_EQ(settings_change_summary(before, after), "");
    after.gravity_mode = kGravityRadial;
    after.ambient_temperature = -100.0f;
    after.canvas_width = 7680.0f;
    after.canvas_height = 4320.0f;
    // The 7680 x 4320 canvas is named 8K and listed after the other changes, and the undo hint
    // follows.
    EXPECT_EQ(settings_change_summary(before, after), "Gravity: Radial, Ambient: -100 C, Canvas: 8K. Ctrl+Z undoes");
    after = before;
    after.border_mode = kBorderWrap;
    after.particle_gravity = 3;
    after.density_drag = true;
    EXPECT_EQ(settings_change_summary(before, after),
              "Border: Wraparound, Particle Gravity: Medium (5,000), Density Drag: On. Ctrl+Z undoes");
}

class ResetSettings : public ::testing::Test {
protected:
    // Resetting in both SetUp and TearDown keeps a preset's global settings from reaching later
    // tests.
    void SetUp() override { reset_process_state(); }
    void TearDown() override { reset_process_state(); }
};

// After any preset, "Reset Settings" gives back every start-up setting and
// the menu slots of a fresh start, and keeps the particles.
TEST_F(ResetSettings, RestoresEveryStartUpValueAndKeepsTheParticles) {
    // Taken right after the reset, so it holds the start-up values.
    const SimSettings startup = settings();
    for (int preset = 0; preset < kPresetCount; ++preset) {
        Simulation sim;
        MenuState state;
        state.slots = initial_menu_slots();
        const MenuSlots startup_slots = state.slots;
        apply_preset(preset, sim, state);
        settings().perfect_elasticity = false;  // a setting no preset writes
        // solid_bonds changes too, so Reset Settings must also restore values that no preset
        // touches.
        settings().solid_bonds = 4;
        // Makes sure there is a difference for the click below to restore.
        ASSERT_NE(settings(), startup);
        const std::size_t count = sim.count();
        // Opens the menu bar so that the Reset Settings item can be clicked.
        state.menu_bar_open = true;
        const float k = current_ui_scale();
        // Clicks the centre of the item's rectangle at the current UI scale. The click must be
        // reported as handled.
        ASSERT_TRUE(handle_interface_click(settings_item_rect(kResetSettingsItem, k).centre(), state, sim));
        EXPECT_EQ(settings(), startup) << "preset " << preset;
        EXPECT_EQ(state.slots, startup_slots) << "preset " << preset;
        EXPECT_EQ(sim.count(), count);
        // The ambient slot's label shows the start-up 22 C again.
        EXPECT_EQ(settings_item_label(kSlotAmbientTemp, state), "Ambient Temp: Ambient (22 C)");
    }
}

}  // namespace
}  // namespace graincove
