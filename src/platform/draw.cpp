// Cameras, the immediate-mode batcher, shapes, textures and materials.
//
// [SECTION] Camera arithmetic
// [SECTION] Shaders and materials
// [SECTION] Batcher
// [SECTION] Cameras
// [SECTION] Shapes
// [SECTION] Textures
// [SECTION] Meshes
// [SECTION] Raw GL access

#include <epoxy/gl.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <numbers>
#include <string>
#include <string_view>
#include <vector>

#include "platform/internal.h"
#include "platform/platform.h"

namespace graincove::platform {

namespace {

// =============================================================================
// [SECTION] Camera arithmetic
// =============================================================================

// clip = (a x + b y + c, d x + e y + f): every camera of the layer is a 2-D
// affine map to clip space.
struct Affine {
    // The defaults are the identity map. The six numbers are the top two rows of a 3 x 3 matrix: a
    // b c, then d e f.
    float a = 1, b = 0, c = 0;
    float d = 0, e = 1, f = 0;

    Vec2 apply(Vec2 p) const { return {a * p.x + b * p.y + c, d * p.x + e * p.y + f}; }

    Affine inverse() const {
        // The determinant of the 2 x 2 linear part. A singular or non-finite matrix yields the
        // all-zero map, so every point goes to the origin instead of to infinities or NaNs.
        float det = a * e - b * d;
        if (det == 0.0f || !std::isfinite(det)) return {0, 0, 0, 0, 0, 0};
        float inv = 1.0f / det;
        Affine r;
        r.a = e * inv;
        r.b = -b * inv;
        r.d = -d * inv;
        r.e = a * inv;
        // The new translation is minus the inverse linear part applied to the old translation. For
        // example, a=2, c=3 (x -> 2x+3) inverts to a=0.5, c=-1.5, so 3 maps back to 0.
        r.c = -(r.a * c + r.b * f);
        r.f = -(r.d * c + r.e * f);
        return r;
    }

    /// Column-major 4 x 4 for a `mat4` uniform.
    std::array<float, 16> to_mat4() const { return {a, d, 0, 0, b, e, 0, 0, 0, 0, 1, 0, c, f, 0, 1}; }
};

// translate(offset) * scale(zoom.x, -zoom.y) * rotate(rotation) * translate(-target):
// y grows downward in the world and upward in clip space.
Affine camera_affine(const Camera2D& camera) {
    // Camera rotation is in degrees; std::cos and std::sin need radians.
    float radians = camera.rotation * std::numbers::pi_v<float> / 180.0f;
    float cs = std::cos(radians), sn = std::sin(radians);
    // Negating the y zoom does the world-y-down to clip-y-up flip, so no separate flip matrix is
    // needed.
    float sx = camera.zoom.x, sy = -camera.zoom.y;
    Affine m;
    m.a = sx * cs;
    m.b = -sx * sn;
    m.d = sy * sn;
    m.e = sy * cs;
    // The translation is chosen so that `target` lands exactly on `offset`. With rotation 0 and
    // zoom 1: a=1, e=-1, c=offset.x-target.x and f=offset.y+target.y, and apply(target) gives
    // offset.
    m.c = -(m.a * camera.target.x + m.b * camera.target.y) + camera.offset.x;
    m.f = -(m.d * camera.target.x + m.e * camera.target.y) + camera.offset.y;
    return m;
}

// Window pixels, y down, over a width x height viewport.
Affine pixel_affine(float width, float height) {
    // Maps x 0..width to -1..1 and y 0..height to 1..-1. For example, with width 800, x=400 gives
    // 2/800*400-1 = 0. The max with 1 stops a zero-sized window from dividing by zero.
    Affine m;
    m.a = 2.0f / std::max(width, 1.0f);
    m.c = -1.0f;
    m.e = -2.0f / std::max(height, 1.0f);
    m.f = 1.0f;
    return m;
}

// The framebuffer size, with each side at least 1, used when no explicit viewport is set.
Viewport whole_window() { return {0, 0, std::max(1, detail::framebuffer_width()), std::max(1, detail::framebuffer_height())}; }

// =============================================================================
// [SECTION] Shaders and materials
// =============================================================================

// Attribute locations shared by every program the batcher feeds.
constexpr GLuint kPositionLocation = 0;
// These locations are bound by name before linking, so the one vertex layout set up in flush fits
// every program.
constexpr GLuint kTexcoordLocation = 1;
constexpr GLuint kColorLocation = 2;
// No buffer feeds the normal. flush gives it a constant value, so materials that declare `normal`
// still link and read something defined.
constexpr GLuint kNormalLocation = 3;

// Colours arrive as unnormalised bytes 0..255, hence the division by 255. flush always sets Model
// to identity, because vertices are already in camera space.
constexpr const char* kDefaultVertexShader = R"(#version 330 core
in vec3 position;
in vec2 texcoord;
in vec4 color0;
uniform mat4 Model;
uniform mat4 Projection;
out vec2 uv;
out vec4 color;
void main() {
    gl_Position = Projection * Model * vec4(position, 1.0);
    uv = texcoord;
    color = color0 / 255.0;
}
)";

// Untextured shapes sample the 1 x 1 white texture, so their vertex colour passes through
// unchanged.
constexpr const char* kDefaultFragmentShader = R"(#version 330 core
in vec2 uv;
in vec4 color;
uniform sampler2D Texture;
out vec4 frag_color;
void main() {
    frag_color = color * texture(Texture, uv);
}
)";

