/*
 * Writes and reads the picture section: the writer copies any bytes under the thumbnail tag
 * unchecked, and the reader looks up the first section with that tag and returns a view of its
 * payload only when it passes the size and signature checks.
 */
#include "simulation/scene_thumbnail.h"

#include <algorithm>

namespace graincove {

namespace {
constexpr std::array<std::uint8_t, 8> kPngSignature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
}  // namespace

SceneSection thumbnail_section(std::span<const std::uint8_t> png) {
    return {kThumbnailTag, std::vector<std::uint8_t>(png.begin(), png.end())};
}

std::optional<std::span<const std::uint8_t>> scene_thumbnail(std::span<const SceneSection> sections) {
    const auto found = std::find_if(sections.begin(), sections.end(),
                                    [](const SceneSection& s) { return s.tag == kThumbnailTag; });
    if (found == sections.end()) return std::nullopt;
    const std::vector<std::uint8_t>& png = found->payload;
    // The length test comes first, so std::equal never reads past a payload shorter than the
    // eight-byte signature.
    if (png.size() > kMaxThumbnailBytes || png.size() < kPngSignature.size() ||
        !std::equal(kPngSignature.begin(), kPngSignature.end(), png.begin())) {
        return std::nullopt;
    }
    // The view points into the section's own payload, so it is only usable while `sections` lives
    // unchanged.
    return std::span<const std::uint8_t>(png);
}

}  // namespace graincove
