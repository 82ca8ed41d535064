#pragma once
// Assets compiled into the program: the logo (twice: one copy for the
// window icons, one for the texture) and the UI font.

#include <cstddef>
#include <cstdint>
#include <span>

namespace graincove::assets {

extern const std::uint8_t kLogoPngIcons[];
extern const std::size_t kLogoPngIcons_size;
extern const std::uint8_t kLogoPngTexture[];
extern const std::size_t kLogoPngTexture_size;
extern const std::uint8_t kFontTtf[];
extern const std::size_t kFontTtf_size;

inline std::span<const std::uint8_t> logo_png_for_icons() { return {kLogoPngIcons, kLogoPngIcons_size}; }
inline std::span<const std::uint8_t> logo_png_for_texture() { return {kLogoPngTexture, kLogoPngTexture_size}; }
inline std::span<const std::uint8_t> font_ttf() { return {kFontTtf, kFontTtf_size}; }

}  // namespace graincove::assets
