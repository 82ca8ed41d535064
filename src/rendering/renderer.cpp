// Particle renderer.
//
// Sections: GL objects of the instanced path · pass order · construction ·
// modes · circle path · instanced path · quad path · bloom and metaball circles.

#include "rendering/renderer.h"

#include <epoxy/gl.h>
#include <GLFW/glfw3.h>

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "core/settings.h"
#include "elements/element.h"
#include "rendering/display.h"
#include "rendering/shaders.h"

namespace graincove {

namespace {

// Attribute slots shared by both instanced programs and the VAO.
constexpr GLuint kCornerSlot = 0;
// `link_program` binds the attribute names to these numbers, and the VAO is set up with the same
// numbers. Both programs can therefore share one VAO.
constexpr GLuint kInstancePosSlot = 1;
constexpr GLuint kInstanceRadiusSlot = 2;
constexpr GLuint kInstanceColourSlot = 3;

constexpr platform::Color to_color(const Colour& c) { return {c.r, c.g, c.b, c.a}; }

// Scales to 0..255, clamps, then truncates: 0.5 becomes 127.5 and then 127. A NaN channel passes
// through `fmin` as 255 and ends as 255.
std::uint8_t to_byte(float channel) {
    return static_cast<std::uint8_t>(std::fmax(0.0f, std::fmin(channel * 255.0f, 255.0f)));
}

}  // namespace

// What every path of one draw needs to know.
struct Renderer::Frame {
    // Built once per `draw_particles` call and passed by reference to every path.
    bool faint_vapour = false;
    Rect world;
    bool wrap = false;
    Vec2 camera_target;
    float camera_zoom = 1.0f;
    Vec2 canvas_size;
};

// =============================================================================
// GL objects of the instanced path
// =============================================================================

struct Renderer::InstancedParticles {
    // GL object names of the instanced path; 0 means not created. `instances` is the CPU staging
    // list that `submit_instances` uploads and clears.
    GLuint corner_buffer = 0;
    GLuint index_buffer = 0;
    GLuint instance_buffer = 0;
    GLuint vao = 0;
    GLuint disc_program = 0;
    GLuint metaball_program = 0;
    GLint disc_canvas_size = -1;
    GLint metaball_canvas_size = -1;
    std::vector<ParticleInstance> instances;

    InstancedParticles() = default;
    // Copies are deleted because the destructor frees GL names, and two owners would free them
    // twice.
    InstancedParticles(const InstancedParticles&) = delete;
    InstancedParticles& operator=(const InstancedParticles&) = delete;