// Returns 0 on failure, with the info log appended to `log` under a vertex or fragment prefix. The
// failed shader object is deleted, so nothing leaks on the error path.
GLuint compile_shader(GLenum type, const std::string& source, std::string& log) {
    GLuint shader = glCreateShader(type);
    const char* text = source.c_str();
    auto length = static_cast<GLint>(source.size());
    glShaderSource(shader, 1, &text, &length);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok) return shader;
    GLint size = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &size);
    // At least one byte even when the driver reports an empty log. c_str() then cuts the text at
    // its first NUL.
    std::string text_log(static_cast<std::size_t>(std::max(size, 1)), '\0');
    glGetShaderInfoLog(shader, size, nullptr, text_log.data());
    log += (type == GL_VERTEX_SHADER ? "vertex shader: " : "fragment shader: ") + std::string(text_log.c_str()) + "\n";
    glDeleteShader(shader);
    return 0;
}

// Returns 0 and appends to `log` on any compile or link failure. If the vertex shader fails, the
// fragment shader is never compiled, so the log shows only the first error.
GLuint link_program(const std::string& vertex_source, const std::string& fragment_source, std::string& log) {
    GLuint vs = compile_shader(GL_VERTEX_SHADER, vertex_source, log);
    if (!vs) return 0;
    GLuint fs = compile_shader(GL_FRAGMENT_SHADER, fragment_source, log);
    if (!fs) {
        glDeleteShader(vs);
        return 0;
    }
    GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    // Attribute bindings only take effect at link time, so they must come before glLinkProgram.
    glBindAttribLocation(program, kPositionLocation, "position");
    glBindAttribLocation(program, kTexcoordLocation, "texcoord");
    glBindAttribLocation(program, kColorLocation, "color0");
    glBindAttribLocation(program, kNormalLocation, "normal");
    glLinkProgram(program);
    // The shaders can be released once the link is done. A successful program keeps what it needs.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (ok) return program;
    GLint size = 0;
    glGetProgramiv(program, GL_INFO_LOG_LENGTH, &size);
    std::string text_log(static_cast<std::size_t>(std::max(size, 1)), '\0');
    glGetProgramInfoLog(program, size, nullptr, text_log.data());
    log += "link: " + std::string(text_log.c_str()) + "\n";
    glDeleteProgram(program);
    return 0;
}

// A location of -1 means the program has no such uniform, and flush skips setting it.
struct ProgramUniforms {
    GLuint program = 0;
    GLint projection = -1;
    GLint model = -1;
    GLint texture = -1;
};

// =============================================================================
// [SECTION] Batcher
// =============================================================================

// 24 bytes: position, texcoord, colour bytes (handed to the shaders
// unnormalised, as the material contract says).
struct BatchVertex {
    // Byte offsets 0, 12 and 20 are the ones flush gives to glVertexAttribPointer. The
    // static_assert guards this layout.
    float x, y, z;
    float u, v;
    std::uint8_t rgba[4];
};
static_assert(sizeof(BatchVertex) == 24);

// One global instance collects triangles until a state change (texture, program, camera) or a full
// buffer forces a flush. All drawing calls share it.
struct Batcher {
    std::vector<BatchVertex> vertices;
    std::vector<std::uint32_t> indices;
    // These are only the defaults. init_drawing replaces them through
    // set_drawcall_buffer_capacity, which enforces floors of 1024 and 1536.
    std::size_t max_vertices = 10000;
    std::size_t max_indices = 5000;

