#pragma once
// The particle renderer: every particle as a shaded disc, in three render
// modes ("Normal", "Bloom", "Smooth Metaball") and three techniques (plain
// circles for small scenes, GPU instancing for large ones, batched quads
// through the "particle batch" material when instancing is unavailable).

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "core/particle.h"
#include "core/rect.h"
#include "core/vec2.h"
#include "platform/platform.h"

namespace graincove {

/// Per-instance vertex data of the instanced path. 28 bytes.
struct ParticleInstance {
    float position[2];  ///< canvas units
    float radius;       ///< canvas units
    float colour[4];    ///< 0..1
};
static_assert(sizeof(ParticleInstance) == 28, "instance stride of the instanced pipelines");

/// Scenes up to this many particles take the circle path in Normal and Bloom modes.
inline constexpr std::size_t kCirclePathLimit = 850;
/// Particles per instanced draw; four wrap copies each still fit the instance buffer.
inline constexpr std::size_t kInstancedChunk = 16384;
inline constexpr std::size_t kInstanceCapacity = 4 * kInstancedChunk;
/// Particles per quad mesh: 4 vertices each keeps indices within 16 bits.
inline constexpr std::size_t kQuadChunk = 16384;
inline constexpr std::size_t kQuadChunkWrapped = 8192;
inline constexpr std::size_t kQuadVertexCapacity = 65536;
inline constexpr std::size_t kQuadIndexCapacity = 98304;

enum class DrawPath : std::uint8_t { None, Circles, Instanced, Quads };

/// What the last `draw_particles` call did; for tests and figures.
struct DrawStats {
    DrawPath path = DrawPath::None;
    std::array<std::uint32_t, 2> instanced_draws{};  ///< instanced draw calls (non-photon pass, photon pass)
    std::uint32_t mesh_draws = 0;                   ///< quad meshes drawn
    std::uint32_t max_mesh_vertices = 0;            ///< largest quad mesh drawn
    std::uint64_t discs = 0;                        ///< discs drawn by the main passes, wrap copies included
};

struct RendererOptions {
    /// Skip instancing even where the context has it (tests of the quad path).
    bool force_quad_fallback = false;
};

class Renderer {
public:
    /// Needs the open window. Stops the program when the batch material does
    /// not compile; instanced shaders that do not compile turn instancing off.
    explicit Renderer(RendererOptions options = {});
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    /// Draws all particles under the current (world) camera. `world` is the
    /// simulation area; `camera_target` and `camera_zoom` those of the world
    /// camera (the instanced path maps canvas units itself); `render_mode`
    /// 0 Normal, 1 Bloom, 2 Smooth Metaball.
    void draw_particles(std::span<const Particle> particles, bool faint_vapour, const Rect& world,
                        Vec2 camera_target, float camera_zoom, std::uint8_t render_mode);

    bool instancing() const { return instanced_ != nullptr; }
    const DrawStats& last_draw() const { return stats_; }

private:
    struct Frame;
    struct InstancedParticles;

    void draw_discs(std::span<const Particle> particles, const Frame& frame);
    void draw_circles(std::span<const Particle> particles, const Frame& frame);
    void draw_instanced(std::span<const Particle> particles, const Frame& frame, bool metaball);
    void draw_quads(std::span<const Particle> particles, const Frame& frame);
    void draw_bloom_halos(std::span<const Particle> particles, const Frame& frame);
    void draw_bloom_cores(std::span<const Particle> particles, const Frame& frame);
    void draw_metaball_circles(std::span<const Particle> particles, const Frame& frame);
    void submit_instances(int pass);
    void submit_quads();

    std::vector<platform::Vertex> mesh_vertices_;
    std::vector<std::uint16_t> mesh_indices_;
    std::unique_ptr<InstancedParticles> instanced_;
    platform::Material batch_material_;
    DrawStats stats_;
};

}  // namespace graincove