    ~InstancedParticles() {
        // A renderer outliving its window has nothing left to free.
        if (glfwGetCurrentContext() == nullptr) return;
        // Programs and the VAO are skipped when never created. `glDeleteBuffers` ignores zero
        // names, so all three buffers can be passed at once.
        if (disc_program != 0) glDeleteProgram(disc_program);
        if (metaball_program != 0) glDeleteProgram(metaball_program);
        if (vao != 0) glDeleteVertexArrays(1, &vao);
        const GLuint buffers[] = {corner_buffer, index_buffer, instance_buffer};
        glDeleteBuffers(3, buffers);
    }
};

namespace {

// Core-profile drivers that reject "#version 100" get the same text as
// GLSL 3.30: only the version line and the ES 1.00 keywords differ.
std::string as_glsl330(std::string_view source, GLenum stage) {
    // Maps the ES 1.00 keywords onto GLSL 3.30. In the vertex stage `attribute` becomes `in` and
    // `varying` becomes `out`. In the fragment stage `varying` becomes `in`, and `gl_FragColor` is
    // redirected to a declared output.
    std::string out = "#version 330 core\n";
    if (stage == GL_VERTEX_SHADER) {
        out += "#define attribute in\n#define varying out\n";
    } else {
        out += "#define varying in\nout vec4 graincove_frag_colour;\n#define gl_FragColor graincove_frag_colour\n";
    }
    // The first line of the stored source is taken to be its version directive and is dropped. A
    // source with no newline leaves an empty body.
    const std::size_t first_line_end = source.find('\n');
    out += first_line_end == std::string_view::npos ? std::string_view{} : source.substr(first_line_end + 1);
    return out;
}

// Returns 0 and deletes the shader when compilation fails. The info log is not read.
GLuint compile_stage(GLenum stage, std::string_view source) {
    GLuint shader = glCreateShader(stage);
    const GLchar* text = source.data();
    const GLint length = static_cast<GLint>(source.size());
    glShaderSource(shader, 1, &text, &length);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok == GL_TRUE) return shader;
    glDeleteShader(shader);
    return 0;
}

GLuint link_program(GLuint vertex, GLuint fragment) {
    GLuint program = glCreateProgram();
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    // Attribute locations only take effect at link time, so they are bound before `glLinkProgram`.
    glBindAttribLocation(program, kCornerSlot, "corner");
    glBindAttribLocation(program, kInstancePosSlot, "instance_pos");
    glBindAttribLocation(program, kInstanceRadiusSlot, "instance_radius");
    glBindAttribLocation(program, kInstanceColourSlot, "instance_color");
    glLinkProgram(program);
    // The linked program no longer needs the shader objects attached. Detaching lets the caller's
    // `glDeleteShader` free them now.
    glDetachShader(program, vertex);
    glDetachShader(program, fragment);
    GLint ok = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (ok == GL_TRUE) return program;
    glDeleteProgram(program);
    return 0;
}

// Links the sources as stored, then as GLSL 3.30; 0 when neither works.
GLuint build_program(std::string_view vertex_source, std::string_view fragment_source) {
    // The stored text is tried first and the GLSL 3.30 rewrite second. The fragment stage is
    // compiled only when the vertex stage compiled.
    for (bool adapted : {false, true}) {
        const std::string vs = adapted ? as_glsl330(vertex_source, GL_VERTEX_SHADER) : std::string(vertex_source);
        const std::string fs =
            adapted ? as_glsl330(fragment_source, GL_FRAGMENT_SHADER) : std::string(fragment_source);
        const GLuint vertex = compile_stage(GL_VERTEX_SHADER, vs);
        const GLuint fragment = vertex != 0 ? compile_stage(GL_FRAGMENT_SHADER, fs) : 0;
        GLuint program = 0;
        if (vertex != 0 && fragment != 0) program = link_program(vertex, fragment);
        // The shaders are deleted after each attempt, whether or not it linked, so a failed first
        // attempt leaves nothing behind.
        if (vertex != 0) glDeleteShader(vertex);
        if (fragment != 0) glDeleteShader(fragment);
        if (program != 0) return program;
    }
    return 0;
}

}  // namespace

// =============================================================================
// Pass order
// =============================================================================

namespace {

// The walk reads one cache line of each 256-byte particle and is bound by
// memory latency; fetching 16 particles ahead took a million from 58 to 21 ms.
constexpr std::size_t kPrefetchDistance = 16;

// The bounds check keeps the prefetched address inside the span. `__builtin_prefetch` is only a
// hint to the compiler and CPU.
inline void prefetch_ahead(std::span<const Particle> particles, std::size_t i) {
    if (i + kPrefetchDistance < particles.size()) __builtin_prefetch(&particles[i + kPrefetchDistance]);
}

// Draws every particle that is not a "Photon", then the photons, so photons
// are always on top; `end_pass(pass)` follows each pass that ran.
template <class Draw, class EndPass>
void for_each_in_pass_order(std::span<const Particle> particles, Draw&& draw, EndPass&& end_pass) {
    // Photons are only counted on the first walk. Without any photons the second walk and its
    // `end_pass(1)` are skipped. Within each pass, particles keep their array order.
    std::size_t photons = 0;
    for (std::size_t i = 0; i < particles.size(); ++i) {
        prefetch_ahead(particles, i);
        const Particle& p = particles[i];
        if (p.element == el::Photon) {
            ++photons;
            continue;
        }
        draw(p);
    }
    // Runs even when every particle is a photon, so a path's pending batch is closed before the
    // photons begin.
    end_pass(0);
    if (photons == 0) return;
    for (std::size_t i = 0; i < particles.size(); ++i) {
        prefetch_ahead(particles, i);
        if (particles[i].element == el::Photon) draw(particles[i]);
    }
    end_pass(1);
}

}  // namespace

