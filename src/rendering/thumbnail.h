#pragma once
// A small picture of a scene for the list of saved scenes: every particle a
// pixel (or a few) in its element's colour for its state, over the
// simulation area's background. Drawn on the processor from the particle
// array, so it needs no window and looks the same however the view was.

#include <span>

#include "core/particle.h"
#include "core/rect.h"
#include "platform/image.h"

namespace graincove {

inline constexpr int kThumbnailWidth = 160;
inline constexpr int kThumbnailHeight = 90;

/// The simulation area `area` scaled to fit kThumbnailWidth x
/// kThumbnailHeight with its aspect kept (at least one pixel each way).
platform::Image scene_thumbnail_image(std::span<const Particle> particles, const Rect& area);

}  // namespace graincove
