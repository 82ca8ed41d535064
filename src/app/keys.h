#pragma once
// The program's keys in one table: what the help overlay lists, and what the
// frame loop reads. The window layer tracks only the keys of its `Key` list,
// and every one of them has a row here (a test holds the two together), so
// no key acts without the help saying so.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "controls/help_overlay.h"
#include "platform/platform.h"

namespace graincove {

struct App;
struct FrameInput;

/// One row of the help: the keys or mouse action as the user types them,
/// what it does, and the window layer's keys it stands for.
struct KeyBinding {
    std::string_view keys;
    std::string_view action;
    std::array<platform::Key, 4> handled{};
    std::uint8_t handled_count = 0;

    std::span<const platform::Key> handled_keys() const { return std::span(handled).first(handled_count); }
};

/// Every key and mouse action of the program, in the order the help lists them.
std::span<const KeyBinding> key_table();

/// The help's rows: the key table, then where scenes and pictures are saved.
std::vector<HelpRow> help_rows(const std::string& scenes_folder, const std::string& pictures_folder);

/// The frame's keys, except the undo, redo, save, step and picture chords
/// (session.h): the palette search takes typed text, arrows, Backspace and
/// Enter while it is open (and the letter, digit and Space keys do nothing
/// else then); F1 and H toggle the help; Esc closes the help, the scene
/// list, the search or the menus, the topmost first; Home fits the whole
/// canvas; Space, R, F5, F11 and 1/2/3 as always. Sets `in.typing`; true
/// when the view was reset (Home).
bool handle_keys(App& app, FrameInput& in);

}  // namespace graincove
