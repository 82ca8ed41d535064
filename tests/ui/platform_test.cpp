// The platform layer draws what it is asked: everything is read back from
// the framebuffer.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "app/view.h"
#include "controls/layout.h"
#include "platform/assets.h"
#include "platform/internal.h"
#include "platform/platform.h"

namespace graincove::platform {
namespace {

// Channels are ints so EXPECT_NEAR can compare them with a tolerance.
struct Rgb {
    int r, g, b;
};

class PlatformTest : public ::testing::Test {
protected:
    // A single window serves the whole suite. It is opened before the first test and closed after
    // the last.
    static void SetUpTestSuite() {
        WindowConfig config;
        config.title = "graincove ui test";
        open_window(config);
    }
    static void TearDownTestSuite() { close_window(); }

    void SetUp() override {
        // Restores 640 × 480 if an earlier test resized the window, then checks the size took
        // effect.
        if (screen_width() != 640 || screen_height() != 480) set_window_size(640, 480);
        ASSERT_EQ(screen_width(), 640);
        ASSERT_EQ(screen_height(), 480);
        // Each test starts with the default camera and material and a black framebuffer, so probes
        // of untouched pixels expect kBlack.
        set_default_camera();
        gl_use_default_material();
        clear_background({0, 0, 0, 1});
    }

    // Reads one pixel as RGBA bytes and keeps RGB. The probes assume read_pixels uses the same
    // coordinates as the draw calls.
    static Rgb pixel(int x, int y) {
        std::vector<std::uint8_t> p = read_pixels(x, y, 1, 1);
        return {p[0], p[1], p[2]};
    }

