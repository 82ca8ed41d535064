/*
 * Builds the window icons from the decoded logo. build_icon samples the source by nearest
 * neighbour into an n x n image. build_window_icons makes one image per kIconSizes entry and stops
 * with an error and no icons at the first image that lacks n * n * 4 bytes.
 */
#include "app/icons.h"

#include <algorithm>
#include <cstdint>

namespace graincove {

platform::Image build_icon(const platform::Image& source, int n) {
    platform::Image icon;
    icon.width = n;
    icon.height = n;
    // 64-bit values, so w * h * 4 and the w * x and h * y products cannot overflow int.
    const auto w = static_cast<std::int64_t>(source.width);
    const auto h = static_cast<std::int64_t>(source.height);
    // A bad source still gives width and height n but no pixels, which the byte-length check in
    // build_window_icons turns into an error.
    if (n <= 0 || w <= 0 || h <= 0 || source.rgba.size() != static_cast<std::size_t>(w * h * 4)) return icon;
    icon.rgba.resize(static_cast<std::size_t>(n) * static_cast<std::size_t>(n) * 4);
    for (std::int64_t y = 0; y < n; ++y) {
        // Example: h = 100, n = 16, y = 15 gives source row 1500 / 16 = 93.
        std::int64_t sy = std::min(h - 1, h * y / n);
        for (std::int64_t x = 0; x < n; ++x) {
            std::int64_t sx = std::min(w - 1, w * x / n);
            auto from = static_cast<std::size_t>((sy * w + sx) * 4);
            auto to = static_cast<std::size_t>((y * n + x) * 4);
            std::copy_n(source.rgba.begin() + static_cast<std::ptrdiff_t>(from), 4,
                        icon.rgba.begin() + static_cast<std::ptrdiff_t>(to));
        }
    }
    return icon;
}

std::string icon_size_message(int n) {
    return std::to_string(n) + "x" + std::to_string(n) + " application icon must have the expected size";
}

WindowIcons build_window_icons(const platform::Image& logo) {
    WindowIcons result;
    for (int n : kIconSizes) {
        platform::Image icon = build_icon(logo, n);
        if (icon.rgba.size() != static_cast<std::size_t>(4 * n * n)) {
            result.error = icon_size_message(n);
            result.icons.clear();
            return result;
        }
        result.icons.push_back(std::move(icon));
    }
    return result;
}

}  // namespace graincove
