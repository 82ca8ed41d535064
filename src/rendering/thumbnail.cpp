/*
 * Builds a scene thumbnail on the processor. It fits the area into the thumbnail bounds with its
 * aspect kept, fills every pixel with the background, then blends each live particle's colour into
 * a small square around its scaled position; alpha stays opaque throughout.
 */
#include "rendering/thumbnail.h"

#include <algorithm>
#include <cmath>

#include "elements/element.h"

namespace graincove {

namespace {
// The simulation area's fill, as the frame draws it.
constexpr std::uint8_t kBackground[3] = {17, 19, 23};
}  // namespace

platform::Image scene_thumbnail_image(std::span<const Particle> particles, const Rect& area) {
    platform::Image image;
    const bool usable = area.w > 0.0f && area.h > 0.0f && std::isfinite(area.w) && std::isfinite(area.h);
    // For example, a 320x180 area gives scale 0.5 and a 160x90 image, while 800x200 gives scale
    // 0.2 and 160x40.
    const float scale = usable ? std::min(kThumbnailWidth / area.w, kThumbnailHeight / area.h) : 1.0f;
    image.width = usable ? std::clamp(static_cast<int>(std::lround(area.w * scale)), 1, kThumbnailWidth) : kThumbnailWidth;
    image.height = usable ? std::clamp(static_cast<int>(std::lround(area.h * scale)), 1, kThumbnailHeight) : kThumbnailHeight;
    image.rgba.resize(static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 4);
    for (std::size_t i = 0; i < image.rgba.size(); i += 4) {
        image.rgba[i] = kBackground[0], image.rgba[i + 1] = kBackground[1], image.rgba[i + 2] = kBackground[2];
        image.rgba[i + 3] = 255;
    }
    // An unusable area still yields a full-size background image, with no particles drawn.
    if (!usable) return image;
    // A particle covers its disc's share of the picture, at least one pixel.
    const int reach = std::max(0, static_cast<int>(std::floor(4.0f * scale)) - 1);
    for (const Particle& p : particles) {
        // Element indices outside the table are skipped before element_colour sees them.
        if (p.expired || p.element >= kElementCount) continue;
        const float fx = (p.position.x - area.x) * scale;
        const float fy = (p.position.y - area.y) * scale;
        // The negated test also drops NaN positions, since every comparison with NaN is false.
        if (!(fx >= 0.0f && fy >= 0.0f && fx < static_cast<float>(image.width) && fy < static_cast<float>(image.height))) {
            continue;
        }
        const Colour c = element_colour(p.element, p.state);
        const int cx = static_cast<int>(fx), cy = static_cast<int>(fy);
        for (int y = std::max(0, cy - reach); y <= std::min(image.height - 1, cy + reach); ++y) {
            for (int x = std::max(0, cx - reach); x <= std::min(image.width - 1, cx + reach); ++x) {
                std::uint8_t* px = &image.rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) +
                                                static_cast<std::size_t>(x)) * 4];
                // Faint gases tint the pixel; solids cover it.
                const float a = std::max(c.a, 0.35f);
                // With a = 0.35, a background channel of 17 and a full colour channel, this gives
                // 17*0.65 + 255*0.35 ≈ 100.
                px[0] = static_cast<std::uint8_t>(std::lround(px[0] * (1.0f - a) + c.r * 255.0f * a));
                px[1] = static_cast<std::uint8_t>(std::lround(px[1] * (1.0f - a) + c.g * 255.0f * a));
                px[2] = static_cast<std::uint8_t>(std::lround(px[2] * (1.0f - a) + c.b * 255.0f * a));
            }
        }
    }
    return image;
}

}  // namespace graincove
