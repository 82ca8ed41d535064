#pragma once
// The scene file's optional picture: a small PNG of the scene, written by
// the program when it saves (format version 2 on), shown by its list of
// saved scenes. The codec hands the section back among the application's
// sections; these two functions are its writer and reader.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "simulation/scene_file.h"

namespace graincove {

inline constexpr std::array<char, 4> kThumbnailTag{'T', 'H', 'M', 'B'};
/// Largest picture kept: a thumbnail, not a second copy of the scene.
inline constexpr std::size_t kMaxThumbnailBytes = std::size_t{256} << 10;

/// The "THMB" section holding `png` (nothing is checked: the reader does).
SceneSection thumbnail_section(std::span<const std::uint8_t> png);

/// The picture of a decoded scene's sections: the "THMB" payload when it is
/// a PNG (by its signature) of at most kMaxThumbnailBytes. A scene without
/// one, or with a damaged one, has none; the scene itself still loads.
std::optional<std::span<const std::uint8_t>> scene_thumbnail(std::span<const SceneSection> sections);

}  // namespace graincove
