// PNG decoding through stb_image, encoding through stb_image_write.

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#include <stb_image.h>
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
// The library initialises its context with `= { 0 }`.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb_image_write.h>
#pragma GCC diagnostic pop

#include <climits>

#include "platform/platform.h"

namespace graincove::platform {

std::optional<Image> decode_png(std::span<const std::uint8_t> bytes) {
    // stb_image takes the length as an int, so inputs longer than INT_MAX are rejected before the
    // cast below; empty input is rejected too.
    if (bytes.empty() || bytes.size() > static_cast<std::size_t>(INT_MAX)) return std::nullopt;
    int width = 0, height = 0, channels = 0;
    // STBI_rgb_alpha makes stb_image expand every PNG to four channels, whatever the file stores,
    // so `channels` (the file's own count) is not needed afterwards.
    stbi_uc* pixels = stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &width, &height, &channels,
                                            STBI_rgb_alpha);
    if (!pixels) return std::nullopt;
    Image image;
    image.width = width;
    image.height = height;
    // The buffer is width x height x 4 bytes because of the forced RGBA; multiplying in size_t
    // avoids int overflow, e.g. 30000 x 30000 x 4 exceeds INT_MAX.
    image.rgba.assign(pixels, pixels + static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    stbi_image_free(pixels);
    return image;
}

std::vector<std::uint8_t> encode_png(const Image& image) {
    // Capping width at INT_MAX / 4 keeps the row stride `image.width * 4`, passed as an int below,
    // from overflowing.
    if (image.width <= 0 || image.height <= 0 || image.width > INT_MAX / 4) return {};
    const auto w = static_cast<std::size_t>(image.width);
    const auto h = static_cast<std::size_t>(image.height);
    // Bytes beyond w x h x 4 are allowed and ignored.
    if (image.rgba.size() < w * h * 4) return {};
    std::vector<std::uint8_t> png;
    // The writer may call this more than once, so each chunk is appended in order.
    const auto append = [](void* context, void* data, int size) {
        auto* out = static_cast<std::vector<std::uint8_t>*>(context);
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        out->insert(out->end(), bytes, bytes + size);
    };
    // A zero return from the writer means failure and yields an empty vector.
    if (!stbi_write_png_to_func(append, &png, image.width, image.height, 4, image.rgba.data(), image.width * 4)) {
        return {};
    }
    return png;
}

}  // namespace graincove::platform
