// Undo, redo, save, load, one step, screenshot and the notice.
//
// [SECTION] Notice
// [SECTION] Undo levels of the frame's actions
// [SECTION] Save and load
// [SECTION] Screenshot
// [SECTION] Keys and dropped files

#include "app/session.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <vector>

#include "app/app.h"
#include "app/scene_io.h"
#include "app/user_folders.h"
#include "app/view.h"
#include "controls/layout.h"
#include "platform/platform.h"
#include "rendering/hud.h"
#include "rendering/thumbnail.h"
#include "simulation/scene_thumbnail.h"

namespace graincove {

using namespace platform;

// =============================================================================
// [SECTION] Notice
// =============================================================================

void show_notice(App& app, std::string text, bool failure, double seconds) {
    // Failures are also printed on standard error, with the program's name in front.
    if (failure) std::fprintf(stderr, "graincove: %s\n", text.c_str());
    // A failure stays at least kFailureNoticeSeconds: asking for 2 s gives 6 s, while asking for
    // 10 s gives 10 s. Other notices last exactly the seconds given.
    app.notice.until = get_time() + (failure ? std::max(seconds, kFailureNoticeSeconds) : seconds);
    app.notice.failure = failure;
    app.notice.text = std::move(text);
}

void draw_notice(const Notice& notice, float k) {
    // An empty notice, or one whose time has passed, draws nothing.
    if (notice.text.empty() || get_time() >= notice.until) return;
    const SimSettings& s = settings();
    std::uint16_t size = ui_font_size(16, k);
    TextDimensions d = measure_text(notice.text, size);
    const float pad = 8.0f * k;
    // A long path or a long list of changed settings shrinks to the canvas.
    const float room = s.canvas_width - 4.0f * pad;
    if (d.width > room && room > 0.0f) {
        // The size shrinks in proportion to the room: size 16, width 800 and room 600 give
        // floor(16 × 600 / 800) = 12, and never less than 1. The text is measured again because
        // its width does not scale exactly.
        size = static_cast<std::uint16_t>(std::max(1.0f, std::floor(static_cast<float>(size) * room / d.width)));
        d = measure_text(notice.text, size);
    }
    const float x = (s.canvas_width - d.width) * 0.5f;
    // Centred just above the palette, clear of the panels along the top.
    const float baseline = s.canvas_height - bottom_panel_height(k) - 24.0f * k;
    // The backing box reaches pad beyond the text on every side; its top is the baseline minus the
    // text's offset above it.
    draw_rectangle(x - pad, baseline - d.offset_y - pad, d.width + 2.0f * pad, d.height + 2.0f * pad,
                   {0.05f, 0.06f, 0.07f, 0.88f});
    const Color colour = notice.failure ? Color{1.0f, 0.55f, 0.5f, 1.0f} : Color{1.0f, 1.0f, 1.0f, 0.95f};
    draw_text(notice.text, x, baseline, size, colour);
}

// =============================================================================
// [SECTION] Undo levels of the frame's actions
// =============================================================================

void record_stroke(App& app, const BrushInput& brush) {
    // Only the first frame of a press that has a button down over the area records a level;
    // stroke_recorded holds until no button is down, or until undo, redo or a load clears it.
    if (app.stroke_recorded || !(brush.left_down || brush.right_down) || !brush.area.contains(brush.pointer)) return;
    app.history.record(app.simulation, app.menu);
    app.stroke_recorded = true;
}

ClickUndo begin_click_undo(App& app, bool preset) {
    // A preset replaces the particles, so the level must be recorded before the handler runs.
    if (preset) app.history.record(app.simulation, app.menu);
    return {current_scene_globals(app.simulation), app.menu.slots, preset};
}

void end_click_undo(App& app, const ClickUndo& before) {
    if (before.preset) return;
    // Only a change of settings or slots by the handler records a level. That level pairs the
    // current particles with the settings and slots noted before, so undo restores the old choice
    // and leaves the particles alone.
    if (settings() != before.globals.settings || app.menu.slots != before.slots) {
        app.history.record(app.simulation, before.globals, before.slots);
    }
}

// =============================================================================
// [SECTION] Save and load
// =============================================================================

namespace {

// The frame's pointer values after the view or the canvas changed under
// them: no drag from the old view to the new one.
void refresh_pointer(App& app, FrameInput& in) {
    in.ui_scale = current_ui_scale();
    // Both mouse positions are recomputed with the new cameras. The last world position is moved
    // along with them, and the drag is zeroed, so the next frame's movement starts from here.
    in.ui_mouse = screen_to_world(ui_camera(), in.mouse);
    in.world_mouse = screen_to_world(world_camera(app.camera_target, app.camera_zoom), in.mouse);
    app.last_mouse_world = in.world_mouse;
    in.world_drag = {};
}

// Writes `bytes` as `name` in `folder`, made when needed; the notice gives
// the whole path (for 4 s), or why nothing was written. The scene in the
// window is untouched either way.
void save_into(App& app, const FolderLookup& folder, const std::string& name, std::span<const std::uint8_t> bytes,
               const std::string& empty_reason = {}) {
    // The first failure wins, in this order: no folder found, nothing to write, folder not made,
    // write refused.
    std::string error = folder.error;
    if (error.empty() && bytes.empty()) error = empty_reason;
    if (error.empty()) error = make_folder(folder.path);
    // Without a folder the bare name is used, so the failure notice still names the file.
    const std::string path = folder.ok() ? folder.path + "/" + name : name;
    if (error.empty()) error = write_file_replacing(path, bytes);
    if (error.empty()) {
        show_notice(app, "Saved " + path, false, kLongNoticeSeconds);
    } else {
        show_notice(app, "Cannot save " + path + ": " + error, true);
    }
}

}  // namespace

void save_scene(App& app) {
    const std::string name = timestamped_file_name(std::time(nullptr), kSceneExtension);
    // The file carries the view (slots, camera target and zoom) and a PNG thumbnail of the
    // particles in the current simulation area.
    const SceneSection sections[] = {
        encode_view_section({app.menu.slots, app.camera_target, app.camera_zoom}),
        thumbnail_section(encode_png(scene_thumbnail_image(app.simulation.particles, current_simulation_area()))),
    };
    const std::vector<std::uint8_t> file =
        encode_scene_file(app.simulation, current_scene_globals(app.simulation), sections);
    save_into(app, scenes_folder(), name, file);
}

bool load_scene(App& app, const std::string& path, bool undoable) {
    const std::string name = file_name_of(path);
    const FileRead read = read_file(path);
    if (!read.error.empty()) {
        show_notice(app, "Cannot load " + name + ": " + read.error, true);
        return false;
    }
    // The decoder is given the particle buffer's capacity.
    SceneDecode decoded = decode_scene_file(read.bytes, app.simulation.particles.capacity());
    ViewDecode view;
    // The view is decoded only from a file that decoded, and why holds whichever reason applies.
    if (decoded.ok()) view = decode_view_section(decoded.scene.sections, decoded.scene.globals.settings);
    const std::string& why = decoded.ok() ? view.error : decoded.error;
    // Every refusal returns before anything is changed, so the scene in the window stays as it
    // was.
    if (!why.empty()) {
        show_notice(app, "Cannot load " + name + ": " + why, true);
        return false;
    }
    // The undo level is recorded before install_scene, so it holds the scene being replaced.
    if (undoable) app.history.record(app.simulation, app.menu);
    // The simulation area comes from the loaded file's own settings.
    install_scene(app.simulation, decoded.scene, simulation_area_for(decoded.scene.globals.settings));
    app.menu.slots = view.view.slots;
    app.camera_target = view.view.camera_target;
    app.camera_zoom = view.view.camera_zoom;
    // Leftover frame time would otherwise step the new scene at once, and a held button starts a
    // new undo level.
    app.step_accumulator = 0.0f;
    app.stroke_recorded = false;
    show_notice(app, "Loaded " + name);
    return true;
}

void load_from_command_line(App& app, int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // Empty arguments and options (a leading '-') are skipped; the first other argument is
        // loaded without an undo level.
        if (arg.empty() || arg.front() == '-') continue;
        load_scene(app, std::string(arg), false);
        for (int j = i + 1; j < argc; ++j) {
            // Any later argument not starting with '-' is reported and ignored, an empty one
            // included.
            if (argv[j][0] != '-') std::fprintf(stderr, "graincove: one scene at a time; %s is not loaded\n", argv[j]);
        }
        return;
    }
}