    GLuint vao = 0, vbo = 0, ibo = 0;
    // A value of 0 in `texture` stands for this texture, so white and untextured shapes share one
    // batch.
    GLuint white_texture = 0;
    // The queried limit, clamped to 4..32. flush disables this many attribute slots before setting
    // its own.
    GLint max_attributes = 16;
    ProgramUniforms default_program;
    // Searched linearly by uniforms_of each flush to find a program's uniform locations.
    std::vector<ProgramUniforms> programs;  // every linked material

    // State the pending geometry is drawn with.
    GLuint texture = 0;
    GLuint program = 0;
    bool default_camera = true;
    Affine camera;  // used when default_camera is false
    Viewport viewport;
    // The scale that circle_segments uses. update_pixels_per_unit refreshes it after every camera
    // change.
    float pixels_per_unit = 1.0f;

    // Set at the end of init_drawing and cleared by shutdown_drawing. Without it, flush throws
    // away pending geometry instead of issuing GL calls.
    bool ready = false;
    bool instancing = false;
};

Batcher b;

// A program not found in the list gets the default program's locations.
const ProgramUniforms& uniforms_of(GLuint program) {
    for (const ProgramUniforms& u : b.programs) {
        if (u.program == program) return u;
    }
    return b.default_program;
}

ProgramUniforms query_uniforms(GLuint program) {
    return {program, glGetUniformLocation(program, "Projection"), glGetUniformLocation(program, "Model"),
            glGetUniformLocation(program, "Texture")};
}

Viewport active_viewport() { return b.default_camera ? whole_window() : b.viewport; }

Affine active_affine() {
    // The default camera works in window pixels from screen_width and screen_height. An explicit
    // camera uses its stored affine.
    if (b.default_camera) return pixel_affine(screen_width(), screen_height());
    return b.camera;
}

// Measures how many pixels one world unit covers. The clip-space length of a mapped unit axis,
// times half the viewport size, gives pixels. For example, the default camera at width 800 gives
// 2/800 * 800 * 0.5 = 1. The larger axis wins, and a zero or non-finite result falls back to 1.
void update_pixels_per_unit() {
    Affine m = active_affine();
    Viewport vp = active_viewport();
    float sx = std::hypot(m.a, m.d) * static_cast<float>(vp.w) * 0.5f;
    float sy = std::hypot(m.b, m.e) * static_cast<float>(vp.h) * 0.5f;
    float s = std::max(sx, sy);
    b.pixels_per_unit = std::isfinite(s) && s > 0.0f ? s : 1.0f;
}

void set_gl_viewport(const Viewport& vp) {
    // GL puts the viewport origin at the bottom left, while Viewport counts y from the top. For
    // example, with a framebuffer height of 600, y=100 and h=200 become a GL y of 300.
    glViewport(vp.x, detail::framebuffer_height() - (vp.y + vp.h), vp.w, vp.h);
}