    static void expect_pixel(int x, int y, Rgb want, int tolerance = 2) {
        Rgb got = pixel(x, y);
        EXPECT_NEAR(got.r, want.r, tolerance) << "at " << x << "," << y;
        EXPECT_NEAR(got.g, want.g, tolerance) << "at " << x << "," << y;
        EXPECT_NEAR(got.b, want.b, tolerance) << "at " << x << "," << y;
    }
};

constexpr Rgb kBlack{0, 0, 0};

// Each shape is drawn in its own colour and probed on its first and last covered pixels and just
// outside. The ring and the rectangle outline are also probed inside their hollow centres, which
// must stay black.
TEST_F(PlatformTest, ShapesCoverTheirPixelsAndNoOthers) {
    draw_rectangle(10, 20, 50, 40, {1, 0, 0, 1});
    draw_circle(200, 150, 30, {0, 1, 0, 1});
    draw_circle_lines(400, 150, 40, 4, {0, 0, 1, 1});
    draw_rectangle_lines(100, 300, 80, 60, 3, {1, 1, 0, 1});
    draw_line(300, 400, 500, 400, 4, {1, 0, 1, 1});
    draw_triangle({550, 300}, {630, 300}, {550, 380}, {0, 1, 1, 1});

    struct Probe {
        int x, y;
        Rgb want;
    };
    const Probe probes[] = {
        {35, 40, {255, 0, 0}},  {10, 20, {255, 0, 0}},  {59, 59, {255, 0, 0}},  {60, 40, kBlack},
        {35, 19, kBlack},       {35, 61, kBlack},                                                  // rectangle
        {200, 150, {0, 255, 0}}, {224, 150, {0, 255, 0}}, {200, 126, {0, 255, 0}},
        {233, 150, kBlack},     {221, 171, kBlack},                                                // circle
        {440, 150, {0, 0, 255}}, {400, 189, {0, 0, 255}}, {400, 150, kBlack}, {445, 150, kBlack},
        {434, 150, kBlack},                                                                        // ring
        {101, 330, {255, 255, 0}}, {140, 301, {255, 255, 0}}, {178, 330, {255, 255, 0}},
        {140, 358, {255, 255, 0}}, {140, 330, kBlack},  {104, 330, kBlack},                       // outline
        {400, 400, {255, 0, 255}}, {400, 397, kBlack},  {400, 403, kBlack},                       // line
        {560, 310, {0, 255, 255}}, {620, 370, kBlack},                                             // triangle
    };
    for (const Probe& p : probes) expect_pixel(p.x, p.y, p.want);
}

TEST_F(PlatformTest, TranslucentColourBlendsOverTheBackground) {
    clear_background({0.2f, 0.4f, 0.6f, 1});
    draw_rectangle(0, 0, 100, 100, {1, 1, 1, 0.5f});
    // Half-transparent white over (0.2, 0.4, 0.6) blends to (0.6, 0.7, 0.8), which is 153, 178.5
    // and 204 in bytes. The wider tolerance absorbs the rounding.
    expect_pixel(50, 50, {153, 178, 204}, 3);
    // Outside the rectangle the background stays at 0.2, 0.4 and 0.6, which is 51, 102 and 153 in
    // bytes.
    expect_pixel(150, 50, {51, 102, 153}, 2);
}

TEST_F(PlatformTest, BatchFlushedWhenFullKeepsEveryShape) {
    set_drawcall_buffer_capacity(0, 0);  // smallest batch the layer allows
    // 64 x 48 squares of 10 x 10: far more vertices than one batch holds.
    for (int y = 0; y < 48; ++y) {
        for (int x = 0; x < 64; ++x) {
            // Adjacent squares alternate red and green, so a square lost or misplaced across a
            // flush shows up as a wrong colour.
            float shade = static_cast<float>((x + y) % 2);
            draw_rectangle(static_cast<float>(x * 10), static_cast<float>(y * 10), 10, 10, {shade, 1 - shade, 0, 1});
        }
    }
    // Flushes queued shapes so they reach the framebuffer before it is read back.
    flush_draws();
    // Samples every seventh row and every fifth column at square centres, crossing many batch
    // boundaries.
    for (int y = 0; y < 48; y += 7) {
        for (int x = 0; x < 64; x += 5) {
            int shade = (x + y) % 2;
            expect_pixel(x * 10 + 5, y * 10 + 5, {255 * shade, 255 * (1 - shade), 0});
        }
    }
    // Sets the batch capacity to these values for the tests that follow.
    set_drawcall_buffer_capacity(65537, 98305);
}

// Checks the measured box first. It must be wider than the size, between half and one and a half
// times the size tall, and offset_y must lie in (0, height]. Then it checks that the drawn ink
// stays inside that box and fills some of it.
TEST_F(PlatformTest, TextInkLiesInsideItsMeasuredBox) {
    struct Case {
        const char* text;
        std::uint16_t size;
    };
    const Case cases[] = {{"Particle Statistics", 16}, {"Temperature: -12.5 C", 20}, {"PAUSED", 30}, {"gjpqy|AW", 48}};
    float baseline = 60;
    for (const Case& c : cases) {
        clear_background({0, 0, 0, 1});
        TextDimensions d = measure_text(c.text, c.size);
        ASSERT_GT(d.width, c.size) << c.text;
        ASSERT_GT(d.height, c.size * 0.5f) << c.text;
        ASSERT_LT(d.height, c.size * 1.5f) << c.text;
        ASSERT_GT(d.offset_y, 0.0f) << c.text;
        ASSERT_LE(d.offset_y, d.height) << c.text;
        draw_text(c.text, 20, baseline, c.size, {1, 0.5f, 0, 1});

        int left = 20, right = 20 + static_cast<int>(std::ceil(d.width));
        // The box's top is baseline − offset_y, so offset_y is the distance from the ink box's top
        // down to the baseline.
        int top = static_cast<int>(std::floor(baseline - d.offset_y));
        int bottom = static_cast<int>(std::ceil(baseline - d.offset_y + d.height));
        std::vector<std::uint8_t> px = read_pixels(0, 0, 640, 160);
        int inside = 0, outside = 0, full = 0;
        for (int y = 0; y < 160; ++y) {
            for (int x = 0; x < 640; ++x) {
                // Pixels are 4 bytes each, row-major at 640 pixels per row.
                const std::uint8_t* p = &px[static_cast<std::size_t>(y * 640 + x) * 4];
                if (p[0] == 0 && p[1] == 0 && p[2] == 0) continue;
                // One pixel of slack for the pen snapped to whole pixels.
                bool in_box = x >= left - 1 && x <= right + 1 && y >= top - 1 && y <= bottom + 1;
                (in_box ? inside : outside)++;
                // Ink is the text colour at some coverage: red twice green, no blue.
                if (p[0] == 255 && std::abs(p[1] - 128) <= 1 && p[2] == 0) full++;
            }
        }
        // Ink must cover more than a tenth of the box area. A 150 × 12 box, for example, needs
        // more than 180 inked pixels.
        EXPECT_GT(inside, static_cast<int>(d.width * d.height * 0.1f)) << c.text;
        EXPECT_EQ(outside, 0) << c.text;
        EXPECT_GT(full, 0) << c.text;
        // Ink reaches the box's ends: the measure is not too generous either.
        std::vector<std::uint8_t> row_ink(640, 0);
        for (int y = 0; y < 160; ++y)
            for (int x = 0; x < 640; ++x)
                if (px[static_cast<std::size_t>(y * 640 + x) * 4] > 60) row_ink[static_cast<std::size_t>(x)] = 1;
        int first = 0, last = 639;
        while (first < 640 && !row_ink[static_cast<std::size_t>(first)]) ++first;
        while (last >= 0 && !row_ink[static_cast<std::size_t>(last)]) --last;
        // The first and last inked columns must come within 3 pixels of the box's left end and 4
        // of its right.
        EXPECT_LE(first, left + 3) << c.text;
        EXPECT_GE(last, right - 4) << c.text;
    }
}

// Width grows with more text and roughly doubles with double the size. An explicit scale of 2
// doubles both width and height to within 0.01. The empty string has zero width, and a space has
// an advance but no ink height.
TEST_F(PlatformTest, MeasureTextAddsAdvancesAndScales) {
    TextDimensions a = measure_text("Sim", 20);
    TextDimensions b = measure_text("Sim: 3.2ms", 20);
    TextDimensions big = measure_text("Sim", 40);
    TextDimensions scaled = measure_text("Sim", 20, 2.0f);
    EXPECT_GT(b.width, a.width);
    EXPECT_NEAR(big.width, 2 * a.width, 1.0f);
    EXPECT_NEAR(scaled.width, 2 * a.width, 0.01f);
    EXPECT_NEAR(scaled.height, 2 * a.height, 0.01f);
    EXPECT_EQ(measure_text("", 20).width, 0.0f);
    TextDimensions space = measure_text(" ", 20);
    EXPECT_GT(space.width, 0.0f);
    EXPECT_EQ(space.height, 0.0f);
    // Kerned pairs come closer than their letters' advances; others do not.
    EXPECT_LT(measure_text("To", 40).width, measure_text("T", 40).width + measure_text("o", 40).width - 3);
    // Letters with no kerning pair measure exactly the sum of their widths.
    EXPECT_FLOAT_EQ(measure_text("ab", 40).width, measure_text("a", 40).width + measure_text("b", 40).width);
    // Sizes beyond the raster limit scale the glyphs instead of failing.
    TextDimensions huge = measure_text("Sim", 2000);
    // 2000 is 100 times 20, so the width must be about 100 times that of size 20, within 5%.
    EXPECT_NEAR(huge.width, 100 * a.width, 0.05f * 100 * a.width);
}

// A 1280 x 720 canvas in windows of other aspects: bars on two sides, and the
// world camera maps a world point to the letterboxed pixel and back.
TEST_F(PlatformTest, CameraMapsWorldThroughLetterboxAndBack) {
    struct Case {
        int window_w, window_h;
        Vec2 target;
        float zoom;
    };
    const Case cases[] = {
        {640, 480, {640, 360}, 1.0f},   // bars above and below
        {800, 300, {640, 360}, 1.0f},   // bars left and right
        {640, 480, {300, 200}, 2.5f},   // zoomed, off centre
    };
    const float cw = 1280, ch = 720;
    for (const Case& c : cases) {
        set_window_size(c.window_w, c.window_h);
        ASSERT_EQ(screen_width(), c.window_w);
        ASSERT_EQ(screen_height(), c.window_h);
        Viewport vp = letterbox_viewport(screen_width(), screen_height(), cw, ch);
        Camera2D camera;
        // At zoom 1 this maps the canvas's 1280 × 720 span onto clip space's 2 × 2.
        camera.zoom = {2 * c.zoom / cw, 2 * c.zoom / ch};
        camera.target = c.target;
        camera.viewport = vp;

        clear_background({0, 0, 0, 1});
        set_camera(camera);
        EXPECT_EQ(current_viewport(), vp);
        draw_rectangle(-10000, -10000, 20000, 20000, {0.2f, 0.2f, 0.2f, 1});  // fills the viewport only
        Vec2 world{c.target.x + 64, c.target.y + 40};
        draw_rectangle(world.x - 4, world.y - 4, 8, 8, {1, 1, 1, 1});
        flush_draws();

        // Expected pixel: offset from the viewport centre by (world - target) x zoom x scale.
        float px = static_cast<float>(vp.x) + vp.w * 0.5f + (world.x - c.target.x) * c.zoom * vp.w / cw;
        float py = static_cast<float>(vp.y) + vp.h * 0.5f + (world.y - c.target.y) * c.zoom * vp.h / ch;
        expect_pixel(static_cast<int>(px), static_cast<int>(py), {255, 255, 255});

        // screen_to_world must undo the same mapping, returning the world point to within 0.01.
        Vec2 back = screen_to_world(camera, {px, py});
        EXPECT_NEAR(back.x, world.x, 0.01f);
        EXPECT_NEAR(back.y, world.y, 0.01f);

        // Inside the viewport near its corners, and in the bars just outside.
        expect_pixel(vp.x + 1, vp.y + 1, {51, 51, 51});
        expect_pixel(vp.x + vp.w - 2, vp.y + vp.h - 2, {51, 51, 51});
        // A positive vp.y means the bars are above and below, so the bar probes go there.
        // Otherwise the bars are on the left and right.
        if (vp.y > 0) {
            expect_pixel(vp.x + vp.w / 2, vp.y - 1, kBlack);
            expect_pixel(vp.x + vp.w / 2, vp.y + vp.h, kBlack);
        } else {
            expect_pixel(vp.x - 1, vp.y + vp.h / 2, kBlack);
            expect_pixel(vp.x + vp.w, vp.y + vp.h / 2, kBlack);
        }
    }
    set_window_size(640, 480);
}

// With no viewport the camera covers the window. A target at the window centre with zoom 2/640 by
// 2/480 makes screen and world coordinates the same, so (17, 433) maps to itself.
TEST_F(PlatformTest, DefaultCameraIsWindowPixels) {
    Camera2D none;  // no viewport: the whole window
    none.zoom = {2.0f / 640, 2.0f / 480};
    none.target = {320, 240};
    Vec2 p = screen_to_world(none, {17, 433});
    EXPECT_NEAR(p.x, 17, 0.01f);
    EXPECT_NEAR(p.y, 433, 0.01f);
    // The current viewport is the full window that set_default_camera in SetUp left.
    EXPECT_EQ(current_viewport(), (Viewport{0, 0, 640, 480}));
}

// A GLSL "#version 100" material whose vertex shader reads the colour bytes
// unnormalised and divides them itself.
constexpr const char* kMaterialVertex = R"(#version 100
attribute vec3 position;
attribute vec2 texcoord;
attribute vec4 color0;

varying lowp vec2 uv;
varying lowp vec4 color;

uniform mat4 Model;
uniform mat4 Projection;

void main() {
    gl_Position = Projection * Model * vec4(position, 1.0);
    uv = texcoord;
    color = color0 / 255.0;
}
)";

constexpr const char* kMaterialFragment = R"(#version 100
precision mediump float;

varying lowp vec2 uv;
varying lowp vec4 color;

void main() {
    // Left half as given, right half with the channels swapped.
    gl_FragColor = uv.x < 0.5 ? color : vec4(color.bgr, color.a);
}
)";

