/*
 * Holds the program's key table, which the help lists, and the handling of each frame's keys. row
 * builds each KeyBinding at compile time. key_table exposes the table, and help_rows turns it into
 * help rows followed by the two folder rows. handle_keys reads the window layer's presses once per
 * frame and sends them to the palette search while it is open. Otherwise it toggles App flags.
 * Order matters: the search takes Escape first, and typing blocks the letter, digit and Space
 * keys.
 */
#include "app/keys.h"

#include "app/app.h"
#include "controls/menu_input.h"
#include "controls/palette_search.h"

namespace graincove {

using platform::Key;

namespace {

// Rows for mouse actions and file drops pass no keys, so handled_count stays 0. A key may appear
// in several rows, as F does for the step and for Ctrl+F.
constexpr KeyBinding row(std::string_view keys, std::string_view action, std::initializer_list<Key> handled = {}) {
    KeyBinding b{keys, action, {}, 0};
    for (Key k : handled) b.handled[b.handled_count++] = k;
    return b;
}

// clang-format off
constexpr std::array kKeyTable{
    row("Left button", "Pour the selected entry or use the tool; choose in the menus and the palette"),
    row("Right button", "Erase"),
    row("Middle button drag", "Move the view"),
    row("Wheel", "Zoom about the pointer"),
    row("Shift + wheel", "Brush size", {Key::LeftShift, Key::RightShift}),
    row("Space", "Pause and resume", {Key::Space}),
    row("F", "One step while paused", {Key::F}),
    row("R", "Free placement on or off (placed over other particles)", {Key::R}),
    row("F5", "Vapour fade on or off", {Key::F5}),
    row("1 / 2 / 3", "Render mode: Normal, Bloom, Smooth Metaball", {Key::Digit1, Key::Digit2, Key::Digit3}),
    row("Home", "Fit the whole canvas in the window", {Key::Home}),
    row("F11", "Fullscreen", {Key::F11}),
    row("Ctrl+F or /", "Search the palette", {Key::F, Key::Slash}),
    row("Up / Down, Enter", "Choose a search result, take it", {Key::Up, Key::Down, Key::Enter}),
    row("Backspace", "Delete the last letter of the search", {Key::Backspace}),
    row("Page Up / Page Down", "Previous or next page of the scene list", {Key::PageUp, Key::PageDown}),
    row("Esc", "Close the help, the scene list, the search or the menus", {Key::Escape}),
    row("F1 or H", "Show or hide this help", {Key::F1, Key::H}),
    row("Ctrl+Z", "Undo", {Key::Z}),
    row("Ctrl+Shift+Z or Ctrl+Y", "Redo", {Key::Z, Key::Y}),
    row("Ctrl+S", "Save the scene in the scenes folder", {Key::S}),
    row("F12", "Save a picture of the window in the pictures folder", {Key::F12}),
    row("F9", "Record a clip (GIF, 30 s at most) into the pictures folder; F9 again stops", {Key::F9}),
    row("Drop a .gcscene file", "Load it (so does the \"Scenes\" list)"),
};
// clang-format on

}  // namespace

std::span<const KeyBinding> key_table() { return kKeyTable; }

std::vector<HelpRow> help_rows(const std::string& scenes_folder, const std::string& pictures_folder) {
    std::vector<HelpRow> rows;
    // The string_views point into constant literals and are copied into owned strings for the
    // help.
    for (const KeyBinding& b : kKeyTable) rows.push_back({std::string(b.keys), std::string(b.action)});
    rows.push_back({"Scenes folder", scenes_folder});
    rows.push_back({"Pictures folder", pictures_folder});
    return rows;
}

bool handle_keys(App& app, FrameInput& in) {
    using platform::is_key_pressed;
    using platform::key_press_modifiers;
    // Read once at the top, so the same text both opens the search (a "/") and is typed into an
    // open search.
    const std::string typed = platform::take_typed_text();
    // Control tells the chords apart: Ctrl+F opens the search here, and F without Control is left
    // for the step key.
    const auto plain = [](Key k) { return is_key_pressed(k) && !key_press_modifiers(k).control; };
    const auto control = [](Key k) { return is_key_pressed(k) && key_press_modifiers(k).control; };
    MenuState& menu = app.menu;
    // A local copy, so that closing the search can consume the press: with the search and a menu
    // open, one Esc closes only the search.
    bool escape = is_key_pressed(Key::Escape);

    in.typing = menu.search_open;
    if (menu.search_open) {
        if (escape) {
            close_search(menu);
            escape = false;
        } else {
            if (is_key_pressed(Key::Backspace)) erase_search_character(menu);
            if (is_key_pressed(Key::Up)) move_search_highlight(menu, -1);
            if (is_key_pressed(Key::Down)) move_search_highlight(menu, 1);
            // Typed text goes in after Backspace and the arrows, and Enter is read last, so a
            // result picked this frame includes this frame's letters.
            type_into_search(menu, typed);
            if (is_key_pressed(Key::Enter)) pick_search_result(menu);
        }
    } else if (control(Key::F) || plain(Key::Slash) || typed.find('/') != std::string::npos) {
        // The "/" that opened the field is not part of the search.
        open_search(menu);
        // Opening the search hides the help and marks the rest of this frame as typing, so the H,
        // Space, R and digit checks below skip it.
        app.help_open = false;
        in.typing = true;
    }

    // F1 toggles always, but H only when not typing, so an "h" typed into the search leaves the
    // help alone.
    if (is_key_pressed(Key::F1) || (!in.typing && plain(Key::H))) app.help_open = !app.help_open;
    // The else-if chain closes only the topmost open layer on each press.
    if (escape) {
        if (app.help_open) {
            app.help_open = false;
        } else if (menu.scenes_open) {
            menu.scenes_open = false;
        } else if (menus_open(menu)) {
            close_menus(menu);
        }
    }

    if (menu.scenes_open) {
        // The page changes only while the scene list is open.
        if (is_key_pressed(Key::PageUp)) app.scene_list.page -= 1;
        if (is_key_pressed(Key::PageDown)) app.scene_list.page += 1;
    }
    if (!in.typing) {
        if (plain(Key::Space)) app.paused = !app.paused;
        if (plain(Key::R)) app.free_placement = !app.free_placement;
        if (plain(Key::Digit1)) app.render_mode = 0;
        if (plain(Key::Digit2)) app.render_mode = 1;
        if (plain(Key::Digit3)) app.render_mode = 2;
    }
    // F5, F11 and Home are not letters, so they act even while typing.
    if (is_key_pressed(Key::F5)) app.faint_vapour = !app.faint_vapour;
    if (is_key_pressed(Key::F11)) {
        app.fullscreen = !app.fullscreen;
        platform::set_fullscreen(app.fullscreen);
    }
    if (is_key_pressed(Key::Home)) {
        show_whole_canvas(app);
        // True tells the caller that the view was reset this frame.
        return true;
    }
    return false;
}

}  // namespace graincove
