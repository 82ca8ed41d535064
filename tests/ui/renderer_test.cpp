// Offscreen drawing of small fixed scenes through each technique and mode,
// read back from the framebuffer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "app/view.h"
#include "controls/layout.h"
#include "core/create.h"
#include "core/random.h"
#include "core/settings.h"
#include "elements/element.h"
#include "platform/platform.h"
#include "rendering/display.h"
#include "rendering/renderer.h"

namespace graincove {
namespace {

// The window is opened at this size and read back whole, so pixel() indexes pixels_ as rows of
// kWidth pixels of four bytes each.
constexpr int kWidth = 1280;
constexpr int kHeight = 720;
// World bounds passed to draw_particles; under wrap, a disc near one edge also appears a world
// width or height away.
constexpr Rect kWorld{0.0f, 0.0f, 1280.0f, 624.0f};
// Used both as the camera target and as the centre passed to draw_particles, so zoom scales about
// this point; pixel() maps world points through it the same way.
constexpr Vec2 kCanvasCentre{640.0f, 360.0f};
// Cleared before each frame; expected colours are blended onto its RGB part, kBackgroundRgb.
constexpr platform::Color kBackground{17 / 255.0f, 19 / 255.0f, 23 / 255.0f, 1.0f};

// How each technique is reached: the circle path for small scenes, the GPU
// path (instanced, or quads when instancing is switched off) above 850.
enum class Technique { Circles, Instanced, Quads };
// Only builds readable instance names.
const char* name(Technique t) {
    switch (t) {
        case Technique::Circles: return "Circles";
        case Technique::Instanced: return "Instanced";
        case Technique::Quads: return "Quads";
    }
    return "?";
}

// Colour without alpha, on the 0 to 1 scale of the read-back bytes divided by 255.
struct Rgb {
    float r = 0, g = 0, b = 0;
};

// Colour at a disc's centre: the particle colour times a shading gain, laid
// over what is below in one or more translucent layers (alpha multipliers).
struct Shading {
    float gain;
    std::vector<float> layers;
};

// Centre of the disc shader: full edge, no rim, the upper-left highlight at
// distance |(0.5, 0.5) - (0.34, 0.30)| = 0.2561 gives 1 + 0.14 x (1 - 0.1632).
const Shading kPlainCircle{1.0f, {1.0f}};
const Shading kDiscShader{1.11715f, {1.0f}};
// Metaball field at the centre: rgb x (0.72 + 0.32 + 0.26), alpha 0.78 x 0.84.
const Shading kMetaballShader{1.3f, {0.78f * 0.84f}};
// Expected centre when metaball mode falls back to the circle path: three successive blends at
// these alpha multipliers.
const Shading kMetaballCircles{1.0f, {0.1f, 0.24f, 0.36f}};

// Blends the shaded colour over below once per layer, with alpha c.a times the layer; each channel
// of c is scaled by the gain and capped at 1. With gain 1.11715 and c.r = 0.95 the channel becomes
// min(1, 1.061) = 1, and one layer at alpha 1 replaces below entirely.
Rgb lay(Rgb below, const Colour& c, const Shading& s) {
    for (float layer : s.layers) {
        const float a = c.a * layer;
        below.r = below.r * (1 - a) + std::min(1.0f, c.r * s.gain) * a;
        below.g = below.g * (1 - a) + std::min(1.0f, c.g * s.gain) * a;
        below.b = below.b * (1 - a) + std::min(1.0f, c.b * s.gain) * a;
    }
    return below;
}

// Each instance pairs a technique with a render mode; the window is shared by the whole suite,
// while each test gets a new Renderer.
class RendererTest : public ::testing::TestWithParam<std::tuple<Technique, std::uint8_t>> {
protected:
    // Opened once for the suite at the fixed size and not resizable, so every read-back covers the
    // same kWidth by kHeight frame.
    static void SetUpTestSuite() {
        platform::WindowConfig config;
        config.width = kWidth;
        config.height = kHeight;
        config.resizable = false;
        platform::open_window(config);
        platform::set_drawcall_buffer_capacity(65537, 98305);
    }
    static void TearDownTestSuite() { platform::close_window(); }

    void SetUp() override {
        // Reset before each test so particle creation and random draws start from the same state
        // whatever ran before.
        reset_process_state();
        reset_random();
        // The option is true only for Quads; Circles and Instanced build the same renderer and
        // differ only in the scene size pad() gives them.
        renderer_ = std::make_unique<Renderer>(RendererOptions{technique() == Technique::Quads});
        // Instanced cases cannot run on a GPU without instancing; the other techniques still run
        // there.
        if (technique() == Technique::Instanced && !renderer_->instancing()) GTEST_SKIP() << "no instancing";
    }

