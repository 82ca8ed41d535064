// Window, frame pacing, time and per-frame input on GLFW 3.
//
// [SECTION] State
// [SECTION] Callbacks
// [SECTION] Window
// [SECTION] Time
// [SECTION] Input
// [SECTION] Process

#include <epoxy/gl.h>
// GLFW after epoxy: epoxy provides the GL declarations GLFW would include.
#include <GLFW/glfw3.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "platform/internal.h"
#include "platform/platform.h"

namespace graincove::platform {

// =============================================================================
// [SECTION] State
// =============================================================================

namespace {

// Each slot index here is also the index into the button state arrays, and is_mouse_button_pressed
// reads that array at the MouseButton value. So the button order must match the MouseButton enum.
constexpr int kButtonCount = 3;

// key_slot turns a GLFW key into its position in this table, and is_key_pressed reads the state
// arrays at static_cast<std::size_t>(Key). So entry i must be the GLFW key for the Key whose value
// is i, and reordering either list shifts every key.
constexpr std::array<int, kKeyCount> kGlfwKeys{
    GLFW_KEY_SPACE, GLFW_KEY_R, GLFW_KEY_F5, GLFW_KEY_F11, GLFW_KEY_1,
    GLFW_KEY_2,     GLFW_KEY_3, GLFW_KEY_LEFT_SHIFT, GLFW_KEY_RIGHT_SHIFT, GLFW_KEY_ESCAPE,
    GLFW_KEY_Z,     GLFW_KEY_Y, GLFW_KEY_S, GLFW_KEY_F, GLFW_KEY_F12,
    GLFW_KEY_F1,    GLFW_KEY_H, GLFW_KEY_HOME, GLFW_KEY_ENTER, GLFW_KEY_BACKSPACE,
    GLFW_KEY_UP,    GLFW_KEY_DOWN, GLFW_KEY_SLASH, GLFW_KEY_PAGE_UP, GLFW_KEY_PAGE_DOWN,
    GLFW_KEY_F9};
constexpr std::array<int, kButtonCount> kGlfwButtons{GLFW_MOUSE_BUTTON_LEFT, GLFW_MOUSE_BUTTON_RIGHT,
                                                     GLFW_MOUSE_BUTTON_MIDDLE};

// One global instance. The GLFW callbacks write it, next_frame clears the per-frame fields, and
// the query functions read it. close_window resets it to these defaults.
struct WindowState {
    GLFWwindow* window = nullptr;
    // Framebuffer and window sizes differ on high-DPI displays. Their ratio converts cursor
    // positions, and refreshing them is enough to keep that ratio current.
    int framebuffer_width = 1;
    int framebuffer_height = 1;
    int window_width = 1;
    int window_height = 1;

    bool fullscreen = false;
    // The windowed position and size are saved on entering fullscreen and restored on leaving it.
    int windowed_x = 0, windowed_y = 0, windowed_width = 1280, windowed_height = 720;

    double frame_start = 0.0;
    // Starts at 1/60 s, so get_fps reports 60 before the first next_frame.
    float frame_time = 1.0f / 60.0f;

    // Presses are latched by the callbacks between two next_frame calls, so
    // a press and release inside one frame still count as a press.
    std::array<bool, kKeyCount> key_down{};
    // Cleared in next_frame just before events are polled. It stays true for the whole frame even
    // if the key is released again within it.
    std::array<bool, kKeyCount> key_pressed{};
    // Control and Shift are captured at the moment of each press or allowed repeat, not sampled at
    // query time.
    std::array<KeyModifiers, kKeyCount> key_press_modifiers{};
    std::array<bool, kButtonCount> button_down{};
    std::array<bool, kButtonCount> button_pressed{};
    // Sum of every scroll offset since the last next_frame.
    Vec2 wheel;
    Vec2 mouse;
    std::vector<std::string> dropped;  ///< paths dropped and not yet taken
    std::string typed;                 ///< UTF-8 text typed and not yet taken

