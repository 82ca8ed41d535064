#pragma once
// What a user does to the scene as a whole: undo and redo (Ctrl+Z;
// Ctrl+Shift+Z and Ctrl+Y), save (Ctrl+S), load (a file dropped on the
// window, or named on the command line), one step while paused (F), a
// picture of the window (F12), and the notice that reports them. The frame
// loop (app.cpp) calls these at fixed points of its frame.

#include <string>
#include <string_view>

#include "controls/brush.h"
#include "controls/history.h"
#include "simulation/scene_file.h"

namespace graincove {

struct App;
struct FrameInput;

/// One line shown over the canvas for a while ("Saved <file>").
struct Notice {
    std::string text;
    double until = 0.0;  ///< platform time at which it disappears
    bool failure = false;
};

inline constexpr double kNoticeSeconds = 2.0;
/// What a preset changed, and where a file went: long enough to read a path.
inline constexpr double kLongNoticeSeconds = 4.0;
/// Failures stay longer: they carry a reason to read.
inline constexpr double kFailureNoticeSeconds = 6.0;

/// After the keys of the frame: undo, redo, save, dropped files; sets the
/// frame's step-once (F while paused), screenshot (F12) and clip (F9) requests. Also
/// ends the current stroke when no mouse button is down.
void handle_session_input(App& app, FrameInput& in);

/// Before the brush acts: the first time in a press that a button is down
/// over the simulation area, the state before the stroke becomes an undo
/// level.
void record_stroke(App& app, const BrushInput& brush);

/// What an interface click may change, noted before the click handler runs.
struct ClickUndo {
    SceneGlobals globals;
    MenuSlots slots{};
    bool preset = false;
};
/// Before the click handler: a preset replaces the particles, so its undo
/// level is recorded now.
ClickUndo begin_click_undo(App& app, bool preset);
/// After the click handler: a settings choice leaves the particles alone,
/// so its undo level is the particles with the settings noted before.
void end_click_undo(App& app, const ClickUndo& before);

/// Writes the scene to graincove-YYYYMMDD-HHMMSS.gcscene in the scenes
/// folder (user_folders.h), made when needed; the notice says "Saved
/// <whole path>" or why it failed.
void save_scene(App& app);
/// Reads and puts in force a scene file; a file that is refused leaves the
/// scene as it is, and the notice and standard error say why. With
/// `undoable`, the scene it replaces becomes an undo level.
bool load_scene(App& app, const std::string& path, bool undoable);
/// Loads the first command-line argument that is not an option.
void load_from_command_line(App& app, int argc, char** argv);

/// Writes graincove-YYYYMMDD-HHMMSS.png of the window as drawn so far this
/// frame into the pictures folder (call before the frame is handed over).
void save_screenshot(App& app);

/// Shows `text` for 2 s, or `seconds` (a failure for 6 s at least, and on
/// standard error too).
void show_notice(App& app, std::string text, bool failure = false, double seconds = kNoticeSeconds);
/// Draws the notice while it lasts (UI camera current).
void draw_notice(const Notice& notice, float ui_scale);

}  // namespace graincove