// =============================================================================
// Construction
// =============================================================================

Renderer::Renderer(RendererOptions options) {
    // The batch material is required: without it there is no quad path and the program stops. The
    // instanced path below is optional.
    std::optional<platform::Material> material =
        platform::load_material(shaders::kBatchVertexShader, shaders::kBatchFragmentShader);
    if (!material) platform::fatal("particle batch shader must compile");
    batch_material_ = *material;

    // Instancing is attempted only when it is not forced off and the platform reports support for
    // it.
    if (!options.force_quad_fallback && platform::supports_instancing()) {
        auto gpu = std::make_unique<InstancedParticles>();
        gpu->disc_program = build_program(shaders::kInstancedVertexShader, shaders::kDiscFragmentShader);
        gpu->metaball_program = build_program(shaders::kInstancedVertexShader, shaders::kMetaballFragmentShader);
        // Both programs must build. If either fails, `gpu` is destroyed at the end of this block,
        // and its destructor deletes the one that did build.
        if (gpu->disc_program != 0 && gpu->metaball_program != 0) {
            // A uniform the compiler removed gives -1, and `glUniform2f` at location -1 does
            // nothing.
            gpu->disc_canvas_size = glGetUniformLocation(gpu->disc_program, "canvas_size");
            gpu->metaball_canvas_size = glGetUniformLocation(gpu->metaball_program, "canvas_size");

            // The unit quad spans -1..1 on both axes. The indices split it into the triangles
            // 0-1-2 and 0-2-3. Its stride of 8 bytes is two floats per corner.
            static constexpr float kCorners[] = {-1, -1, 1, -1, 1, 1, -1, 1};
            static constexpr std::uint16_t kIndices[] = {0, 1, 2, 0, 2, 3};
            glGenVertexArrays(1, &gpu->vao);
            glBindVertexArray(gpu->vao);
            glGenBuffers(1, &gpu->corner_buffer);
            glBindBuffer(GL_ARRAY_BUFFER, gpu->corner_buffer);
            glBufferData(GL_ARRAY_BUFFER, sizeof(kCorners), kCorners, GL_STATIC_DRAW);
            glEnableVertexAttribArray(kCornerSlot);
            glVertexAttribPointer(kCornerSlot, 2, GL_FLOAT, GL_FALSE, 8, nullptr);

            glGenBuffers(1, &gpu->instance_buffer);
            glBindBuffer(GL_ARRAY_BUFFER, gpu->instance_buffer);
            // Allocated once at full capacity with no data. Each submit overwrites only its front,
            // and `GL_STREAM_DRAW` fits data that is rewritten every frame.
            glBufferData(GL_ARRAY_BUFFER, kInstanceCapacity * sizeof(ParticleInstance), nullptr, GL_STREAM_DRAW);
            const auto attribute = [](GLuint slot, GLint size, std::size_t offset) {
                glEnableVertexAttribArray(slot);
                glVertexAttribPointer(slot, size, GL_FLOAT, GL_FALSE, sizeof(ParticleInstance),
                                      reinterpret_cast<const void*>(offset));
                // Divisor 1 advances these attributes once per instance, while the corner
                // attribute, with divisor 0, advances once per vertex.
                glVertexAttribDivisor(slot, 1);
            };
            attribute(kInstancePosSlot, 2, offsetof(ParticleInstance, position));
            attribute(kInstanceRadiusSlot, 1, offsetof(ParticleInstance, radius));
            attribute(kInstanceColourSlot, 4, offsetof(ParticleInstance, colour));

            glGenBuffers(1, &gpu->index_buffer);
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gpu->index_buffer);  // recorded in the VAO
            glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof(kIndices), kIndices, GL_STATIC_DRAW);
            // The VAO is unbound first, so unbinding the array buffer afterwards cannot change
            // what the VAO recorded.
            glBindVertexArray(0);
            glBindBuffer(GL_ARRAY_BUFFER, 0);

            // Reserved once, so the per-frame `push_back` calls do not reallocate while the list
            // stays within capacity.
            gpu->instances.reserve(kInstanceCapacity);
            instanced_ = std::move(gpu);
        }
        // Otherwise `gpu` frees what was made and the quad path stands in.
    }

    // The quad buffers are reserved even when instancing works, since the metaball and circle
    // paths may still hand over to quads.
    mesh_vertices_.reserve(kQuadVertexCapacity);
    mesh_indices_.reserve(kQuadIndexCapacity);
}

