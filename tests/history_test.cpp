// Undo and redo put back the whole state of each level, in order, within
// the byte budget.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "controls/brush.h"
#include "controls/history.h"
#include "controls/menu_model.h"
#include "controls/presets.h"
#include "core/create.h"
#include "core/random.h"
#include "core/settings.h"
#include "elements/element.h"
#include "simulation/digest.h"
#include "simulation/quality.h"
#include "simulation/step.h"

namespace graincove {
namespace {

constexpr Rect kArea{0.0f, 0.0f, 1280.0f, 624.0f};

// What undo must put back: every particle field, the counters, the
// generator, the settings and the menu slots.
struct Present {
    std::uint64_t digest;
    SceneGlobals globals;
    MenuSlots slots;
    bool operator==(const Present&) const = default;
};

class History : public ::testing::Test {
protected:
    void SetUp() override {
        reset_process_state();
        reset_random();
        sim.world = kArea;
        menu.slots = initial_menu_slots();
    }
    Present present() const {
        return {particle_digest(sim.particles, sim.bonds), current_scene_globals(sim), menu.slots};
    }

    // A stroke of the left button: `element` placed at `x`, then a few steps.
    void pour(Element element, float x) {
        BrushInput in;
        in.pointer = {x, 300.0f};
        in.area = kArea;
        in.entry = {element_name(element), 22.0f, element, kNoTool};
        in.radius = 30.0f;
        in.left_down = true;
        history.record(sim, menu);
        apply_brush(sim.particles, sim.bonds, in);
        for (int k = 0; k < 3; ++k) choose_quality_and_step(sim, kArea, kStepDt);
    }