void flush() {
    // Pending geometry is always dropped, even when nothing is drawn, so the next state starts
    // with empty buffers.
    if (!b.ready || b.indices.empty()) {
        b.vertices.clear();
        b.indices.clear();
        return;
    }
    glBindVertexArray(b.vao);
    glBindBuffer(GL_ARRAY_BUFFER, b.vbo);
    // Orphaning upload: the driver hands us fresh storage while the previous
    // draw may still read the old one.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(b.vertices.size() * sizeof(BatchVertex)),
                 b.vertices.data(), GL_STREAM_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, b.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(b.indices.size() * sizeof(std::uint32_t)),
                 b.indices.data(), GL_STREAM_DRAW);

    // Raw GL users (instanced drawing) may have changed attribute state in
    // between; set all of ours again.
    for (GLint i = 0; i < b.max_attributes; ++i) {
        glDisableVertexAttribArray(static_cast<GLuint>(i));
        if (b.instancing) glVertexAttribDivisor(static_cast<GLuint>(i), 0);
    }
    constexpr auto stride = static_cast<GLsizei>(sizeof(BatchVertex));
    glEnableVertexAttribArray(kPositionLocation);
    glVertexAttribPointer(kPositionLocation, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(0));
    glEnableVertexAttribArray(kTexcoordLocation);
    glVertexAttribPointer(kTexcoordLocation, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(12));
    glEnableVertexAttribArray(kColorLocation);
    glVertexAttribPointer(kColorLocation, 4, GL_UNSIGNED_BYTE, GL_FALSE, stride, reinterpret_cast<void*>(20));
    // A constant attribute value stands in for the unbuffered normal slot.
    glVertexAttrib4f(kNormalLocation, 0.0f, 0.0f, 0.0f, 1.0f);

    // Uniforms are reset on each flush because a material program may have been used with another
    // camera since.
    GLuint program = b.program ? b.program : b.default_program.program;
    const ProgramUniforms& u = uniforms_of(program);
    glUseProgram(program);
    std::array<float, 16> projection = active_affine().to_mat4();
    constexpr std::array<float, 16> identity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    if (u.projection >= 0) glUniformMatrix4fv(u.projection, 1, GL_FALSE, projection.data());
    if (u.model >= 0) glUniformMatrix4fv(u.model, 1, GL_FALSE, identity.data());
    // The sampler reads unit 0, matching the glActiveTexture call below.
    if (u.texture >= 0) glUniform1i(u.texture, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, b.texture ? b.texture : b.white_texture);

    // All fixed-function state is forced on each flush, so raw GL users cannot leave depth, cull
    // or scissor tests behind. Colour blends with source alpha, while alpha accumulates as src +
    // dst * (1 - src alpha).
    set_gl_viewport(active_viewport());
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_SCISSOR_TEST);
    glEnable(GL_BLEND);
    glBlendEquation(GL_FUNC_ADD);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);

    // 32-bit indices from the bound index buffer, starting at offset 0.
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(b.indices.size()), GL_UNSIGNED_INT, nullptr);
    b.vertices.clear();
    b.indices.clear();
}

// Maps the white texture to 0 so switching between untextured and white-textured shapes does not
// split a batch. Only a real change flushes.
void use_texture(GLuint texture) {
    if (texture == b.white_texture) texture = 0;
    if (texture != b.texture) {
        flush();
        b.texture = texture;
    }
}

// Makes room for a primitive; returns the index its first vertex gets.
std::uint32_t reserve(std::size_t vertex_count, std::size_t index_count) {
    if (b.vertices.size() + vertex_count > b.max_vertices || b.indices.size() + index_count > b.max_indices) flush();
    return static_cast<std::uint32_t>(b.vertices.size());
}

// `!(v > 0)` also catches NaN, which becomes 0. For example, 0.5 gives lround(127.5) = 128.
std::array<std::uint8_t, 4> to_bytes(Color c) {
    auto byte = [](float v) {
        if (!(v > 0.0f)) return std::uint8_t{0};
        if (v >= 1.0f) return std::uint8_t{255};
        return static_cast<std::uint8_t>(std::lround(v * 255.0f));
    };
    return {byte(c.r), byte(c.g), byte(c.b), byte(c.a)};
}

void vertex(float x, float y, float u, float v, const std::array<std::uint8_t, 4>& c) {
    b.vertices.push_back({x, y, 0.0f, u, v, {c[0], c[1], c[2], c[3]}});
}

