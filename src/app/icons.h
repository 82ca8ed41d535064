#pragma once
// Window icons made from the logo by nearest-neighbour sampling. Pure: the
// PNG is decoded by the platform layer.

#include <array>
#include <string>
#include <vector>

#include "platform/image.h"

namespace graincove {

/// Icon sizes handed to the window, smallest first.
inline constexpr std::array<int, 3> kIconSizes{16, 32, 64};

/// n x n copy of `source`: target pixel (x, y) takes source pixel
/// (min(width - 1, width x x / n), min(height - 1, height x y / n)), integer
/// division. An empty or inconsistent source gives an image without pixels.
platform::Image build_icon(const platform::Image& source, int n);

/// "16x16 application icon must have the expected size" (and 32, 64).
std::string icon_size_message(int n);

struct WindowIcons {
    std::vector<platform::Image> icons;  ///< 16, 32 and 64 pixels
    std::string error;                   ///< message of the first icon of the wrong byte length
};

/// The three window icons of a decoded logo.
WindowIcons build_window_icons(const platform::Image& logo);

}  // namespace graincove
