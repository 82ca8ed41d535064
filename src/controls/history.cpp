#include "controls/history.h"

#include <utility>

#include "controls/layout.h"

namespace graincove {

UndoHistory::Level UndoHistory::capture(const Simulation& simulation, const SceneGlobals& globals,
                                        const MenuSlots& slots) const {
    return {encode_scene_sections(simulation, globals), slots};
}

void UndoHistory::record(const Simulation& simulation, const SceneGlobals& globals, const MenuSlots& slots) {
    while (!redo_.empty()) drop_oldest(redo_);
    push(undo_, capture(simulation, globals, slots));
    keep_within_budget();
}

void UndoHistory::record(const Simulation& simulation, const MenuState& menu) {
    record(simulation, current_scene_globals(simulation), menu.slots);
}

bool UndoHistory::undo(Simulation& simulation, MenuState& menu) { return travel(undo_, redo_, simulation, menu); }

bool UndoHistory::redo(Simulation& simulation, MenuState& menu) { return travel(redo_, undo_, simulation, menu); }

bool UndoHistory::travel(std::deque<Level>& from, std::deque<Level>& to, Simulation& simulation, MenuState& menu) {
    if (from.empty()) return false;
    Level present = capture(simulation, current_scene_globals(simulation), menu.slots);
    SceneDecode decoded = decode_scene_sections(from.back().sections, simulation.particles.capacity());
    const MenuSlots slots = from.back().slots;
    bytes_ -= from.back().sections.capacity();
    from.pop_back();
    // This program wrote the level a moment ago; should it still not decode,
    // the level is gone and the scene stays as it is.
    if (!decoded.ok()) return false;
    install_scene(simulation, decoded.scene, simulation_area_for(decoded.scene.globals.settings));
    menu.slots = slots;
    push(to, std::move(present));
    keep_within_budget();
    return true;
}

void UndoHistory::push(std::deque<Level>& levels, Level level) {
    level.sections.shrink_to_fit();
    bytes_ += level.sections.capacity();
    levels.push_back(std::move(level));
}

void UndoHistory::drop_oldest(std::deque<Level>& levels) {
    bytes_ -= levels.front().sections.capacity();
    levels.pop_front();
}

void UndoHistory::keep_within_budget() {
    // Oldest undo levels go first, then the farthest redo levels; the level
    // one key press away in either direction stays.
    while (bytes_ > budget_ && undo_.size() > 1) drop_oldest(undo_);
    while (bytes_ > budget_ && redo_.size() > 1) drop_oldest(redo_);
}

}  // namespace graincove