// Defined here, where `InstancedParticles` is a complete type, because the `unique_ptr` needs that
// type's destructor.
Renderer::~Renderer() = default;

// =============================================================================
// Modes
// =============================================================================

void Renderer::draw_particles(std::span<const Particle> particles, bool faint_vapour, const Rect& world,
                              Vec2 camera_target, float camera_zoom, std::uint8_t render_mode) {
    // The stats are reset on every call, so an empty frame reports no path and no discs.
    stats_ = {};
    if (particles.empty()) return;
    const SimSettings& s = settings();
    const Frame frame{faint_vapour, world, s.border_mode == kBorderWrap, camera_target, camera_zoom,
                      {s.canvas_width, s.canvas_height}};

    // The bloom order is fixed: halos first so the discs cover their centres, then cores on top of
    // the discs. Metaball mode uses instancing when available, otherwise the circle layers, and
    // never the quad path.
    switch (render_mode_from(render_mode)) {
        case kRenderNormal:
            draw_discs(particles, frame);
            break;
        case kRenderBloom:
            draw_bloom_halos(particles, frame);
            draw_discs(particles, frame);
            draw_bloom_cores(particles, frame);
            break;
        case kRenderSmoothMetaball:
            if (instanced_) {
                draw_instanced(particles, frame, /*metaball=*/true);
            } else {
                draw_metaball_circles(particles, frame);
            }
            break;
    }
}

void Renderer::draw_discs(std::span<const Particle> particles, const Frame& frame) {
    // Scenes up to `kCirclePathLimit` take the per-circle path with its extra detail. Larger
    // scenes use instancing, or quads when instancing is not available.
    if (particles.size() <= kCirclePathLimit) {
        draw_circles(particles, frame);
    } else if (instanced_) {
        draw_instanced(particles, frame, /*metaball=*/false);
    } else {
        draw_quads(particles, frame);
    }
}

// =============================================================================
// Circle path (small scenes: extra highlight and outline detail)
// =============================================================================

void Renderer::draw_circles(std::span<const Particle> particles, const Frame& frame) {
    stats_.path = DrawPath::Circles;
    constexpr platform::Color kHighlight{0.7f, 0.88f, 1.0f, 0.16f};
    constexpr platform::Color kOutline{1.0f, 1.0f, 1.0f, 0.08f};
    const auto draw = [&](const Particle& p) {
        const platform::Color colour = to_color(display_colour(p, frame.faint_vapour));
        const float r = display_radius(p);
        // Only water-like liquids get the small offset highlight, and only solids get the faint
        // outline. The outline sits 0.7 world units outside the disc.
        const bool highlight = p.state == MatterState::Molten && is_watery(p.element);
        const bool outline = p.state == MatterState::Solid;
        const WrapCopies copies = wrap_copies(p.position, r, frame.world, frame.wrap);
        for (int i = 0; i < copies.count; ++i) {
            const Vec2 c = copies.centres[i];
            platform::draw_circle(c.x, c.y, r, colour);
            if (highlight) platform::draw_circle(c.x - 0.22f * r, c.y - 0.24f * r, 0.34f * r, kHighlight);
            if (outline) platform::draw_circle_lines(c.x, c.y, r + 0.7f, 1.0f, kOutline);
        }
        // Counts every drawn copy, so a particle in a wrapped corner adds up to four discs.
        stats_.discs += static_cast<std::uint64_t>(copies.count);
    };
    for_each_in_pass_order(particles, draw, [](int) {});
}