// The quad spans x 100 to 300 and y 100 to 200, with u running from 0 to 1 across it. Pixel 150
// lies at u 0.25 and keeps (200, 100, 20). Pixel 250 lies at u 0.75 and gets the swapped (20, 100,
// 200).
TEST_F(PlatformTest, CustomMaterialMeshDraws) {
    std::string error;
    std::optional<Material> material = load_material(kMaterialVertex, kMaterialFragment, &error);
    ASSERT_TRUE(material) << error;

    Vertex v[4] = {};
    const float corners[4][2] = {{100, 100}, {300, 100}, {300, 200}, {100, 200}};
    const float uvs[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int i = 0; i < 4; ++i) {
        v[i].position[0] = corners[i][0];
        v[i].position[1] = corners[i][1];
        v[i].texcoord[0] = uvs[i][0];
        v[i].texcoord[1] = uvs[i][1];
        v[i].color[0] = 200;
        v[i].color[1] = 100;
        v[i].color[2] = 20;
        v[i].color[3] = 255;
    }
    // Two triangles, 0-1-2 and 0-2-3, cover the quad.
    const std::uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
    gl_use_material(*material);
    draw_mesh(v, indices);
    // The default material is restored before the rectangle, so the rectangle uses the ordinary
    // shader.
    gl_use_default_material();
    draw_rectangle(400, 100, 20, 20, {0, 1, 0, 1});  // default material again

    expect_pixel(150, 150, {200, 100, 20});
    expect_pixel(250, 150, {20, 100, 200});
    expect_pixel(410, 110, {0, 255, 0});
    // This pixel lies between the quad and the rectangle and must stay black.
    expect_pixel(350, 150, kBlack);

    // A vertex shader that fails to compile gives no material and fills in the error text.
    EXPECT_FALSE(load_material("#version 100\nvoid main() { nonsense; }", kMaterialFragment, &error));
    EXPECT_FALSE(error.empty());
}

