// Window icons from the logo: sizes, byte lengths and the nearest-neighbour
// index rule.

#include <gtest/gtest.h>

#include <vector>

#include "app/icons.h"

namespace graincove {
namespace {

using platform::Image;

// Each source pixel holds its own coordinates: (x, y, x ^ y, 255).
Image coordinate_image(int w, int h) {
    // Starts with no pixels and appends four bytes per pixel, row by row; coordinates past 255
    // wrap when cast to a byte.
    Image image{w, h, {}};
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            image.rgba.insert(image.rgba.end(), {static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y),
                                                 static_cast<std::uint8_t>(x ^ y), 255});
        }
    }
    return image;
}

// Each target index t is expected to map to source floor(t * source / n): for example, a width of
// 200 shrunk to 3 gives columns 0, 66 and 133.
struct PickCase {
    int source_w, source_h, n;
    std::vector<int> columns;  // source column of each target column
    std::vector<int> rows;     // source row of each target row
};

TEST(BuildIcon, NearestNeighbourPicks) {
    const PickCase cases[] = {
        {5, 3, 4, {0, 1, 2, 3}, {0, 0, 1, 2}},              // shrink width, stretch height
        {2, 3, 4, {0, 0, 1, 1}, {0, 0, 1, 2}},              // stretch both
        {8, 8, 2, {0, 4}, {0, 4}},                          // halve
        {1, 1, 3, {0, 0, 0}, {0, 0, 0}},                    // a single pixel
        {200, 7, 3, {0, 66, 133}, {0, 2, 4}},
    };
    // Because each pixel carries its own coordinates, reading red, green and blue back tells which
    // source pixel was picked.
    for (const PickCase& c : cases) {
        Image icon = build_icon(coordinate_image(c.source_w, c.source_h), c.n);
        ASSERT_EQ(icon.width, c.n);
        ASSERT_EQ(icon.height, c.n);
        ASSERT_EQ(icon.rgba.size(), static_cast<std::size_t>(4 * c.n * c.n));
        for (int y = 0; y < c.n; ++y) {
            for (int x = 0; x < c.n; ++x) {
                // Pixels are packed four bytes each, in rows of n.
                const std::uint8_t* p = &icon.rgba[static_cast<std::size_t>((y * c.n + x) * 4)];
                int sx = c.columns[static_cast<std::size_t>(x)], sy = c.rows[static_cast<std::size_t>(y)];
                EXPECT_EQ(p[0], sx) << c.source_w << "x" << c.source_h << " -> " << c.n << " at " << x << "," << y;
                EXPECT_EQ(p[1], sy) << c.source_w << "x" << c.source_h << " -> " << c.n << " at " << x << "," << y;
                EXPECT_EQ(p[2], sx ^ sy);
                EXPECT_EQ(p[3], 255);
            }
        }
    }
}

TEST(BuildIcon, WindowIconsAre16To64WithTheirByteLengths) {
    Image logo = coordinate_image(512, 512);
    for (auto& byte : logo.rgba) byte = static_cast<std::uint8_t>(byte | 1);  // no zero bytes to mistake for padding
    // From a 512-pixel square, the 16, 32 and 64 icons sample every 32nd, 16th and 8th pixel.
    WindowIcons icons = build_window_icons(logo);
    ASSERT_TRUE(icons.error.empty()) << icons.error;
    ASSERT_EQ(icons.icons.size(), 3u);
    const int sizes[] = {16, 32, 64};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(icons.icons[i].width, sizes[i]);
        EXPECT_EQ(icons.icons[i].rgba.size(), static_cast<std::size_t>(4 * sizes[i] * sizes[i]));
    }
    // Target (1, 1) of the 16-pixel icon samples source (32, 32).
    EXPECT_EQ(icons.icons[0].rgba[(16 + 1) * 4], 32 | 1);
}

TEST(BuildIcon, MalformedSourceStopsWithTheSizeMessage) {
    // The message names the size that could not be made.
    EXPECT_EQ(icon_size_message(16), "16x16 application icon must have the expected size");
    EXPECT_EQ(icon_size_message(32), "32x32 application icon must have the expected size");
    EXPECT_EQ(icon_size_message(64), "64x64 application icon must have the expected size");

    Image short_pixels = coordinate_image(4, 4);
    short_pixels.rgba.resize(10);
    // Empty, zero width, negative width, and a 4x4 image holding 10 of its 64 bytes; each yields
    // no pixels, and build_window_icons stops at the first size, 16, with no icons.
    const Image bad[] = {Image{}, Image{0, 5, {}}, Image{-3, 2, std::vector<std::uint8_t>(24)}, short_pixels};
    for (const Image& image : bad) {
        EXPECT_TRUE(build_icon(image, 16).rgba.empty());
        WindowIcons icons = build_window_icons(image);
        EXPECT_EQ(icons.error, "16x16 application icon must have the expected size");
        EXPECT_TRUE(icons.icons.empty());
    }
}

}  // namespace
}  // namespace graincove