// =============================================================================
// [SECTION] Screenshot
// =============================================================================

void save_screenshot(App& app) {
    Image image;
    image.width = static_cast<int>(screen_width());
    image.height = static_cast<int>(screen_height());
    image.rgba = read_pixels(0, 0, image.width, image.height);
    // The framebuffer's alpha is whatever blending left there; a picture of
    // the window is opaque.
    for (std::size_t i = 3; i < image.rgba.size(); i += 4) image.rgba[i] = 255;
    const std::string name = timestamped_file_name(std::time(nullptr), ".png");
    const std::vector<std::uint8_t> png = encode_png(image);
    // A window with no pixels encodes to nothing, and the notice then gives this reason.
    save_into(app, pictures_folder(), name, png, "the window has no pixels to save");
}

// =============================================================================
// [SECTION] Keys and dropped files
// =============================================================================

void handle_session_input(App& app, FrameInput& in) {
    if (!is_mouse_button_down(MouseButton::Left) && !is_mouse_button_down(MouseButton::Right)) {
        // A stroke ends when neither button is held, so the next press records a new level.
        app.stroke_recorded = false;
    }
    // Chords are judged by the modifiers held at the press itself.
    const auto chord = [](Key key, bool shift) {
        const KeyModifiers m = key_press_modifiers(key);
        // Shift must match exactly, so Ctrl+Z is undo and Ctrl+Shift+Z is redo.
        return is_key_pressed(key) && m.control && m.shift == shift;
    };
    // The canvas size is noted before undo or redo, so a level that changed it can be detected.
    const float canvas_width = settings().canvas_width;
    const float canvas_height = settings().canvas_height;
    bool scene_changed = false;

    const bool undo = chord(Key::Z, false);
    const bool redo = chord(Key::Z, true) || chord(Key::Y, false) || chord(Key::Y, true);
    if (undo || redo) {
        // False means there was no level to move to, and only a notice is shown.
        if (redo ? app.history.redo(app.simulation, app.menu) : app.history.undo(app.simulation, app.menu)) {
            scene_changed = true;
            // A stroke still held goes on as a new action.
            app.stroke_recorded = false;
            app.step_accumulator = 0.0f;
            if (settings().canvas_width != canvas_width || settings().canvas_height != canvas_height) {
                // The restored level had a different canvas size, so the view is fitted to the
                // whole canvas again.
                show_whole_canvas(app);
            }
        } else {
            show_notice(app, redo ? "Nothing to redo" : "Nothing to undo");
        }
    }
    if (chord(Key::S, false) || chord(Key::S, true)) save_scene(app);
    // Each dropped file loads in turn as its own undo level, so the last good one ends up shown;
    // |= keeps any success.
    for (const std::string& path : take_dropped_paths()) scene_changed |= load_scene(app, path, true);
    // The pointer is refreshed once, after all of the frame's changes.
    if (scene_changed) refresh_pointer(app, in);

    // F steps once only while paused, not while typing, and not with Ctrl held.
    in.step_once = app.paused && !in.typing && is_key_pressed(Key::F) && !key_press_modifiers(Key::F).control;
    in.screenshot = is_key_pressed(Key::F12);
    in.clip_key = is_key_pressed(Key::F9);
}

}  // namespace graincove