// The fallback for drivers that refuse "#version 100" in a core profile:
// the rewritten material must compile as GLSL 3.30 and draw the same.
TEST_F(PlatformTest, TranslatedMaterialDrawsTheSame) {
    std::string vs = detail::translate_es100(kMaterialVertex, false);
    std::string fs = detail::translate_es100(kMaterialFragment, true);
    // A reverse find from position 0 returns 0 only when the text starts with the 3.30 core
    // version line.
    ASSERT_EQ(vs.rfind("#version 330 core", 0), 0u) << vs;
    ASSERT_EQ(fs.find("gl_FragColor"), std::string::npos) << fs;
    std::string error;
    std::optional<Material> material = load_material(vs, fs, &error);
    ASSERT_TRUE(material) << error;

    Vertex v[3] = {};
    const float corners[3][3] = {{100, 100, 0}, {200, 100, 0}, {100, 200, 0}};
    for (int i = 0; i < 3; ++i) {
        std::copy_n(corners[i], 3, v[i].position);
        v[i].color[0] = 40;
        v[i].color[1] = 80;
        v[i].color[2] = 160;
        v[i].color[3] = 255;
    }
    const std::uint16_t indices[3] = {0, 1, 2};
    gl_use_material(*material);
    draw_mesh(v, indices);
    gl_use_default_material();
    // (120, 120) lies inside the triangle, whose hypotenuse runs along x + y = 300.
    expect_pixel(120, 120, {40, 80, 160});
}