    // Filled by on_error. open_window quotes it in its fatal messages.
    std::string last_error;
};

WindowState g;

// Linear search over the table. It returns -1 for keys the game does not track, and the callbacks
// ignore those.
int key_slot(int glfw_key) {
    for (int i = 0; i < kKeyCount; ++i) {
        if (kGlfwKeys[static_cast<std::size_t>(i)] == glfw_key) return i;
    }
    return -1;
}

int button_slot(int glfw_button) {
    for (int i = 0; i < kButtonCount; ++i) {
        if (kGlfwButtons[static_cast<std::size_t>(i)] == glfw_button) return i;
    }
    return -1;
}

// Mouse position in framebuffer pixels: the units of screen_width().
Vec2 to_framebuffer_units(double x, double y) {
    // A zero window size, as when minimised, falls back to a 1:1 scale. For example, a 1280x720
    // window with a 2560x1440 framebuffer gives sx = sy = 2, so a cursor at (100, 50) reports
    // (200, 100).
    double sx = g.window_width > 0 ? static_cast<double>(g.framebuffer_width) / g.window_width : 1.0;
    double sy = g.window_height > 0 ? static_cast<double>(g.framebuffer_height) / g.window_height : 1.0;
    return {static_cast<float>(x * sx), static_cast<float>(y * sy)};
}

void refresh_sizes() {
    glfwGetFramebufferSize(g.window, &g.framebuffer_width, &g.framebuffer_height);
    glfwGetWindowSize(g.window, &g.window_width, &g.window_height);
}

// =============================================================================
// [SECTION] Callbacks
// =============================================================================

void on_error(int code, const char* description) {
    // A null description leaves only the code in the message. A later error replaces an earlier
    // one.
    g.last_error = "GLFW error " + std::to_string(code) + ": " + (description ? description : "");
}

void on_key(GLFWwindow*, int key, int, int action, int mods) {
    // Keypad Enter is folded into Enter, so both set the same slot.
    if (key == GLFW_KEY_KP_ENTER) key = GLFW_KEY_ENTER;
    int slot = key_slot(key);
    if (slot < 0) return;
    auto i = static_cast<std::size_t>(slot);
    // Held Backspace and arrows repeat, as they do in any text field.
    if (action == GLFW_REPEAT && (key == GLFW_KEY_BACKSPACE || key == GLFW_KEY_UP || key == GLFW_KEY_DOWN)) {
        // Repeats only set the latched press, with fresh modifiers. key_down is already true from
        // the original press.
        g.key_pressed[i] = true;
        g.key_press_modifiers[i] = {(mods & GLFW_MOD_CONTROL) != 0, (mods & GLFW_MOD_SHIFT) != 0};
        return;
    }
    if (action == GLFW_PRESS) {
        g.key_pressed[i] = true;
        g.key_press_modifiers[i] = {(mods & GLFW_MOD_CONTROL) != 0, (mods & GLFW_MOD_SHIFT) != 0};
        g.key_down[i] = true;
    } else if (action == GLFW_RELEASE) {
        // A release clears only the held state, so a press latched earlier in the frame still
        // reports.
        g.key_down[i] = false;
    }
}

void on_mouse_button(GLFWwindow*, int button, int action, int) {
    int slot = button_slot(button);
    if (slot < 0) return;
    auto i = static_cast<std::size_t>(slot);
    if (action == GLFW_PRESS) {
        g.button_pressed[i] = true;
        g.button_down[i] = true;
    } else if (action == GLFW_RELEASE) {
        g.button_down[i] = false;
    }
}

void on_scroll(GLFWwindow*, double x, double y) {
    g.wheel.x += static_cast<float>(x);
    g.wheel.y += static_cast<float>(y);
}

void on_char(GLFWwindow*, unsigned int codepoint) {
    // UTF-8; a field that has had a few hundred characters typed into it
    // between two frames has had enough.
    if (g.typed.size() > 1024 || codepoint > 0x10FFFF || (codepoint >= 0xD800 && codepoint <= 0xDFFF)) return;
    // Standard UTF-8 packing. For example, U+00E9 takes the two-byte branch: 0xC0 | (0xE9 >> 6) =
    // 0xC3, then 0x80 | (0xE9 & 0x3F) = 0xA9.
    if (codepoint < 0x80) {
        g.typed += static_cast<char>(codepoint);
    } else if (codepoint < 0x800) {
        g.typed += static_cast<char>(0xC0 | (codepoint >> 6));
        g.typed += static_cast<char>(0x80 | (codepoint & 0x3F));
    } else if (codepoint < 0x10000) {
        g.typed += static_cast<char>(0xE0 | (codepoint >> 12));
        g.typed += static_cast<char>(0x80 | ((codepoint >> 6) & 0x3F));
        g.typed += static_cast<char>(0x80 | (codepoint & 0x3F));
    } else {
        g.typed += static_cast<char>(0xF0 | (codepoint >> 18));
        g.typed += static_cast<char>(0x80 | ((codepoint >> 12) & 0x3F));
        g.typed += static_cast<char>(0x80 | ((codepoint >> 6) & 0x3F));
        g.typed += static_cast<char>(0x80 | (codepoint & 0x3F));
    }
}

void on_cursor(GLFWwindow*, double x, double y) { g.mouse = to_framebuffer_units(x, y); }

// Ignores the sizes passed in and re-reads both the framebuffer and the window size, because the
// cursor scale needs both.
void on_framebuffer_size(GLFWwindow*, int, int) { refresh_sizes(); }

// Null entries are skipped. Paths accumulate until take_dropped_paths empties the list.
void on_drop(GLFWwindow*, int count, const char** paths) {
    for (int i = 0; i < count; ++i) {
        if (paths[i]) g.dropped.emplace_back(paths[i]);
    }
}

void on_focus(GLFWwindow*, int focused) {
    // Releases that happen while another window has the focus never reach
    // us; forget held buttons so nothing stays stuck down.
    if (!focused) {
        g.key_down.fill(false);
        g.button_down.fill(false);
    }
}

}  // namespace

// =============================================================================
// [SECTION] Window
// =============================================================================

namespace detail {
GLFWwindow* window() { return g.window; }
int framebuffer_width() { return g.framebuffer_width; }
int framebuffer_height() { return g.framebuffer_height; }
}  // namespace detail

void open_window(const WindowConfig& config) {
    if (g.window) fatal("the window is already open");
    // Installed before glfwInit, so a failing init already has its reason in last_error.
    glfwSetErrorCallback(on_error);
    if (!glfwInit()) fatal("cannot start the windowing system (" + g.last_error + ")");

    // Requests a forward-compatible 3.3 core context.
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
    glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
    glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
    glfwWindowHint(GLFW_RESIZABLE, config.resizable ? GLFW_TRUE : GLFW_FALSE);
    // A sample_count of 1 or less requests no multisampling.
    glfwWindowHint(GLFW_SAMPLES, config.sample_count > 1 ? config.sample_count : 0);
    glfwWindowHint(GLFW_SCALE_TO_MONITOR, config.high_dpi ? GLFW_TRUE : GLFW_FALSE);
    glfwWindowHint(GLFW_COCOA_RETINA_FRAMEBUFFER, config.high_dpi ? GLFW_TRUE : GLFW_FALSE);
    glfwWindowHint(GLFW_DEPTH_BITS, 0);
    glfwWindowHint(GLFW_STENCIL_BITS, 0);

    // Non-positive config sizes fall back to 1280x720.
    int width = config.width > 0 ? config.width : 1280;
    int height = config.height > 0 ? config.height : 720;
    g.window = glfwCreateWindow(width, height, config.title.c_str(), nullptr, nullptr);
    if (!g.window) {
        // The reason is copied before glfwTerminate, so any error that termination reports through
        // on_error cannot replace it.
        std::string reason = g.last_error;
        glfwTerminate();
        fatal("cannot open an OpenGL 3.3 window (" + reason + ")");
    }
    glfwMakeContextCurrent(g.window);
    // A swap interval of 1 makes glfwSwapBuffers in next_frame wait for the display refresh, which
    // paces the frames.
    glfwSwapInterval(1);

    if (!config.icons.empty()) {
        std::vector<GLFWimage> images;
        for (const Image& icon : config.icons) {
            // An icon is used only if its buffer holds exactly width*height*4 RGBA bytes. A 32x32
            // icon needs 4096 bytes.
            if (icon.width <= 0 || icon.height <= 0 ||
                icon.rgba.size() != static_cast<std::size_t>(icon.width) * static_cast<std::size_t>(icon.height) * 4)
                continue;
            images.push_back({icon.width, icon.height, const_cast<unsigned char*>(icon.rgba.data())});
        }
        // Some platforms (Wayland) have no window icons; that is not an error for us.
        if (!images.empty()) glfwSetWindowIcon(g.window, static_cast<int>(images.size()), images.data());
    }

    glfwSetKeyCallback(g.window, on_key);
    glfwSetMouseButtonCallback(g.window, on_mouse_button);
    glfwSetScrollCallback(g.window, on_scroll);
    glfwSetCursorPosCallback(g.window, on_cursor);
    glfwSetFramebufferSizeCallback(g.window, on_framebuffer_size);
    glfwSetWindowFocusCallback(g.window, on_focus);
    glfwSetDropCallback(g.window, on_drop);
    glfwSetCharCallback(g.window, on_char);

    // Seeds sizes, cursor and windowed geometry before any callback has fired. Leaving a
    // fullscreen started from config then returns to the created window's place and size.
    refresh_sizes();
    double mx = 0, my = 0;
    glfwGetCursorPos(g.window, &mx, &my);
    g.mouse = to_framebuffer_units(mx, my);
    glfwGetWindowPos(g.window, &g.windowed_x, &g.windowed_y);
    g.windowed_width = g.window_width;
    g.windowed_height = g.window_height;

    // Drawing needs the current GL context made above. Calling begin_frame_drawing here lets the
    // first frame draw before any next_frame.
    detail::init_drawing(config.max_vertices, config.max_indices);
    detail::begin_frame_drawing();
    if (config.fullscreen) set_fullscreen(true);

    // The clock restarts so the first frame_time does not include window setup.
    glfwSetTime(0.0);
    g.frame_start = 0.0;
}

void close_window() {
    if (!g.window) return;
    // Text textures are deleted first, while the GL context still exists.
    detail::shutdown_text();
    detail::shutdown_drawing();
    glfwDestroyWindow(g.window);
    glfwTerminate();
    // Clearing all state lets open_window run again afterwards.
    g = WindowState{};
}

// Reports true when no window is open, so a frame loop ends.
bool window_should_close() { return !g.window || glfwWindowShouldClose(g.window); }

void next_frame() {
    if (!g.window) return;
    // Queued draws must reach the back buffer before it is swapped.
    flush_draws();
    glfwSwapBuffers(g.window);

    // Per-frame input is cleared before polling, so the events gathered by glfwPollEvents are the
    // ones the coming frame sees.
    g.key_pressed.fill(false);
    g.key_press_modifiers.fill({});
    g.button_pressed.fill(false);
    g.wheel = {};
    glfwPollEvents();
    refresh_sizes();

    double now = glfwGetTime();
    // The interval between successive next_frame calls, including any wait in the buffer swap.
    g.frame_time = static_cast<float>(now - g.frame_start);
    g.frame_start = now;
    detail::begin_frame_drawing();
}

float screen_width() { return static_cast<float>(g.framebuffer_width); }
float screen_height() { return static_cast<float>(g.framebuffer_height); }

void set_fullscreen(bool on) {
    if (!g.window || on == g.fullscreen) return;
    if (on) {
        GLFWmonitor* monitor = glfwGetPrimaryMonitor();
        const GLFWvidmode* mode = monitor ? glfwGetVideoMode(monitor) : nullptr;
        // With no monitor or video mode the window stays windowed and g.fullscreen is unchanged.
        if (!mode) return;
        // The windowed geometry is saved before switching, so leaving fullscreen restores it.
        glfwGetWindowPos(g.window, &g.windowed_x, &g.windowed_y);
        glfwGetWindowSize(g.window, &g.windowed_width, &g.windowed_height);
        glfwSetWindowMonitor(g.window, monitor, 0, 0, mode->width, mode->height, mode->refreshRate);
    } else {
        glfwSetWindowMonitor(g.window, nullptr, g.windowed_x, g.windowed_y, g.windowed_width, g.windowed_height,
                             GLFW_DONT_CARE);
    }
    g.fullscreen = on;
    refresh_sizes();
}

bool is_fullscreen() { return g.fullscreen; }

void set_window_size(int width, int height) {
    if (!g.window || width <= 0 || height <= 0) return;
    glfwSetWindowSize(g.window, width, height);
    // The size arrives asynchronously on X11; wait for it briefly so that
    // callers (tests) see the new size.
    for (int i = 0; i < 50; ++i) {
        glfwPollEvents();
        refresh_sizes();
        if (g.window_width == width && g.window_height == height) break;
        glfwWaitEventsTimeout(0.01);
    }
}

// =============================================================================
// [SECTION] Time
// =============================================================================

double get_time() { return g.window ? glfwGetTime() : 0.0; }
float get_frame_time() { return g.frame_time; }

int get_fps() {
    // A zero, negative or NaN frame time reports 0.
    if (!(g.frame_time > 0.0f)) return 0;
    float fps = 1.0f / g.frame_time;
    // Truncates and caps the value. For example, 0.016 s gives 62.5, reported as 62, and a 1e-7 s
    // frame reports 1000000 rather than 10000000.
    return fps < 1e6f ? static_cast<int>(fps) : 1000000;
}

// =============================================================================
// [SECTION] Input
// =============================================================================

bool is_key_pressed(Key key) { return g.key_pressed[static_cast<std::size_t>(key)]; }
bool is_key_down(Key key) { return g.key_down[static_cast<std::size_t>(key)]; }
KeyModifiers key_press_modifiers(Key key) { return g.key_press_modifiers[static_cast<std::size_t>(key)]; }
bool is_mouse_button_pressed(MouseButton button) { return g.button_pressed[static_cast<std::size_t>(button)]; }
bool is_mouse_button_down(MouseButton button) { return g.button_down[static_cast<std::size_t>(button)]; }
Vec2 mouse_position() { return g.mouse; }
Vec2 mouse_wheel() { return g.wheel; }
// Returns everything gathered since the last call and leaves the buffer empty.
std::vector<std::string> take_dropped_paths() { return std::exchange(g.dropped, {}); }
std::string take_typed_text() { return std::exchange(g.typed, {}); }

// =============================================================================
// [SECTION] Process
// =============================================================================

void fatal(std::string_view message) {
    // The %.*s format prints exactly message.size() bytes, since a string_view need not end in a
    // null byte.
    std::fprintf(stderr, "%.*s\n", static_cast<int>(message.size()), message.data());
    std::fflush(stderr);
    // Exits without closing the window or releasing GL resources.
    std::exit(1);
}

}  // namespace graincove::platform
