#pragma once
// Thin platform layer over GLFW 3 and OpenGL 3.3 core (through libepoxy):
// one window, per-frame input and time, 2-D cameras, batched immediate-mode
// drawing, text from an embedded TTF, textures, meshes with custom
// materials, and access to the GL context for instanced drawing.
//
// All functions must be called on the thread that opened the window.
// Coordinates given to the drawing functions are in the units of the current
// camera (window pixels, y down, under the default camera).

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/vec2.h"
#include "platform/image.h"

namespace graincove {

/// A rectangle of the window in pixels, top-left origin.
struct Viewport {
    std::int32_t x = 0, y = 0, w = 1, h = 1;
    constexpr bool operator==(const Viewport&) const = default;
};

}  // namespace graincove

namespace graincove::platform {

// =============================================================================
// Window
// =============================================================================

struct WindowConfig {
    std::string title = "graincove";
    int width = 1280;
    int height = 720;
    bool resizable = true;
    bool high_dpi = false;
    int sample_count = 1;
    bool fullscreen = false;
    std::vector<Image> icons;
    /// Draw-call batch capacities (vertices, indices) of the immediate-mode
    /// batcher; a full batch is flushed.
    std::size_t max_vertices = 10000;
    std::size_t max_indices = 5000;
};

/// Opens the window and its GL context; stops the program with a message on
/// failure (no display, no GL 3.3).
void open_window(const WindowConfig& config);
/// Closes the window and releases every GL object of the layer.
void close_window();
/// True once the user asked to close the window.
bool window_should_close();
/// Ends the frame: flushes the batch, swaps buffers, polls events, advances
/// time and the per-frame input state.
void next_frame();
/// Raises the batcher capacities (vertices, indices).
void set_drawcall_buffer_capacity(std::size_t max_vertices, std::size_t max_indices);

float screen_width();   ///< logical pixels
float screen_height();  ///< logical pixels
void set_fullscreen(bool on);
bool is_fullscreen();
/// Resizes the window (logical pixels) and waits briefly until the window
/// system reports the new size.
void set_window_size(int width, int height);

// =============================================================================
// Time
// =============================================================================

double get_time();       ///< seconds since the window opened
float get_frame_time();  ///< seconds the last frame took
int get_fps();           ///< frames per second, from the last frame time

// =============================================================================
// Input (state of the current frame)
// =============================================================================

/// The keys the program reads, and only those (the window layer tracks no
/// others). Text typed into a field arrives through `take_typed_text`.
enum class Key {
    Space, R, F5, F11, Digit1, Digit2, Digit3, LeftShift, RightShift, Escape, Z, Y, S, F, F12,
    F1, H, Home, Enter, Backspace, Up, Down, Slash, PageUp, PageDown, F9,
};
inline constexpr int kKeyCount = 26;
static_assert(static_cast<int>(Key::F9) + 1 == kKeyCount);
enum class MouseButton { Left, Right, Middle };

bool is_key_pressed(Key key);  ///< went down since the previous frame
bool is_key_down(Key key);
/// Modifier keys held at a key press.
struct KeyModifiers {
    bool control = false;
    bool shift = false;
};
/// The modifiers held when `key` last went down since the previous frame
/// (none when it did not): a quick chord is pressed and released between
/// two frames, so the modifiers' state at the frame would miss it.
KeyModifiers key_press_modifiers(Key key);
bool is_mouse_button_pressed(MouseButton button);
bool is_mouse_button_down(MouseButton button);
Vec2 mouse_position();  ///< window logical pixels
Vec2 mouse_wheel();     ///< wheel amount of this frame (y: + away from the user)
/// Paths of the files dropped on the window since the last call, in the
/// order they arrived.
std::vector<std::string> take_dropped_paths();
/// Characters typed since the last call (UTF-8, in order); control keys
/// such as Backspace and Enter are not in it.
std::string take_typed_text();

// =============================================================================
// Cameras
// =============================================================================

/// clip = ((p - target) x zoom with y flipped) + offset, drawn into `viewport`
/// (window pixels, top-left origin); no viewport = the whole window.
struct Camera2D {
    Vec2 zoom{1.0f, 1.0f};
    Vec2 target;
    Vec2 offset;
    float rotation = 0.0f;  ///< degrees
    std::optional<Viewport> viewport;
};

/// Makes the camera current (flushes the batch first).
void set_camera(const Camera2D& camera);
/// Window pixels, origin top-left, y down, whole window.
void set_default_camera();
/// Window position to camera (world) position through the camera's viewport.
Vec2 screen_to_world(const Camera2D& camera, Vec2 screen);
/// The GL viewport in use, window pixels with a top-left origin.
Viewport current_viewport();
/// Sets the GL viewport from a top-left-origin rectangle (GL counts from the
/// bottom-left); for raw GL drawing.
void apply_gl_viewport(const Viewport& viewport);

// =============================================================================
// Immediate drawing (batched)
// =============================================================================

struct Color {
    float r = 1, g = 1, b = 1, a = 1;
};

void clear_background(Color color);
void draw_rectangle(float x, float y, float w, float h, Color color);
void draw_rectangle_lines(float x, float y, float w, float h, float thickness, Color color);
void draw_line(float x1, float y1, float x2, float y2, float thickness, Color color);
void draw_circle(float x, float y, float radius, Color color);
void draw_circle_lines(float x, float y, float radius, float thickness, Color color);
void draw_triangle(Vec2 a, Vec2 b, Vec2 c, Color color);

// =============================================================================
// Text (embedded DejaVu Sans)
// =============================================================================

struct TextDimensions {
    float width = 0;
    float height = 0;
    float offset_y = 0;  ///< distance from the top of the text to its baseline
};

/// Size of `text` at an integer font size (camera units at scale 1).
TextDimensions measure_text(std::string_view text, std::uint16_t font_size, float font_scale = 1.0f);
/// Draws `text` with its baseline at y.
void draw_text(std::string_view text, float x, float baseline_y, std::uint16_t font_size, Color color,
               float font_scale = 1.0f);

// =============================================================================
// Textures
// =============================================================================

struct Texture2D {
    unsigned id = 0;
    int width = 0;
    int height = 0;
};

/// Decodes PNG bytes (RGBA8); nullopt when they do not decode.
std::optional<Image> decode_png(std::span<const std::uint8_t> bytes);
/// Encodes an RGBA8 image as PNG bytes; empty when the image is not whole
/// (no pixels, or fewer bytes than width x height x 4).
std::vector<std::uint8_t> encode_png(const Image& image);
Texture2D load_texture(const Image& image);
void set_texture_filter_nearest(const Texture2D& texture);
/// Frees the texture's GL object (flushing pending draws first); `texture`
/// is empty afterwards.
void unload_texture(Texture2D& texture);
void draw_texture(const Texture2D& texture, float x, float y, float w, float h, Color tint = {});

// =============================================================================
// Meshes with a custom material
// =============================================================================

/// Vertex of a mesh: position, texcoord, colour bytes, normal.
struct Vertex {
    float position[3];
    float texcoord[2];
    std::uint8_t color[4];
    float normal[4];
};

/// A shader program whose vertex stage reads `position`, `texcoord`,
/// `color0` (the colour bytes, not normalised) and the uniforms `Model` and
/// `Projection`. Blending: source alpha, one minus source alpha.
struct Material {
    unsigned program = 0;
};

/// Compiles and links; nullopt with the compiler's log in `error` on failure.
std::optional<Material> load_material(std::string_view vertex_source, std::string_view fragment_source,
                                      std::string* error = nullptr);
void gl_use_material(const Material& material);
void gl_use_default_material();
/// Draws a mesh under the current camera and material.
void draw_mesh(std::span<const Vertex> vertices, std::span<const std::uint16_t> indices);

// =============================================================================
// Raw GL access
// =============================================================================

/// Sends every pending batched draw to GL, so that raw GL calls that follow
/// draw on top of it. The batcher re-binds all of its own state on the next
/// flush, so raw GL users need not restore anything but the viewport.
void flush_draws();
/// Whether the context supports instanced drawing (checked once at open).
bool supports_instancing();

/// Reads back the framebuffer as RGBA8, rows top to bottom (tests).
std::vector<std::uint8_t> read_pixels(int x, int y, int w, int h);

// =============================================================================
// Process
// =============================================================================

/// Prints `message` to standard error and ends the process with status 1.
[[noreturn]] void fatal(std::string_view message);

}  // namespace graincove::platform