// =============================================================================
// Instanced path
// =============================================================================

void Renderer::draw_instanced(std::span<const Particle> particles, const Frame& frame, bool metaball) {
    stats_.path = DrawPath::Instanced;
    InstancedParticles& gpu = *instanced_;

    // Whatever the batcher holds must land below the particles.
    platform::flush_draws();
    GLint saved_viewport[4];
    glGetIntegerv(GL_VIEWPORT, saved_viewport);
    int framebuffer_width = 0;
    int framebuffer_height = 0;
    glfwGetFramebufferSize(glfwGetCurrentContext(), &framebuffer_width, &framebuffer_height);
    const Viewport viewport = platform::current_viewport();  // top-left origin; GL counts from the bottom
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // The platform viewport counts from the top-left and GL counts from the bottom. Example:
    // framebuffer 800 high, viewport y = 100, h = 600 gives a GL y of 800 - 100 - 600 = 100.
    glViewport(viewport.x, framebuffer_height - viewport.y - viewport.h, viewport.w, viewport.h);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendEquation(GL_FUNC_ADD);
    // Blend and mask state is set explicitly, since the batcher may have left other state.
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    const GLuint program = metaball ? gpu.metaball_program : gpu.disc_program;
    glUseProgram(program);
    glUniform2f(metaball ? gpu.metaball_canvas_size : gpu.disc_canvas_size, frame.canvas_size.x,
                frame.canvas_size.y);
    glBindVertexArray(gpu.vao);
    glBindBuffer(GL_ARRAY_BUFFER, gpu.instance_buffer);

    // Metaball instances are drawn at 78% of their alpha.
    const float alpha_scale = metaball ? 0.78f : 1.0f;
    const Vec2 half_canvas = frame.canvas_size * 0.5f;
    const float zoom = frame.camera_zoom;
    int pass = 0;
    std::size_t chunk_particles = 0;
    gpu.instances.clear();

    const auto draw = [&](const Particle& p) {
        const Colour c = display_colour(p, frame.faint_vapour);
        // Metaballs skip particles with zero or NaN alpha; disc mode still uploads them.
        if (metaball && !(c.a > 0.0f)) return;
        const float r = display_radius(p);
        const WrapCopies copies = wrap_copies(p.position, r, frame.world, frame.wrap);
        for (int i = 0; i < copies.count; ++i) {
            // Maps world to canvas units with the camera target at the canvas centre. Example:
            // target (100, 100), zoom 2, canvas 800 x 600: a particle at (110, 100) lands at (420,
            // 300). Radii are scaled by the zoom as well.
            const Vec2 q = (copies.centres[i] - frame.camera_target) * zoom + half_canvas;
            gpu.instances.push_back({{q.x, q.y}, r * zoom, {c.r, c.g, c.b, c.a * alpha_scale}});
        }
        // Chunks are counted in particles, not instances. Each particle can add up to four
        // instances before the submit.
        if (++chunk_particles == kInstancedChunk) {
            submit_instances(pass);
            chunk_particles = 0;
        }
    };
    // Flushes the remainder of a finished pass and moves `pass` on, so photon batches are counted
    // under `instanced_draws[1]`.
    const auto end_pass = [&](int finished) {
        if (!gpu.instances.empty()) submit_instances(finished);
        chunk_particles = 0;
        pass = finished + 1;
    };
    for_each_in_pass_order(particles, draw, end_pass);

    // Unbinds what this path bound and restores the saved viewport before the batcher resumes.
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glUseProgram(0);
    glViewport(saved_viewport[0], saved_viewport[1], saved_viewport[2], saved_viewport[3]);
}

// The caller must have the instance buffer and the VAO bound, as `draw_instanced` does. The count
// is clamped to the buffer's allocated capacity.
void Renderer::submit_instances(int pass) {
    std::vector<ParticleInstance>& instances = instanced_->instances;
    assert(instances.size() <= kInstanceCapacity);
    const auto count = static_cast<GLsizei>(std::min(instances.size(), kInstanceCapacity));
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(count * sizeof(ParticleInstance)),
                    instances.data());
    // Six indices per instance, read from the element buffer recorded in the VAO.
    glDrawElementsInstanced(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, nullptr, count);
    ++stats_.instanced_draws[static_cast<std::size_t>(pass)];
    stats_.discs += static_cast<std::uint64_t>(count);
    instances.clear();
}