// Two triangles, 0-1-2 and 0-2-3, with the same winding for every quad.
void quad_indices(std::uint32_t base) {
    b.indices.insert(b.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
}

// Untextured. The 0..1 corner UVs only sample the white texel.
void push_quad(Vec2 p0, Vec2 p1, Vec2 p2, Vec2 p3, Color color) {
    use_texture(0);
    auto c = to_bytes(color);
    std::uint32_t base = reserve(4, 6);
    vertex(p0.x, p0.y, 0, 0, c);
    vertex(p1.x, p1.y, 1, 0, c);
    vertex(p2.x, p2.y, 1, 1, c);
    vertex(p3.x, p3.y, 0, 1, c);
    quad_indices(base);
}

// Segments for a circle of `radius` units: the polygon stays within about a
// quarter pixel of the true circle at the current camera scale.
int circle_segments(float radius) {
    // A chord spanning half-angle θ strays r(1 - cos θ) from the circle. Setting that to 0.25 px
    // gives θ = acos(1 - 0.25/r), and π/θ segments cover the full turn. For example, 100 px gives
    // θ ≈ 0.0707, so 45 segments. Radii up to 2 px, or NaN, use 8, and the result is clamped to
    // 8..128.
    float pixels = radius * b.pixels_per_unit;
    if (!(pixels > 2.0f)) return 8;
    float step = std::acos(std::max(-1.0f, 1.0f - 0.25f / pixels));
    int n = static_cast<int>(std::ceil(std::numbers::pi_v<float> / step));
    return std::clamp(n, 8, 128);
}

// Unit circle points for n segments, computed once per n: circles are drawn
// by the hundred thousand in some render modes.
const std::vector<Vec2>& unit_circle(int n) {
    // 129 slots, so that indices up to 128 (the most circle_segments returns) fit. Each table is
    // filled on first use and kept for the program's life.
    static std::array<std::vector<Vec2>, 129> tables;
    std::vector<Vec2>& table = tables[static_cast<std::size_t>(n)];
    if (table.empty()) {
        table.reserve(static_cast<std::size_t>(n));
        double step = 2.0 * std::numbers::pi / n;
        for (int i = 0; i < n; ++i)
            table.push_back({static_cast<float>(std::cos(step * i)), static_cast<float>(std::sin(step * i))});
    }
    return table;
}

bool is_identifier_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// `source` with every whole-word `word` replaced by `with`.
std::string replace_word(std::string_view source, std::string_view word, std::string_view with) {
    std::string out;
    out.reserve(source.size());
    std::size_t from = 0;
    for (std::size_t at = source.find(word); at != std::string_view::npos; at = source.find(word, from)) {
        const std::size_t end = at + word.size();
        const bool whole = (at == 0 || !is_identifier_char(source[at - 1])) &&
                           (end == source.size() || !is_identifier_char(source[end]));
        out.append(source.substr(from, at - from));
        out.append(whole ? with : word);
        from = end;
    }
    out.append(source.substr(from));
    return out;
}

}  // namespace

// -----------------------------------------------------------------------------