    Technique technique() const { return std::get<0>(GetParam()); }
    std::uint8_t mode() const { return std::get<1>(GetParam()); }

    // The path this technique and mode must take.
    DrawPath expected_path() const {
        // Metaball mode ignores technique and scene size: it expects Instanced whenever
        // renderer_->instancing() is true and Circles otherwise, so even an unpadded Circles scene
        // expects Instanced then.
        if (mode() == kRenderSmoothMetaball) return renderer_->instancing() ? DrawPath::Instanced : DrawPath::Circles;
        switch (technique()) {
            case Technique::Circles: return DrawPath::Circles;
            case Technique::Instanced: return DrawPath::Instanced;
            case Technique::Quads: return DrawPath::Quads;
        }
        return DrawPath::None;
    }

    Shading shading() const {
        // Matches the path chosen above: plain circles keep gain 1, the GPU paths use the disc
        // shader, and metaball mode depends only on instancing.
        if (mode() == kRenderSmoothMetaball) return renderer_->instancing() ? kMetaballShader : kMetaballCircles;
        return technique() == Technique::Circles ? kPlainCircle : kDiscShader;
    }

    Particle at(Element e, Vec2 position, MatterState state) {
        // Temperature is fixed at 22 and the state set afterwards, so a scene can show a state the
        // element would not take at 22, such as Water as Vapour.
        Particle p = create_particle(e, position.x, position.y, 22.0f);
        p.state = state;
        p.temperature = 22.0f;
        return p;
    }

    // Pads the scene past the circle-path limit with particles far off screen.
    void pad(std::vector<Particle>& scene) {
        // Circles scenes stay below the limit so they keep the circle path; other scenes grow to
        // one past kCirclePathLimit.
        if (technique() == Technique::Circles) return;
        while (scene.size() <= kCirclePathLimit) scene.push_back(at(el::Stone, {-5000, -5000}, MatterState::Solid));
    }

    // Draws one frame under the world camera and reads the window back.
    void render(const std::vector<Particle>& scene, float zoom, platform::Color clear = kBackground) {
        platform::clear_background(clear);
        platform::Camera2D camera;
        // pixel() relies on this camera showing one world unit as zoom pixels about kCanvasCentre.
        camera.zoom = {2.0f * zoom / kWidth, 2.0f * zoom / kHeight};
        camera.target = kCanvasCentre;
        camera.viewport = letterbox_viewport(platform::screen_width(), platform::screen_height(), kWidth, kHeight);
        platform::set_camera(camera);
        renderer_->draw_particles(scene, false, kWorld, kCanvasCentre, zoom, mode());
        // Queued draws are flushed before the read so the pixels hold this frame; next_frame waits
        // until after the read.
        platform::flush_draws();
        pixels_ = platform::read_pixels(0, 0, kWidth, kHeight);
        platform::set_default_camera();
        platform::next_frame();
    }

    // Pixel under a world point.
    Rgb pixel(Vec2 world, float zoom) const {
        // At zoom 8, (610, 360) lands at (-30 x 8 + 640, 360) = (400, 360); points off the window
        // are clamped to its edge pixel.
        const Vec2 w = (world - kCanvasCentre) * zoom + kCanvasCentre;
        const int x = std::clamp(static_cast<int>(std::floor(w.x)), 0, kWidth - 1);
        const int y = std::clamp(static_cast<int>(std::floor(w.y)), 0, kHeight - 1);
        // Row y starts y x kWidth pixels in, four bytes per pixel; the alpha byte is not compared.
        const std::uint8_t* p = &pixels_[(static_cast<std::size_t>(y) * kWidth + x) * 4];
        return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f};
    }

