#pragma once
// Shrinking a block of text until it fits: the element card and the help
// overlay keep their full size where there is room and scale down where
// there is not (a small canvas, a short window).

#include <algorithm>

namespace graincove {

struct BlockSize {
    float width = 0.0f;
    float height = 0.0f;
};

/// The largest scale, 1 at most and `smallest` at least, at which
/// `measure(scale)` fits `room_width` x `room_height`; each try shrinks by
/// at least 3 %, since font sizes are whole numbers.
template <typename Measure>
float shrink_to_fit(Measure&& measure, float room_width, float room_height, float smallest) {
    float scale = 1.0f;
    for (int tries = 0; tries < 40; ++tries) {
        const BlockSize size = measure(scale);
        if ((size.width <= room_width && size.height <= room_height) || scale <= smallest) break;
        scale = std::max(smallest, scale * std::min(0.97f, std::min(room_width / size.width, room_height / size.height)));
    }
    return scale;
}

}  // namespace graincove
