#pragma once
// Undo and redo. Before each action (a brush, eraser or tool stroke from
// press to release, "Clear", a preset, a settings choice) the frame loop
// records the whole simulation state: the particles with every field and
// their bond slots, the identity counter, the grid's build count, the
// generator, the settings with the canvas, and the menu slots that show
// them. A level is the scene's sections in bytes (simulation/scene_file.h),
// about 130 bytes a particle; the levels share a byte budget.

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "controls/menu_state.h"
#include "simulation/scene_file.h"
#include "simulation/simulation.h"

namespace graincove {

/// Bytes the undo and redo levels may hold together: at 1,000,000 particles
/// (at most about 230 MB a level, every particle bonded) one undo level and
/// the redo level it makes both fit.
inline constexpr std::size_t kHistoryBudgetBytes = std::size_t{512} << 20;

using MenuSlots = std::array<std::uint8_t, kSettingsMenuCount>;

class UndoHistory {
public:
    explicit UndoHistory(std::size_t budget_bytes = kHistoryBudgetBytes) : budget_(budget_bytes) {}

    /// Records the state before an action: `simulation`'s particles with
    /// `globals` (the settings as they were before the action, when it
    /// changed them) and the menu slots `slots`. Forgets every redo level;
    /// drops the oldest undo levels beyond the budget, never the newest.
    void record(const Simulation& simulation, const SceneGlobals& globals, const MenuSlots& slots);
    /// `record` of the state as it is now.
    void record(const Simulation& simulation, const MenuState& menu);

    /// Puts back the state before the last action; the state it replaces
    /// becomes the next redo level. False when there is nothing to undo.
    bool undo(Simulation& simulation, MenuState& menu);
    /// Puts back the state the last undo replaced. False when there is
    /// nothing to redo.
    bool redo(Simulation& simulation, MenuState& menu);

    std::size_t undo_levels() const { return undo_.size(); }
    std::size_t redo_levels() const { return redo_.size(); }
    /// Bytes held by all levels.
    std::size_t bytes() const { return bytes_; }
    std::size_t budget() const { return budget_; }

private:
    struct Level {
        std::vector<std::uint8_t> sections;
        MenuSlots slots{};
    };

    Level capture(const Simulation& simulation, const SceneGlobals& globals, const MenuSlots& slots) const;
    /// Moves from `from` to `to`: the present goes onto `to`, the newest
    /// level of `from` is put in force.
    bool travel(std::deque<Level>& from, std::deque<Level>& to, Simulation& simulation, MenuState& menu);
    void push(std::deque<Level>& levels, Level level);
    void drop_oldest(std::deque<Level>& levels);
    void keep_within_budget();

    std::size_t budget_;
    std::size_t bytes_ = 0;
    std::deque<Level> undo_;  ///< oldest first
    std::deque<Level> redo_;  ///< the next redo last
};

}  // namespace graincove