namespace detail {

// GLSL ES 1.00 to GLSL 3.30 core, for drivers whose core profile refuses
// "#version 100": the qualifiers and built-ins that changed names.
std::string translate_es100(std::string source, bool fragment) {
    // Only a first token of "#version", at least one space or tab, then "100" counts. The replaced
    // span starts at offset 0, so leading whitespace goes with the old directive.
    const std::size_t first = source.find_first_not_of(" \t\r\n");
    if (first != std::string::npos && source.compare(first, 8, "#version") == 0) {
        const std::size_t number = source.find_first_not_of(" \t", first + 8);
        if (number > first + 8 && number != std::string::npos && source.compare(number, 3, "100") == 0) {
            // A directive with no newline ends at the end of the text, because npos is larger than
            // size().
            const std::size_t line_end = std::min(source.find('\n', number), source.size());
            // GLSL 3.30 fragment shaders have no gl_FragColor, so a declared output takes its
            // place and the later renaming points at it.
            source.replace(0, line_end, fragment ? "#version 330 core\nout vec4 graincove_frag_color;"
                                                 : "#version 330 core");
        }
    }
    // The word renames run even when no "#version 100" line was found.
    source = replace_word(source, "attribute", "in");
    source = replace_word(source, "varying", fragment ? "in" : "out");
    source = replace_word(source, "gl_FragColor", "graincove_frag_color");
    return replace_word(source, "texture2D", "texture");
}

// Needs a current GL context. A failure of the built-in shader is fatal, because every draw relies
// on it.
void init_drawing(std::size_t max_vertices, std::size_t max_indices) {
    std::string log;
    GLuint program = link_program(kDefaultVertexShader, kDefaultFragmentShader, log);
    if (!program) fatal("the built-in shader must compile: " + log);
    b.default_program = query_uniforms(program);

    glGenVertexArrays(1, &b.vao);
    glBindVertexArray(b.vao);
    glGenBuffers(1, &b.vbo);
    glGenBuffers(1, &b.ibo);

    const std::uint8_t white[4] = {255, 255, 255, 255};
    glGenTextures(1, &b.white_texture);
    glBindTexture(GL_TEXTURE_2D, b.white_texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

    glGetIntegerv(GL_MAX_VERTEX_ATTRIBS, &b.max_attributes);
    b.max_attributes = std::clamp(b.max_attributes, 4, 32);
    // epoxy reports the version times ten, so 33 means GL 3.3, where instanced arrays are core.
    b.instancing = epoxy_gl_version() >= 33 || epoxy_has_gl_extension("GL_ARB_instanced_arrays");
    // Byte-aligned rows let textures and read_pixels use tightly packed rows of any width.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);

    // The capacity call after this applies the minimum buffer sizes and reserves storage before
    // the first draw.
    b.ready = true;
    set_drawcall_buffer_capacity(max_vertices, max_indices);
    b.vertices.reserve(b.max_vertices);
    b.indices.reserve(b.max_indices);
}

// Deletes every linked material program and resets the batcher, so `ready` is false and later
// draws are discarded until init_drawing runs again.
void shutdown_drawing() {
    if (!b.ready) return;
    for (const ProgramUniforms& u : b.programs) glDeleteProgram(u.program);
    glDeleteProgram(b.default_program.program);
    glDeleteTextures(1, &b.white_texture);
    glDeleteBuffers(1, &b.vbo);
    glDeleteBuffers(1, &b.ibo);
    glDeleteVertexArrays(1, &b.vao);
    b = Batcher{};
}

// Draws what is left from before, then returns to the pixel camera, the default program and the
// white texture for the new frame.
void begin_frame_drawing() {
    flush();
    b.program = 0;
    b.texture = 0;
    b.default_camera = true;
    update_pixels_per_unit();
}

// Corner (x0, y0) takes UV (u0, v0) and (x1, y1) takes (u1, v1), with the same winding as
// push_quad.
void push_textured_quad(GLuint texture, float x0, float y0, float x1, float y1, float u0, float v0, float u1,
                        float v1, Color color) {
    use_texture(texture);
    auto c = to_bytes(color);
    std::uint32_t base = reserve(4, 6);
    vertex(x0, y0, u0, v0, c);
    vertex(x1, y0, u1, v0, c);
    vertex(x1, y1, u1, v1, c);
    vertex(x0, y1, u0, v1, c);
    quad_indices(base);
}

}  // namespace detail

// Flushes first, so pending geometry never exceeds the new limits.
void set_drawcall_buffer_capacity(std::size_t max_vertices, std::size_t max_indices) {
    flush();
    // The largest single shape (a 128-segment ring) must fit in one batch.
    b.max_vertices = std::max<std::size_t>(max_vertices, 1024);
    b.max_indices = std::max<std::size_t>(max_indices, 1536);
    b.vertices.reserve(b.max_vertices);
    b.indices.reserve(b.max_indices);
}

// =============================================================================
// [SECTION] Cameras
// =============================================================================

void set_camera(const Camera2D& camera) {
    // Flushes first, so geometry already queued is drawn with the camera it was made for.
    flush();
    b.default_camera = false;
    b.camera = camera_affine(camera);
    b.viewport = camera.viewport.value_or(whole_window());
    update_pixels_per_unit();
}

void set_default_camera() {
    flush();
    b.default_camera = true;
    update_pixels_per_unit();
}

// Converts screen pixels to clip space inside the viewport, then applies the inverse camera. For
// example, in viewport (0, 0, 800, 600), screen (400, 300) becomes clip (0, 0). A singular camera
// sends every point to (0, 0).
Vec2 screen_to_world(const Camera2D& camera, Vec2 screen) {
    Viewport vp = camera.viewport.value_or(whole_window());
    float w = static_cast<float>(std::max(vp.w, 1));
    float h = static_cast<float>(std::max(vp.h, 1));
    Vec2 clip{(screen.x - static_cast<float>(vp.x)) / w * 2.0f - 1.0f,
              1.0f - (screen.y - static_cast<float>(vp.y)) / h * 2.0f};
    return camera_affine(camera).inverse().apply(clip);
}

Viewport current_viewport() { return active_viewport(); }

void apply_gl_viewport(const Viewport& viewport) { set_gl_viewport(viewport); }

// =============================================================================
// [SECTION] Shapes
// =============================================================================

void clear_background(Color color) {
    // Queued geometry is drawn before the clear, and the scissor is disabled so the whole
    // framebuffer is cleared.
    flush();
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearColor(color.r, color.g, color.b, color.a);
    glClear(GL_COLOR_BUFFER_BIT);
}

void draw_rectangle(float x, float y, float w, float h, Color color) {
    push_quad({x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}, color);
}

void draw_rectangle_lines(float x, float y, float w, float h, float thickness, Color color) {
    // Four strips inside the rectangle that do not overlap, so a translucent
    // outline has an even alpha.
    float t = std::min({thickness, std::abs(w) * 0.5f, std::abs(h) * 0.5f});
    if (!(t > 0.0f)) return;
    draw_rectangle(x, y, w, t, color);
    draw_rectangle(x, y + h - t, w, t, color);
    draw_rectangle(x, y + t, t, h - 2 * t, color);
    draw_rectangle(x + w - t, y + t, t, h - 2 * t, color);
}

void draw_line(float x1, float y1, float x2, float y2, float thickness, Color color) {
    Vec2 d{x2 - x1, y2 - y1};
    float length = d.length();
    // A zero-length or NaN line is skipped, because it has no direction for the perpendicular.
    if (!(length > 0.0f)) return;
    // The unit normal is scaled to half the thickness and added on both sides. The ends are
    // square, with no caps.
    Vec2 n = Vec2{-d.y, d.x} * (thickness * 0.5f / length);
    push_quad({x1 + n.x, y1 + n.y}, {x2 + n.x, y2 + n.y}, {x2 - n.x, y2 - n.y}, {x1 - n.x, y1 - n.y}, color);
}

void draw_circle(float x, float y, float radius, Color color) {
    if (!(radius > 0.0f)) return;
    use_texture(0);
    int n = circle_segments(radius);
    auto c = to_bytes(color);
    // A centre vertex plus n rim vertices, fanned into n triangles whose last one wraps back to
    // rim vertex 0.
    std::uint32_t base = reserve(static_cast<std::size_t>(n) + 1, static_cast<std::size_t>(n) * 3);
    vertex(x, y, 0.5f, 0.5f, c);
    for (Vec2 u : unit_circle(n)) vertex(x + radius * u.x, y + radius * u.y, 0.5f, 0.5f, c);
    for (int i = 0; i < n; ++i) {
        auto k = static_cast<std::uint32_t>(i);
        auto next = static_cast<std::uint32_t>(i + 1 == n ? 0 : i + 1);
        b.indices.insert(b.indices.end(), {base, base + 1 + k, base + 1 + next});
    }
}

void draw_circle_lines(float x, float y, float radius, float thickness, Color color) {
    if (!(radius > 0.0f) || !(thickness > 0.0f)) return;
    use_texture(0);
    // The inner radius is clamped at 0, so an outline thicker than twice the radius becomes a
    // filled disc. Segments follow the outer edge, the longer one.
    float inner = std::max(0.0f, radius - thickness * 0.5f);
    float outer = radius + thickness * 0.5f;
    int n = circle_segments(outer);
    auto c = to_bytes(color);
    // Vertices alternate inner then outer, so segment i uses base+2i and base+2i+1, and the last
    // segment wraps to base.
    std::uint32_t base = reserve(static_cast<std::size_t>(n) * 2, static_cast<std::size_t>(n) * 6);
    for (Vec2 u : unit_circle(n)) {
        vertex(x + inner * u.x, y + inner * u.y, 0.5f, 0.5f, c);
        vertex(x + outer * u.x, y + outer * u.y, 0.5f, 0.5f, c);
    }
    for (int i = 0; i < n; ++i) {
        auto a = base + static_cast<std::uint32_t>(2 * i);
        auto d = base + static_cast<std::uint32_t>(i + 1 == n ? 0 : 2 * (i + 1));
        b.indices.insert(b.indices.end(), {a, a + 1, d + 1, a, d + 1, d});
    }
}

void draw_triangle(Vec2 p0, Vec2 p1, Vec2 p2, Color color) {
    use_texture(0);
    auto c = to_bytes(color);
    std::uint32_t base = reserve(3, 3);
    vertex(p0.x, p0.y, 0.5f, 0.5f, c);
    vertex(p1.x, p1.y, 0.5f, 0.5f, c);
    vertex(p2.x, p2.y, 0.5f, 0.5f, c);
    b.indices.insert(b.indices.end(), {base, base + 1, base + 2});
}

// =============================================================================
// [SECTION] Textures
// =============================================================================

Texture2D load_texture(const Image& image) {
    // An image with a non-positive size or a pixel buffer that is not exactly width*height*4 bytes
    // yields a texture with id 0, which draw_texture ignores.
    Texture2D texture;
    if (image.width <= 0 || image.height <= 0 ||
        image.rgba.size() != static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 4)
        return texture;
    glGenTextures(1, &texture.id);
    glBindTexture(GL_TEXTURE_2D, texture.id);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, image.width, image.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 image.rgba.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    texture.width = image.width;
    texture.height = image.height;
    return texture;
}

void set_texture_filter_nearest(const Texture2D& texture) {
    if (!texture.id) return;
    // The pending batch may sample this texture, so it is drawn before the filter changes.
    flush();
    glBindTexture(GL_TEXTURE_2D, texture.id);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
}

void unload_texture(Texture2D& texture) {
    if (texture.id) {
        // Quads that use the texture are drawn before it is deleted. Clearing b.texture makes a
        // later flush bind white instead of a deleted name.
        flush();
        if (b.texture == texture.id) b.texture = 0;
        glDeleteTextures(1, &texture.id);
    }
    texture = {};
}

// Stretches the whole texture (UV 0..1) over the rectangle, tinted by the vertex colour.
void draw_texture(const Texture2D& texture, float x, float y, float w, float h, Color tint) {
    if (!texture.id) return;
    detail::push_textured_quad(texture.id, x, y, x + w, y + h, 0, 0, 1, 1, tint);
}

// =============================================================================
// [SECTION] Meshes
// =============================================================================

std::optional<Material> load_material(std::string_view vertex_source, std::string_view fragment_source,
                                      std::string* error) {
    // Tries the sources as given first. Only when that fails and the vertex source contains
    // "#version 100" does it retry with translated sources, and the error then holds both logs. A
    // program that links is registered so flush can find its uniforms.
    std::string log;
    std::string vs(vertex_source), fs(fragment_source);
    GLuint program = link_program(vs, fs, log);
    if (!program && vs.find("#version 100") != std::string::npos) {
        std::string first_log = log;
        log.clear();
        program = link_program(detail::translate_es100(vs, false), detail::translate_es100(fs, true), log);
        if (!program) log = first_log + "after translation to GLSL 3.30:\n" + log;
    }
    if (!program) {
        if (error) *error = log;
        return std::nullopt;
    }
    b.programs.push_back(query_uniforms(program));
    return Material{program};
}

// Switching only flushes when the program really changes, so repeated calls with one material keep
// a single batch.
void gl_use_material(const Material& material) {
    if (material.program == b.program) return;
    flush();
    b.program = material.program;
}

void gl_use_default_material() {
    if (b.program == 0) return;
    flush();
    b.program = 0;
}

void draw_mesh(std::span<const Vertex> vertices, std::span<const std::uint16_t> indices) {
    if (vertices.empty() || indices.empty()) return;
    use_texture(0);
    // A mesh larger than the whole buffer cannot share a batch. The flush before it makes it start
    // at base 0 in empty buffers.
    bool oversize = vertices.size() > b.max_vertices || indices.size() > b.max_indices;
    if (oversize) flush();
    std::uint32_t base = reserve(vertices.size(), indices.size());
    for (const Vertex& v : vertices) {
        b.vertices.push_back({v.position[0], v.position[1], v.position[2], v.texcoord[0], v.texcoord[1],
                              {v.color[0], v.color[1], v.color[2], v.color[3]}});
    }
    auto count = static_cast<std::uint32_t>(vertices.size());
    // Out-of-range indices are clamped to the mesh's last vertex, so they never reach another
    // primitive's vertices. count is at least 1 because of the early return.
    for (std::uint16_t i : indices) b.indices.push_back(base + std::min<std::uint32_t>(i, count - 1));
    // An oversize mesh is drawn on its own; the buffers are re-specified per
    // draw, so only the flush threshold was exceeded.
    if (oversize) flush();
}

// =============================================================================
// [SECTION] Raw GL access
// =============================================================================

void flush_draws() { flush(); }

bool supports_instancing() { return b.instancing; }

// Flushes first, so queued geometry is in the framebuffer. The y origin is converted from the top,
// and GL's bottom-up rows are reversed. For example, with h=3, output row 0 is GL row 2.
std::vector<std::uint8_t> read_pixels(int x, int y, int w, int h) {
    if (w <= 0 || h <= 0) return {};
    flush();
    auto row = static_cast<std::size_t>(w) * 4;
    std::vector<std::uint8_t> bottom_up(row * static_cast<std::size_t>(h));
    glReadPixels(x, detail::framebuffer_height() - (y + h), w, h, GL_RGBA, GL_UNSIGNED_BYTE, bottom_up.data());
    std::vector<std::uint8_t> top_down(bottom_up.size());
    for (int r = 0; r < h; ++r) {
        std::copy_n(bottom_up.begin() + static_cast<std::ptrdiff_t>(row * static_cast<std::size_t>(h - 1 - r)), row,
                    top_down.begin() + static_cast<std::ptrdiff_t>(row * static_cast<std::size_t>(r)));
    }
    return top_down;
}

}  // namespace graincove::platform