    std::unique_ptr<Renderer> renderer_;
    std::vector<std::uint8_t> pixels_;
};

// The default allows six steps of 8-bit rounding per channel.
void expect_near(Rgb actual, Rgb expected, float tolerance = 6 / 255.0f) {
    EXPECT_NEAR(actual.r, expected.r, tolerance);
    EXPECT_NEAR(actual.g, expected.g, tolerance);
    EXPECT_NEAR(actual.b, expected.b, tolerance);
}

// Expected wherever nothing was drawn.
const Rgb kBackgroundRgb{kBackground.r, kBackground.g, kBackground.b};

TEST_P(RendererTest, DiscCentreHasTheColourOfItsElementAndState) {
    const float zoom = 8.0f;
    struct Disc {
        Element element;
        MatterState state;
        Vec2 position;
    };
    // Thirty world units apart, 240 pixels at zoom 8, so each centre is sampled well clear of its
    // neighbours.
    const Disc discs[] = {{el::Copper, MatterState::Solid, {610, 360}},
                          {el::Acid, MatterState::Molten, {640, 360}},
                          {el::Water, MatterState::Vapour, {670, 360}}};
    std::vector<Particle> scene;
    for (const Disc& d : discs) scene.push_back(at(d.element, d.position, d.state));
    pad(scene);

    render(scene, zoom);
    // The path is checked first, since the expected colours from shading() depend on it.
    EXPECT_EQ(renderer_->last_draw().path, expected_path());
    for (const Disc& d : discs) {
        SCOPED_TRACE(element_name(d.element));
        expect_near(pixel(d.position, zoom), lay(kBackgroundRgb, element_colour(d.element, d.state), shading()));
    }
    // (625, 340) maps to (520, 200), 25 world units from both the Copper and Acid centres, and
    // must stay background within one step.
    expect_near(pixel({625, 340}, zoom), kBackgroundRgb, 1 / 255.0f);
}

TEST_P(RendererTest, PhotonIsDrawnOverParticlesBeforeIt) {
    const float zoom = 8.0f;
    const Vec2 spot{640, 360};
    const Colour copper = element_colour(el::Copper, MatterState::Solid);
    const Colour photon = element_colour(el::Photon, MatterState::Molten);
    // Copper first and the photon laid over it is expected for both array orders, so the photon
    // must end on top wherever it sits in the array.
    const Rgb photon_on_top = lay(lay(kBackgroundRgb, copper, shading()), photon, shading());

    for (bool photon_first : {true, false}) {
        SCOPED_TRACE(photon_first ? "photon first in the array" : "photon last in the array");
        std::vector<Particle> scene{at(el::Copper, spot, MatterState::Solid)};
        Particle light = at(el::Photon, spot, MatterState::Molten);
        scene.insert(photon_first ? scene.begin() : scene.end(), light);
        pad(scene);
        render(scene, zoom);
        expect_near(pixel(spot, zoom), photon_on_top);
    }
}

TEST_P(RendererTest, DiscOnAWrappingCornerAppearsInAllFourCorners) {
    // Wrap is set through the shared settings before drawing, so the renderer must add the wrapped
    // copies itself.
    settings().border_mode = kBorderWrap;
    const Colour copper = element_colour(el::Copper, MatterState::Solid);
    // At zoom 1 world and window pixels coincide, so this disc covers the window's top-left pixel.
    std::vector<Particle> scene{at(el::Copper, {0.5f, 0.5f}, MatterState::Solid)};
    pad(scene);
    render(scene, 1.0f);

    // Copies at x + 1280 and y + 624; the one past the right edge of the
    // window is sampled one pixel in from its centre.
    const Vec2 corners[] = {{0.5f, 0.5f}, {1279.5f, 0.5f}, {0.5f, 624.5f}, {1279.5f, 624.5f}};
    const Rgb lit = lay(kBackgroundRgb, copper, shading());
    for (const Vec2& c : corners) {
        SCOPED_TRACE(::testing::Message() << "corner " << c.x << ", " << c.y);
        // The wider tolerance allows for samples taken off a copy's centre, where the shading
        // differs.
        expect_near(pixel(c, 1.0f), lit, 0.1f);
    }
    // Points near the right and bottom world edges but away from every copy must stay background.
    expect_near(pixel({1278.5f, 300.0f}, 1.0f), kBackgroundRgb, 1 / 255.0f);
    expect_near(pixel({640.0f, 622.5f}, 1.0f), kBackgroundRgb, 1 / 255.0f);
}

TEST_P(RendererTest, OnlyGlowingParticlesGetABloomHalo) {
    const float zoom = 8.0f;
    // A black clear makes any halo light show as a value above zero.
    const platform::Color black{0, 0, 0, 1};
    for (Element e : {el::Fire, el::Stone}) {
        SCOPED_TRACE(element_name(e));
        // state_for gives the element's own state at 22 degrees, unlike the forced states of the
        // other tests.
        const Particle p = at(e, kCanvasCentre, state_for(e, 22.0f));
        std::vector<Particle> scene{p};
        pad(scene);
        render(scene, zoom, black);
        // Beyond the disc and its outline ring, inside three of the four halo layers.
        const Rgb beside = pixel(kCanvasCentre + Vec2{1.6f * display_radius(p), 0.0f}, zoom);
        // Only Fire in bloom mode expects a halo; Stone, and Fire in any other mode, must leave
        // the sampled pixel fully black.
        const bool halo_expected = mode() == kRenderBloom && e == el::Fire;
        if (halo_expected) {
            EXPECT_GE(beside.r, 3 / 255.0f);
        } else {
            EXPECT_LE(beside.r + beside.g + beside.b, 0.0f);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    TechniquesAndModes, RendererTest,
    ::testing::Combine(::testing::Values(Technique::Circles, Technique::Instanced, Technique::Quads),
                       ::testing::Values(std::uint8_t{kRenderNormal}, std::uint8_t{kRenderBloom},
                                         std::uint8_t{kRenderSmoothMetaball})),
    [](const auto& info) {
        // Joins technique and mode into the instance name; gtest accepts only letters, digits and
        // underscores there, which is what the Smooth Metaball comparison is for.
        return std::string(name(std::get<0>(info.param))) + "_" +
               std::string(kRenderModeNames[std::get<1>(info.param)] == "Smooth Metaball"
                               ? "Metaball"
                               : kRenderModeNames[std::get<1>(info.param)]);
    });

// =============================================================================
// Technique choice and draw calls
// =============================================================================

class RendererPaths : public ::testing::Test {
protected:
    // Opened at the config's default size; these tests read draw statistics, not pixels.
    static void SetUpTestSuite() {
        platform::WindowConfig config;
        config.resizable = false;
        platform::open_window(config);
        platform::set_drawcall_buffer_capacity(65537, 98305);
    }
    static void TearDownTestSuite() { platform::close_window(); }
    void SetUp() override {
        reset_process_state();
        reset_random();
    }
};

TEST_F(RendererPaths, ThresholdChunksAndPasses) {
    struct Case {
        const char* what;
        bool force_quads;
        bool wrap;
        std::size_t count;
        std::size_t photons;
        Vec2 position;  ///< of every particle
        DrawPath path;
        // Instanced draws for the particles and for the photon pass.
        std::array<std::uint32_t, 2> instanced_draws;
        std::uint32_t mesh_draws;
        // Discs drawn, wrapped copies included.
        std::uint64_t discs;
    };
    const Vec2 off{-5000, -5000};  // off screen: only the bookkeeping is of interest
    const Vec2 corner{1, 1};       // four copies each under wrap
    // Traced counts: 16385 stones take two instanced draws and the photon one more, 16386 discs;
    // 16384 corner particles make 65536 wrapped discs in one draw; 8192 wrapped quads make 32768
    // discs over two mesh draws; 16385 stones and two photons give 16387 discs over three mesh
    // draws.
    const Case cases[] = {
        {"850: circles", false, false, 850, 0, off, DrawPath::Circles, {0, 0}, 0, 850},
        {"851: instanced", false, false, 851, 0, off, DrawPath::Instanced, {1, 0}, 0, 851},
        {"two chunks and a photon pass", false, false, 16385, 1, off, DrawPath::Instanced, {2, 1}, 0, 16386},
        {"wrapped corners fill the instance buffer", false, true, 16384, 0, corner, DrawPath::Instanced, {1, 0}, 0,
         65536},
        {"851 without instancing: quads", true, false, 851, 0, off, DrawPath::Quads, {0, 0}, 1, 851},
        {"quad chunks of 16384", true, false, 16385, 2, off, DrawPath::Quads, {0, 0}, 3, 16387},
        {"wrapped quads stay within 16-bit indices", true, true, 8192, 0, corner, DrawPath::Quads, {0, 0}, 2, 32768},
    };
    std::vector<Particle> scene;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Renderer renderer(RendererOptions{c.force_quads});
        if (!c.force_quads && !renderer.instancing()) GTEST_SKIP() << "no instancing";
        settings().border_mode = c.wrap ? kBorderWrap : kBorderWall;
        // assign replaces the previous case's scene; every particle shares one position, and
        // photons go to the front of the array.
        scene.assign(c.count, create_particle(el::Stone, c.position.x, c.position.y, 22.0f));
        for (std::size_t i = 0; i < c.photons; ++i) {
            scene.insert(scene.begin(), create_particle(el::Photon, c.position.x, c.position.y, 22.0f));
        }
        platform::clear_background(kBackground);
        // No camera and no read-back: only last_draw() is checked.
        renderer.draw_particles(scene, false, kWorld, kCanvasCentre, 1.0f, kRenderNormal);
        platform::next_frame();

        const DrawStats& s = renderer.last_draw();
        EXPECT_EQ(s.path, c.path);
        EXPECT_EQ(s.instanced_draws, c.instanced_draws);
        EXPECT_EQ(s.mesh_draws, c.mesh_draws);
        // Whatever the count, no mesh draw may exceed kQuadVertexCapacity vertices.
        EXPECT_LE(s.max_mesh_vertices, kQuadVertexCapacity);
        // Off-screen particles still count as discs, as the off cases show.
        EXPECT_EQ(s.discs, c.discs);
    }
}

}  // namespace
}  // namespace graincove