TEST_F(PlatformTest, TextureDrawsNearestAndPngDecodes) {
    // Four RGBA texels in row order: red and green on top, blue and white below.
    Image image{2, 2, {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255}};
    Texture2D texture = load_texture(image);
    ASSERT_NE(texture.id, 0u);
    // Nearest filtering makes each texel fill a solid 50 × 50 quarter of the drawn square. (149,
    // 149), one pixel from the quarter's edge, must therefore be pure red.
    set_texture_filter_nearest(texture);
    draw_texture(texture, 100, 100, 100, 100);
    expect_pixel(101, 101, {255, 0, 0});
    expect_pixel(198, 101, {0, 255, 0});
    expect_pixel(101, 198, {0, 0, 255});
    expect_pixel(198, 198, {255, 255, 255});
    expect_pixel(149, 149, {255, 0, 0});  // no blending between texels

    std::optional<Image> logo = decode_png(assets::logo_png_for_texture());
    ASSERT_TRUE(logo);
    EXPECT_EQ(logo->width, 512);
    EXPECT_EQ(logo->height, 512);
    EXPECT_EQ(logo->rgba.size(), 512u * 512u * 4u);
    // Data that starts like a PNG but is cut short must fail to decode, and so must empty input.
    const std::uint8_t garbage[] = {0x89, 'P', 'N', 'G', 1, 2, 3};
    EXPECT_FALSE(decode_png(garbage));
    EXPECT_FALSE(decode_png({}));
}

TEST_F(PlatformTest, InstancingIsReportedByTheContext) {
    // GL 3.3 core includes instanced arrays.
    EXPECT_TRUE(supports_instancing());
}

}  // namespace
}  // namespace graincove::platform