    Simulation sim;
    MenuState menu;
    UndoHistory history;
};

TEST_F(History, UndoAndRedoWalkThroughEveryLevel) {
    std::vector<Present> states{present()};
    pour(el::Sand, 300.0f);
    states.push_back(present());
    pour(el::Iron, 600.0f);  // bonds
    states.push_back(present());
    pour(el::Neutron, 900.0f);  // draws on the generator
    states.push_back(present());
    ASSERT_EQ(history.undo_levels(), 3u);

    for (std::size_t k = states.size() - 1; k-- > 0;) {
        ASSERT_TRUE(history.undo(sim, menu));
        EXPECT_EQ(present(), states[k]) << "after undoing to level " << k;
    }
    EXPECT_FALSE(history.undo(sim, menu));
    EXPECT_EQ(present(), states[0]);
    EXPECT_EQ(history.redo_levels(), 3u);

    for (std::size_t k = 1; k < states.size(); ++k) {
        ASSERT_TRUE(history.redo(sim, menu));
        EXPECT_EQ(present(), states[k]) << "after redoing to level " << k;
    }
    EXPECT_FALSE(history.redo(sim, menu));
    EXPECT_EQ(present(), states.back());
    EXPECT_EQ(validate(sim), "");
}

// A level goes through the same decoding as a file: recorded from a state
// that only the next step would mend, it is sound the moment it is put back.
TEST_F(History, ALevelIsSoundTheMomentItIsPutBack) {
    pour(el::Iron, 600.0f);  // bonds
    std::vector<std::size_t> bonded;
    for (std::size_t i = 0; i < sim.particles.size(); ++i) {
        if (sim.bonds.has_bond(sim.particles[i])) bonded.push_back(i);
    }
    ASSERT_GE(bonded.size(), 3u);
    // One way only, molten with its bonds, marked expired.
    BondSlots& first = sim.bonds.writable(sim.particles[bonded[0]]);
    *std::find_if(first.begin(), first.end(), [](const Bond& b) { return b.partner_id != 0; }) = Bond{};
    sim.particles[bonded[1]].state = MatterState::Molten;
    sim.particles[bonded[2]].expired = 1;
    const std::size_t count = sim.count();
    ASSERT_NE(validate(sim), "");

    history.record(sim, menu);
    sim.clear();
    ASSERT_TRUE(history.undo(sim, menu));
    EXPECT_EQ(validate(sim), "");
    EXPECT_EQ(sim.count(), count - 1);
    EXPECT_FALSE(sim.bonds.has_bond(sim.particles[bonded[1]]));
}

TEST_F(History, AnActionAfterUndoForgetsTheRedoLevels) {
    pour(el::Sand, 300.0f);
    pour(el::Water, 600.0f);
    ASSERT_TRUE(history.undo(sim, menu));
    EXPECT_EQ(history.redo_levels(), 1u);
    pour(el::Salt, 900.0f);
    EXPECT_EQ(history.redo_levels(), 0u);
    EXPECT_FALSE(history.redo(sim, menu));
    EXPECT_EQ(history.undo_levels(), 2u);
}

TEST_F(History, SettingsChoiceAndPresetComeBack) {
    pour(el::Sand, 300.0f);
    const Present before_choice = present();

    // A settings choice: the state before it is the particles as they are
    // with the settings and slots as they were.
    const SceneGlobals globals = current_scene_globals(sim);
    const MenuSlots slots = menu.slots;
    apply_menu_choice(kSlotCanvas, 4, menu);       // "1440p"
    apply_menu_choice(kSlotAmbientTemp, 0, menu);  // "-270 C"
    history.record(sim, globals, slots);
    const Present after_choice = present();
    ASSERT_NE(after_choice, before_choice);

    history.record(sim, menu);
    apply_preset(kPresetPlanetaryDisk, sim, menu);
    const Present after_preset = present();

    ASSERT_TRUE(history.undo(sim, menu));
    EXPECT_EQ(present(), after_choice);
    ASSERT_TRUE(history.undo(sim, menu));
    EXPECT_EQ(present(), before_choice);
    EXPECT_EQ(settings().canvas_height, 720.0f);
    EXPECT_EQ(settings().ambient_temperature, 22.0f);
    ASSERT_TRUE(history.redo(sim, menu));
    ASSERT_TRUE(history.redo(sim, menu));
    EXPECT_EQ(present(), after_preset);
}

TEST_F(History, BudgetDropsTheOldestLevelsButKeepsOneEachWay) {
    // Five pours; the levels grow with the particles. Whenever either way
    // holds more than one level, all of them fit the budget.
    const auto within_budget = [&](std::size_t budget) {
        if (history.undo_levels() > 1 || history.redo_levels() > 1) {
            EXPECT_LE(history.bytes(), budget);
        }
    };
    std::size_t before_last = 0;
    const auto run = [&](std::size_t budget) {
        SetUp();
        sim = Simulation{};
        sim.world = kArea;
        history = UndoHistory(budget);
        std::vector<Present> states{present()};
        for (int k = 0; k < 5; ++k) {
            before_last = history.bytes();
            pour(k % 2 ? el::Sand : el::Water, 150.0f + 200.0f * static_cast<float>(k));
            states.push_back(present());
            EXPECT_GE(history.undo_levels(), 1u) << "budget " << budget;
            within_budget(budget);
        }
        return states;
    };
    run(SIZE_MAX);
    ASSERT_EQ(history.undo_levels(), 5u);
    const std::size_t largest = history.bytes() - before_last;

    struct Case {
        std::size_t budget;
        std::size_t fewest_levels;
    };
    for (const Case c : {Case{1, 1}, Case{2 * largest, 2}}) {
        const std::vector<Present> states = run(c.budget);
        const std::size_t kept = history.undo_levels();
        EXPECT_GE(kept, c.fewest_levels) << "budget " << c.budget;
        EXPECT_LT(kept, 5u) << "budget " << c.budget;
        // The newest levels are the ones kept (undoing may drop more: the
        // redo levels it makes share the budget).
        std::size_t undone = 0;
        while (history.undo(sim, menu)) {
            ++undone;
            ASSERT_LE(undone, kept) << "budget " << c.budget;
            EXPECT_EQ(present(), states[states.size() - 1 - undone]) << "budget " << c.budget << ", undo " << undone;
            within_budget(c.budget);
        }
        EXPECT_GE(undone, 1u);
        ASSERT_TRUE(history.redo(sim, menu));
        EXPECT_EQ(present(), states[states.size() - undone]) << "budget " << c.budget;
    }
}

TEST_F(History, OneLevelAndItsRedoOfAMillionBondedParticlesFitTheBudget) {
    // The largest level there can be: every particle rigid with all eight
    // bond slots used. Bytes grow linearly with the count, so a thousand
    // particles tell what a million take.
    constexpr std::size_t n = 1000;
    for (std::size_t i = 0; i < n; ++i) {
        Particle p =
            create_particle(el::Iron, 10.0f + static_cast<float>(i % 100), 10.0f + static_cast<float>(i / 100), 22.0f);
        sim.particles.push_back(p);
        for (Bond& b : sim.bonds.writable(sim.particles.back())) b = {p.id + 1, 8.0f};
    }
    history.record(sim, menu);
    const double per_particle = static_cast<double>(history.bytes()) / n;
    EXPECT_GE(per_particle, static_cast<double>(kParticleRecordBytes) + 8 * 12);
    EXPECT_LE(2.0 * per_particle * static_cast<double>(kMaxParticles), static_cast<double>(kHistoryBudgetBytes));
}

}  // namespace
}  // namespace graincove
