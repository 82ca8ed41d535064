#pragma once
// The App that lives for the whole run and its interactive frame loop.

#include <cstdint>
#include <memory>
#include <vector>

#include "app/clip_recording.h"
#include "app/scene_list.h"
#include "app/session.h"
#include "controls/element_card.h"
#include "controls/help_overlay.h"
#include "controls/history.h"
#include "controls/menu_state.h"
#include "core/vec2.h"
#include "platform/platform.h"
#include "rendering/renderer.h"
#include "simulation/simulation.h"

namespace graincove {

/// Everything the interactive program keeps across frames. Persistent state
/// only; per-frame values live in `FrameInput`.
struct App {
    Simulation simulation;
    /// Created after the draw-call capacity is raised, before the logo.
    std::unique_ptr<Renderer> renderer;
    platform::Texture2D logo;
    /// Palette selection, selected entry, active tool, the twelve menu
    /// selection slots, menu bar open, open menu, presets open.
    MenuState menu;
    /// Every palette entry's card, derived from the tables at start-up.
    ElementGuide guide = build_element_guide();
    bool paused = false;
    bool free_placement = false;      ///< R: placement skips the overlap test
    bool faint_vapour = false;        ///< F5: vapour drawn at a tenth of its alpha
    std::uint8_t render_mode = 0;     ///< 0 Normal, 1 Bloom, 2 Smooth Metaball
    bool fullscreen = false;
    bool interface_press_latch = false;
    Vec2 camera_target;               ///< world point at the centre of the view
    float camera_zoom = 1.0f;         ///< within [0.25, max_zoom]
    float brush_radius = 26.0f;       ///< world units, within [6, 640]
    float step_accumulator = 0.0f;    ///< seconds of simulated time owed
    Vec2 last_mouse;                  ///< window pixels
    Vec2 last_mouse_world;            ///< world units

    // -- Undo, save and load (app/session.h) --------------------------------
    UndoHistory history;
    bool stroke_recorded = false;     ///< the stroke of the current press has its undo level
    Notice notice;                    ///< "Saved <file>", a refused file, ...

    // -- Finding one's way -----------------------------------------------------
    bool help_open = false;           ///< F1 / H: the key table over the canvas
    std::vector<HelpRow> help_rows;   ///< made at start-up (they name the folders)
    SceneListState scene_list;        ///< the "Scenes" panel

    ClipRecording clip;               ///< F9: the clip recording or being written

    /// Start sequence after the window is open: simulation, draw-call
    /// capacity, renderer, logo texture. Interactive fields start as the
    /// frame loop expects them.
    App();

    /// One interactive frame, up to (not including) the frame hand-over.
    void frame();
};

/// The whole canvas in view at zoom 1, as after a resolution choice.
void show_whole_canvas(App& app);

/// Values of one frame shared by the frame's stages.
struct FrameInput {
    float frame_time = 0.0f;
    float ui_scale = 1.0f;
    Vec2 mouse;               ///< window pixels
    Vec2 ui_mouse;            ///< canvas units
    Vec2 world_mouse;         ///< world units
    Vec2 world_drag;          ///< world mouse minus the previous frame's
    bool over_ui = false;
    bool consumed = false;    ///< the left press was used by the interface
    int preset = -1;          ///< preset picked this frame, -1 none
    Rect area;                ///< simulation area
    float simulation_ms = 0.0f;
    bool step_once = false;   ///< F while paused: one step this frame
    bool typing = false;      ///< the palette search takes the letter keys this frame
    bool screenshot = false;  ///< F12: a picture once the frame is drawn
    bool clip_key = false;    ///< F9: start or stop a clip
};

/// Clear colour of every frame, also the letterbox bars: (13, 15, 18) / 255.
inline constexpr platform::Color kClearColour{13.0f / 255.0f, 15.0f / 255.0f, 18.0f / 255.0f, 1.0f};

/// Background of the simulation area `area` (world units): fill, bottom edge,
/// and the 48-unit reference grid while there are at most 850 particles.
void draw_simulation_area(const Rect& area, std::size_t particle_count);

/// World camera: zoom (2 z / canvas width, 2 z / canvas height) about the
/// target, drawn into the letterbox viewport.
platform::Camera2D world_camera(Vec2 target, float zoom);
/// UI camera: canvas units over the letterbox viewport.
platform::Camera2D ui_camera();

/// Runs the program after the window is open: the benchmark when the options
/// ask for one, else the interactive loop until the window closes.
int run_app(int argc, char** argv);

}  // namespace graincove