// =============================================================================
// Quad path (no instancing): textured quads through the batch material
// =============================================================================

void Renderer::draw_quads(std::span<const Particle> particles, const Frame& frame) {
    stats_.path = DrawPath::Quads;
    platform::gl_use_material(batch_material_);
    // Wrapped frames use a separate chunk size, since each particle can add up to four quads
    // there.
    const std::size_t chunk = frame.wrap ? kQuadChunkWrapped : kQuadChunk;
    std::size_t chunk_particles = 0;
    mesh_vertices_.clear();
    mesh_indices_.clear();

    const auto draw = [&](const Particle& p) {
        const Colour c = display_colour(p, frame.faint_vapour);
        const float r = display_radius(p);
        const WrapCopies copies = wrap_copies(p.position, r, frame.world, frame.wrap);
        // Wrapped chunks can hold four copies per particle; close the mesh
        // early rather than let 16-bit indices overflow.
        if (mesh_vertices_.size() + 4 * static_cast<std::size_t>(copies.count) > kQuadVertexCapacity) {
            submit_quads();
            chunk_particles = 0;
        }
        // The colour is converted to bytes once per particle and shared by all its copies.
        const std::uint8_t bytes[4] = {to_byte(c.r), to_byte(c.g), to_byte(c.b), to_byte(c.a)};
        for (int i = 0; i < copies.count; ++i) {
            const Vec2 q = copies.centres[i];
            const auto v = static_cast<std::uint16_t>(mesh_vertices_.size());
            // Each corner carries a position and a 0..1 texture coordinate on the quad, which the
            // batch material reads.
            const float corners[4][4] = {{q.x - r, q.y - r, 0, 0},
                                         {q.x + r, q.y - r, 1, 0},
                                         {q.x + r, q.y + r, 1, 1},
                                         {q.x - r, q.y + r, 0, 1}};
            for (const auto& k : corners) {
                mesh_vertices_.push_back({{k[0], k[1], 0.0f}, {k[2], k[3]}, {bytes[0], bytes[1], bytes[2], bytes[3]},
                                          {0.0f, 0.0f, 0.0f, 0.0f}});
            }
            // The same two-triangle split as the instanced index list: v, v+1, v+2 and v, v+2,
            // v+3.
            const std::uint16_t quad[6] = {v, static_cast<std::uint16_t>(v + 1), static_cast<std::uint16_t>(v + 2),
                                           v, static_cast<std::uint16_t>(v + 2), static_cast<std::uint16_t>(v + 3)};
            mesh_indices_.insert(mesh_indices_.end(), quad, quad + 6);
        }
        if (++chunk_particles == chunk) {
            submit_quads();
            chunk_particles = 0;
        }
    };
    // Submits what remains of each pass, so the non-photon mesh is drawn before any photon quads
    // and photons stay on top.
    const auto end_pass = [&](int) {
        if (!mesh_vertices_.empty()) submit_quads();
        chunk_particles = 0;
    };
    for_each_in_pass_order(particles, draw, end_pass);
    // Switches the batcher back to its default material after the quads.
    platform::gl_use_default_material();
}

void Renderer::submit_quads() {
    platform::draw_mesh(mesh_vertices_, mesh_indices_);
    ++stats_.mesh_draws;
    stats_.max_mesh_vertices =
        std::max(stats_.max_mesh_vertices, static_cast<std::uint32_t>(mesh_vertices_.size()));
    // Each drawn copy adds exactly four vertices, so the vertex count divided by four is the disc
    // count.
    stats_.discs += mesh_vertices_.size() / 4;
    mesh_vertices_.clear();
    mesh_indices_.clear();
}

// =============================================================================
// Bloom halos and cores, metaball circles
// =============================================================================

