#pragma once
// A decoded RGBA8 image. Plain data with no GL behind it, so that pure code
// (icon building) can use it without the window layer.

#include <cstdint>
#include <vector>

namespace graincove::platform {

struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;  ///< width x height x 4 bytes, rows top to bottom
};

}  // namespace graincove::platform
