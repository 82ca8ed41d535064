// The App and the interactive frame loop.
//
// [SECTION] Cameras
// [SECTION] Calls into other modules
// [SECTION] Frame stages
// [SECTION] App
// [SECTION] Entry

#include "app/app.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "app/bench_config.h"
#include "app/keys.h"
#include "app/user_folders.h"
#include "app/benchmark.h"
#include "app/view.h"
#include "controls/brush.h"
#include "controls/layout.h"
#include "controls/menu_input.h"
#include "controls/menu_model.h"
#include "controls/menus_draw.h"
#include "core/settings.h"
#include "elements/element.h"
#include "platform/assets.h"
#include "rendering/hud.h"
#include "simulation/quality.h"
#include "simulation/step.h"

namespace graincove {

using namespace platform;

namespace {

constexpr float kBrushRadiusMin = 6.0f;
constexpr float kBrushRadiusMax = 640.0f;
constexpr float kZoomInFactor = 1.12f;
constexpr float kZoomOutFactor = 0.89285713f;  // 1 / 1.12 as stored
constexpr std::size_t kReferenceGridLimit = 850;

constexpr Color rgb255(int r, int g, int b, float a = 1.0f) {
    return {static_cast<float>(r) / 255.0f, static_cast<float>(g) / 255.0f, static_cast<float>(b) / 255.0f, a};
}

constexpr Color kAreaColour = rgb255(17, 19, 23);
constexpr Color kAreaEdgeColour = rgb255(43, 47, 54);
constexpr Color kGridColour = rgb255(25, 28, 33, 90.0f / 255.0f);

/// Brush ring colour by active tool: "Drag", "Heat", "Cool", "Mix", place.
constexpr Color kBrushColours[5] = {
    {0.52f, 0.82f, 1.0f, 0.32f}, {1.0f, 0.45f, 0.14f, 0.38f}, {0.43f, 0.75f, 1.0f, 0.38f},
    {0.7f, 0.52f, 1.0f, 0.34f},  {1.0f, 1.0f, 1.0f, 0.28f},
};
constexpr Color kFreePlacementRing{1.0f, 0.32f, 0.32f, 0.55f};

}  // namespace

// =============================================================================
// [SECTION] Cameras
// =============================================================================

namespace {
Viewport letterbox() {
    const SimSettings& s = settings();
    return letterbox_viewport(screen_width(), screen_height(), s.canvas_width, s.canvas_height);
}
}  // namespace

Camera2D world_camera(Vec2 target, float zoom) {
    const SimSettings& s = settings();
    Camera2D camera;
    camera.zoom = {2.0f * zoom / s.canvas_width, 2.0f * zoom / s.canvas_height};
    camera.target = target;
    camera.viewport = letterbox();
    return camera;
}

Camera2D ui_camera() {
    const SimSettings& s = settings();
    Camera2D camera;
    camera.zoom = {2.0f / s.canvas_width, 2.0f / s.canvas_height};
    camera.target = {s.canvas_width * 0.5f, s.canvas_height * 0.5f};
    camera.viewport = letterbox();
    return camera;
}

void show_whole_canvas(App& app) {
    app.camera_target = {settings().canvas_width * 0.5f, settings().canvas_height * 0.5f};
    app.camera_zoom = 1.0f;
}

// =============================================================================
// [SECTION] Calls into other modules
// =============================================================================
// Each call site below is the one place where the frame loop hands over to
// another module.

namespace {

// --- Click handler, brush (src/controls) ---------------------------------------
bool call_click_handler(App& app, const FrameInput& in) {
    return handle_interface_click(in.ui_mouse, app.menu, app.simulation);
}

void call_apply_brush(App& app, const FrameInput& in) {
    BrushInput brush;
    brush.pointer = in.world_mouse;
    brush.drag = in.world_drag;
    brush.area = in.area;
    brush.entry = app.menu.selected_entry;
    brush.tool = app.menu.active_tool;
    brush.radius = app.brush_radius;
    brush.free_placement = app.free_placement;
    brush.left_down = is_mouse_button_down(MouseButton::Left);
    brush.right_down = is_mouse_button_down(MouseButton::Right);
    record_stroke(app, brush);
    apply_brush(app.simulation.particles, app.simulation.bonds, brush);
}

// --- Particle renderer -----------------------------------------------------------
void call_draw_particles(const App& app, const FrameInput& in) {
    app.renderer->draw_particles(app.simulation.particles, app.faint_vapour, in.area, app.camera_target,
                                 app.camera_zoom, app.render_mode);
}

// --- Hover pick --------------------------------------------------------------------
std::optional<std::size_t> call_hover_pick(const App& app, const FrameInput& in) {
    return pick_particle(app.simulation.particles, app.simulation.grid, in.world_mouse, in.area);
}

// --- Statistics panel and HUD ------------------------------------------------------
void call_statistics_and_hud(const App& app, const FrameInput& in, std::optional<std::size_t> hovered) {
    const Particle* particle = hovered ? &app.simulation.particles[*hovered] : nullptr;
    draw_particle_statistics(particle, in.ui_scale);
    std::vector<std::string> rows{brush_row(app.menu.selected_entry, app.menu.active_tool, app.brush_radius)};
    for (std::string& r : switch_rows(app.free_placement, app.faint_vapour)) rows.push_back(std::move(r));
    draw_hud(app.simulation.count(), in.simulation_ms, particle ? particle->element : kNoElement, app.render_mode,
             in.ui_scale, rows, clip_row(app.clip, get_time()));
}

// --- Clip (app/clip_recording.h) ----------------------------------------------
void report_clip(App& app, const std::optional<ClipNews>& news) {
    if (news) show_notice(app, news->text, news->failure, kLongNoticeSeconds);
}

// --- Settings menu and palette (src/controls) ----------------------------------
void call_draw_menus(const App& app, const FrameInput& in) { draw_menus(app.logo, app.menu, in.ui_mouse, app.guide); }

// --- Benchmark ----------------------------------------------------------------
// Reads the benchmark options and, when they ask for one, runs it and
// returns true: the program then ends whether or not the run finished.
bool call_benchmark(App& app, int argc, char** argv) {
    std::optional<BenchConfig> config = read_bench_config(argc, argv);
    if (!config) return false;
    run_benchmark(*config, *app.renderer);
    return true;
}

// =============================================================================
// [SECTION] Frame stages
// =============================================================================

void apply_world_camera(App& app) { set_camera(world_camera(app.camera_target, app.camera_zoom)); }


Vec2 to_world(const App& app, Vec2 screen) {
    return screen_to_world(world_camera(app.camera_target, app.camera_zoom), screen);
}

// Steps 1 to 12: camera, pointer, pan, menu hover, keys, wheel, frame rate.
void read_camera_and_input(App& app, FrameInput& in) {
    const SimSettings& s = settings();
    float zmax = max_zoom(s.canvas_width, s.canvas_height);
    if (std::isnan(app.camera_zoom)) app.camera_zoom = 1.0f;
    app.camera_zoom = std::clamp(app.camera_zoom, kMinZoom, zmax);
    apply_world_camera(app);

    in.frame_time = get_frame_time();
    in.mouse = mouse_position();
    in.ui_scale = current_ui_scale();
    in.ui_mouse = screen_to_world(ui_camera(), in.mouse);
    Vec2 previous_world_mouse = to_world(app, app.last_mouse);
    in.world_mouse = to_world(app, in.mouse);

    if (is_mouse_button_down(MouseButton::Middle) && !is_mouse_button_pressed(MouseButton::Middle)) {
        app.camera_target -= in.world_mouse - previous_world_mouse;
        in.world_mouse = to_world(app, in.mouse);
        apply_world_camera(app);
    }

    app.last_mouse = in.mouse;
    in.world_drag = in.world_mouse - app.last_mouse_world;

    update_menu_hover(app.menu, in.ui_mouse, in.ui_scale);

    if (handle_keys(app, in)) {
        // Home: the whole canvas, with no drag from the old view to the new.
        apply_world_camera(app);
        in.world_mouse = to_world(app, in.mouse);
        app.last_mouse_world = in.world_mouse;
        in.world_drag = {};
    }

    float w = mouse_wheel().y;
    if (w != 0.0f) {
        if (is_key_down(Key::LeftShift) || is_key_down(Key::RightShift)) {
            float f = 1.0f + std::min(std::max(std::abs(w), 1.0f) * 0.08f, 0.45f);
            if (w < 0.0f) f = 1.0f / f;
            app.brush_radius = std::min(kBrushRadiusMax, std::max(kBrushRadiusMin, app.brush_radius * f));
        } else {
            float factor = w > 0.0f ? kZoomInFactor : kZoomOutFactor;
            app.camera_zoom = std::min(zmax, std::max(kMinZoom, app.camera_zoom * factor));
            Vec2 after = to_world(app, in.mouse);
            app.camera_target += in.world_mouse - after;
            in.world_mouse = to_world(app, in.mouse);
            apply_world_camera(app);
            in.world_drag = in.world_mouse - app.last_mouse_world;
        }
    }

    app.last_mouse_world = in.world_mouse;

    int fps = get_fps();
    runtime().measured_fps = fps < 1 ? 60.0f : static_cast<float>(fps);
}

// Steps 13 to 18: "Clear", over-interface test, latch, preset, click handler.
void handle_interface(App& app, FrameInput& in) {
    bool pressed = is_mouse_button_pressed(MouseButton::Left);
    float k = in.ui_scale;
    if (pressed && app.help_open) {
        // A click puts the help away and does nothing else.
        app.help_open = false;
        app.interface_press_latch = true;
        in.consumed = true;
        pressed = false;
    }
    if (pressed && scenes_button_rect(k).contains(in.ui_mouse)) {
        toggle_scene_list(app);
        app.interface_press_latch = true;
        in.consumed = true;
    } else if (pressed && app.menu.scenes_open) {
        if (scene_list_click(app, in.ui_mouse, k)) {
            app.interface_press_latch = true;
            in.consumed = true;
            if (!app.menu.scenes_open) {
                // A scene was loaded: the view and the canvas are its own.
                in.ui_scale = k = current_ui_scale();
                in.ui_mouse = screen_to_world(ui_camera(), in.mouse);
                apply_world_camera(app);
                in.world_mouse = to_world(app, in.mouse);
                app.last_mouse_world = in.world_mouse;
                in.world_drag = {};
            }
        } else {
            app.menu.scenes_open = false;  // a press elsewhere puts the list away and does what it does
        }
    }
    if (pressed && clear_button_rect(k).contains(in.ui_mouse)) {
        app.history.record(app.simulation, app.menu);
        app.simulation.clear();
        app.step_accumulator = 0.0f;
        in.consumed = true;
    }

    in.over_ui = over_ui(app.menu, in.ui_mouse, settings().canvas_width, settings().canvas_height, k);

    if (!is_mouse_button_down(MouseButton::Left)) {
        app.interface_press_latch = false;
    } else if (pressed && in.over_ui) {
        app.interface_press_latch = true;
    }

    if (pressed) in.preset = preset_at(app.menu, in.ui_mouse, k).value_or(-1);

    const float canvas_width_before = settings().canvas_width;
    const float canvas_height_before = settings().canvas_height;
    if (pressed && !in.consumed) {
        const bool reset = app.menu.menu_bar_open && settings_item_rect(kResetSettingsItem, k).contains(in.ui_mouse);
        const ClickUndo before = begin_click_undo(app, in.preset >= 0);
        in.consumed = call_click_handler(app, in);
        end_click_undo(app, before);
        if (in.preset >= 0 || reset) {
            // Say what the click changed: gravity or a -100 C ambient left
            // behind by a preset otherwise surprise the next pour.
            std::string changed = settings_change_summary(before.globals.settings, settings());
            if (!changed.empty()) show_notice(app, std::move(changed), false, kLongNoticeSeconds);
        }
    }
    const bool canvas_changed =
        settings().canvas_width != canvas_width_before || settings().canvas_height != canvas_height_before;

    if (in.preset < 0 && canvas_changed) {
        // A new resolution: the old target would leave the new canvas off
        // centre (or out of view); show all of it.
        show_whole_canvas(app);
        apply_world_camera(app);
        in.world_mouse = to_world(app, in.mouse);
        app.last_mouse_world = in.world_mouse;
        in.world_drag = {};
    } else if (in.preset >= 0) {
        // The click handler built the scene (and may have changed the canvas):
        // show the whole new canvas.
        app.step_accumulator = 0.0f;
        const SimSettings& s = settings();
        float cw = s.canvas_width, ch = s.canvas_height;
        show_whole_canvas(app);
        if (in.preset != 0) {
            // Zoomed in on the scene, which is centred in the simulation
            // area: above the palette panel, whose height grows with the UI
            // scale (4608 units on the 64K canvas in a 720-pixel window).
            float area_height = ch - bottom_panel_height(current_ui_scale());
            float visible = std::min(area_height, 8640.0f);
            app.camera_zoom = std::min(max_zoom(cw, ch), std::max(1.0f, ch / visible));
            app.camera_target.y = area_height * 0.5f;
        }
        apply_world_camera(app);
        in.world_mouse = to_world(app, in.mouse);
        app.last_mouse_world = in.world_mouse;
        in.world_drag = {};
    }
}

// Steps 19 to 22: brush and fixed steps.
void run_steps(App& app, FrameInput& in) {
    in.area = current_simulation_area();
    double t0 = get_time();
    int limit = step_limit(runtime().measured_fps, settings().cull_physics);
    StepPlan plan = plan_frame_steps(app.paused, in.frame_time, app.step_accumulator, limit);
    app.step_accumulator = plan.accumulator;
    // Paused, the brush still acts once a frame and F runs one step.
    const bool brush_due = plan.due > 0 || app.paused;
    if (brush_due && !in.over_ui && !in.consumed && !app.interface_press_latch) call_apply_brush(app, in);
    const int steps = in.step_once ? 1 : plan.steps;
    for (int i = 0; i < steps; ++i) choose_quality_and_step(app.simulation, in.area, kStepDt);
    in.simulation_ms = static_cast<float>((get_time() - t0) * 1000.0);
}

void draw_brush_cursor(const App& app, const FrameInput& in) {
    if (!in.area.contains(in.world_mouse)) return;
    std::size_t tool = std::min<std::size_t>(app.menu.active_tool, kToolPlace);
    draw_circle_lines(in.world_mouse.x, in.world_mouse.y, app.brush_radius, 2.0f, kBrushColours[tool]);
    if (tool == kToolPlace && app.free_placement)
        draw_circle_lines(in.world_mouse.x, in.world_mouse.y, app.brush_radius + 3.0f, 1.5f, kFreePlacementRing);
}

void draw_pause_overlay(float k) {
    float cw = settings().canvas_width;
    std::uint16_t title_size = ui_font_size(30, k);
    TextDimensions title = measure_text("PAUSED", title_size);
    float baseline = 36 * k + 32 * k;
    draw_text("PAUSED", (cw - title.width) / 2, baseline, title_size, {1, 1, 1, 0.85f});
    std::uint16_t hint_size = ui_font_size(16, k);
    TextDimensions hint = measure_text("Space to resume", hint_size);
    draw_text("Space to resume", (cw - hint.width) / 2, baseline + title.height + 3 * k, hint_size, {1, 1, 1, 0.55f});
}

// Steps 23 to 29.
void draw_frame(App& app, const FrameInput& in) {
    clear_background(kClearColour);
    apply_world_camera(app);
    draw_simulation_area(in.area, app.simulation.count());
    call_draw_particles(app, in);
    draw_brush_cursor(app, in);

    std::optional<std::size_t> hovered = call_hover_pick(app, in);

    set_camera(ui_camera());
    call_statistics_and_hud(app, in, hovered);
    call_draw_menus(app, in);
    if (app.paused) draw_pause_overlay(in.ui_scale);
    // The panels a user opened lie over everything else.
    draw_scene_list(app, in.ui_mouse, in.ui_scale);
    if (app.help_open) draw_help(app.help_rows, settings().canvas_width, settings().canvas_height, in.ui_scale);
}

}  // namespace

// =============================================================================
// [SECTION] App
// =============================================================================

void draw_simulation_area(const Rect& a, std::size_t particle_count) {
    draw_rectangle(a.x, a.y, a.w, a.h, kAreaColour);
    draw_line(a.x, a.h - 0.5f, a.w, a.h - 0.5f, 2.0f, kAreaEdgeColour);
    if (particle_count > kReferenceGridLimit) return;
    for (float x = 0.0f; x < a.w; x += 48.0f) draw_line(x, 0.0f, x, a.h, 1.0f, kGridColour);
    for (float y = 0.0f; y < a.h; y += 48.0f) draw_line(0.0f, y, a.w, y, 1.0f, kGridColour);
}

App::App() : simulation(kMaxParticles) {
    set_drawcall_buffer_capacity(65537, 98305);
    renderer = std::make_unique<Renderer>();
    std::optional<Image> logo_image = decode_png(assets::logo_png_for_texture());
    if (!logo_image) fatal("graincove logo must decode");
    logo = load_texture(*logo_image);
    set_texture_filter_nearest(logo);

    menu.slots = initial_menu_slots();
    const FolderLookup scenes = scenes_folder();
    const FolderLookup pictures = pictures_folder();
    help_rows = graincove::help_rows(scenes.ok() ? scenes.path : scenes.error, pictures.ok() ? pictures.path : pictures.error);
    const SimSettings& s = settings();
    camera_target = {s.canvas_width * 0.5f, s.canvas_height * 0.5f};
    last_mouse = mouse_position();
    last_mouse_world = to_world(*this, last_mouse);
}

void App::frame() {
    runtime().screen_height = screen_height();
    FrameInput in;
    read_camera_and_input(*this, in);
    handle_session_input(*this, in);
    handle_interface(*this, in);
    run_steps(*this, in);
    if (in.clip_key) report_clip(*this, toggle_clip(clip, get_time()));
    draw_frame(*this, in);
    if (in.screenshot) save_screenshot(*this);
    // The clip, like the picture, is the window without the notice.
    report_clip(*this, update_clip(clip, get_time()));
    draw_notice(notice, in.ui_scale);
}

// =============================================================================
// [SECTION] Entry
// =============================================================================

int run_app(int argc, char** argv) {
    runtime().screen_height = screen_height();
    // GRAINCOVE_THREADS=N sets the step's threads; an unusable value is
    // named and the default (one per hardware thread) kept.
    if (const char* threads = std::getenv("GRAINCOVE_THREADS")) {
        const unsigned n = parse_lanes(threads);
        if (n == 0) {
            std::fprintf(stderr, "GRAINCOVE_THREADS=%s is not a thread count from 1 to %u; using %u\n", threads,
                         kMaxLanes, hardware_lanes());
        } else {
            set_step_threads(n);
        }
    }
    App app;
    if (call_benchmark(app, argc, argv)) return 0;
    load_from_command_line(app, argc, argv);
    if (clip_requested(argc, argv)) report_clip(app, toggle_clip(app.clip, get_time()));
    while (!window_should_close()) {
        app.frame();
        next_frame();
    }
    // A clip still recording is written whole; the window is gone, so
    // standard error says where.
    if (const std::optional<ClipNews> news = end_clip(app.clip, get_time())) {
        std::fprintf(stderr, "graincove: %s\n", news->text.c_str());
    }
    return 0;
}

}  // namespace graincove