void Renderer::draw_bloom_halos(std::span<const Particle> particles, const Frame& frame) {
    // Unlike the other paths, this pass does not set `stats_.path` or count discs, and draws in
    // plain array order.
    for (const Particle& p : particles) {
        const float g = glow(p);
        // Negated comparisons also skip particles whose glow or alpha is NaN.
        if (!(g > 0.01f)) continue;
        const float a = display_colour(p, frame.faint_vapour).a;
        if (!(a > 0.0f)) continue;
        const float r = display_radius(p);
        const WrapCopies copies = wrap_copies(p.position, r, frame.world, frame.wrap);
        for (int i = 0; i < copies.count; ++i) {
            const Vec2 c = copies.centres[i];
            // Four rings are drawn from the largest to the smallest, so the smaller, stronger ones
            // blend on top. Example at g = 1, a = 1: layer 4 has radius 3.8r and alpha 0.018;
            // layer 1 has radius 1.7r and alpha 0.039.
            for (int layer = 4; layer >= 1; --layer) {
                const float q = static_cast<float>(layer) * 0.25f;
                const float alpha = std::min(0.22f, std::max(0.0f, ((1.0f - q) * 0.028f + 0.018f) * a * g));
                platform::draw_circle(c.x, c.y, ((1.8f * g + 1.0f) * q + 1.0f) * r,
                                      {1.0f, 0.25f + 0.68f * g, 0.04f + 0.42f * g, alpha});
            }
        }
    }
}

void Renderer::draw_bloom_cores(std::span<const Particle> particles, const Frame& frame) {
    for (const Particle& p : particles) {
        const float g = glow(p);
        // Cores need glow above 0.08. Cold "Stardust" has exactly 0.08 (its base plus zero heat),
        // so it gets halos but no core.
        if (!(g > 0.08f)) continue;
        const float a = display_colour(p, frame.faint_vapour).a;
        if (!(a > 0.0f)) continue;
        const float r = display_radius(p);
        // The core radius runs from 0.52r at no glow to 0.68r at full glow. The inner circle is
        // 0.54 of that. The core's alpha is capped at 0.32.
        const float rc = (0.52f + 0.16f * g) * r;
        const float c = std::min(0.32f, std::max(0.0f, a * g * 0.2f));
        const WrapCopies copies = wrap_copies(p.position, r, frame.world, frame.wrap);
        for (int i = 0; i < copies.count; ++i) {
            const Vec2 q = copies.centres[i];
            platform::draw_circle(q.x, q.y, rc, {1.0f, 0.7f + 0.25f * g, 0.42f + 0.5f * g, c});
            platform::draw_circle(q.x, q.y, 0.54f * rc, {1.0f, 0.25f + 0.68f * g, 0.04f + 0.42f * g, 0.55f * c});
        }
    }
}

// Three stacked circles shrink and grow stronger toward the centre, giving a soft falloff that
// merges with neighbours. Example at alpha 1: 1.42r at 0.1, 1.1r at 0.24, 0.76r at 0.36.
void Renderer::draw_metaball_circles(std::span<const Particle> particles, const Frame& frame) {
    stats_.path = DrawPath::Circles;
    const auto draw = [&](const Particle& p) {
        const Colour c = display_colour(p, frame.faint_vapour);
        if (!(c.a > 0.0f)) return;
        const float r = display_radius(p);
        const WrapCopies copies = wrap_copies(p.position, r, frame.world, frame.wrap);
        for (int i = 0; i < copies.count; ++i) {
            const Vec2 q = copies.centres[i];
            platform::draw_circle(q.x, q.y, 1.42f * r, {c.r, c.g, c.b, 0.1f * c.a});
            platform::draw_circle(q.x, q.y, 1.1f * r, {c.r, c.g, c.b, 0.24f * c.a});
            platform::draw_circle(q.x, q.y, 0.76f * r, {c.r, c.g, c.b, 0.36f * c.a});
        }
        stats_.discs += static_cast<std::uint64_t>(copies.count);
    };
    for_each_in_pass_order(particles, draw, [](int) {});
}

}  // namespace graincove
