// Text from the embedded DejaVu Sans through stb_truetype: one glyph atlas
// per font size, filled on demand.

#include <epoxy/gl.h>

#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <unordered_map>

#include "platform/assets.h"
#include "platform/internal.h"
#include "platform/platform.h"

namespace graincove::platform {

namespace {

// Glyphs are rasterised at most this many pixels per em; larger sizes scale
// the quads, so a huge font size cannot ask for a huge bitmap.
constexpr int kMaxRasterSize = 256;
constexpr int kMaxAtlasSide = 4096;
constexpr int kPadding = 1;  // empty border around each glyph against filtering bleed

struct Glyph {
    int index = 0;            // glyph index in the font
    int x = 0, y = 0;         // atlas position, pixels
    int w = 0, h = 0;         // bitmap size, pixels
    int x0 = 0, y0 = 0;       // bitmap offset from the pen on the baseline (y down)
    float advance = 0.0f;     // pixels at the raster size
};

struct Atlas {
    int raster_size = 0;
    float scale = 0.0f;  // font units to raster pixels
    int side_w = 256, side_h = 256;
    std::vector<std::uint8_t> pixels;
    int shelf_x = kPadding, shelf_y = kPadding, shelf_h = 0;
    std::unordered_map<std::uint32_t, Glyph> glyphs;
    GLuint texture = 0;
    int texture_w = 0, texture_h = 0;
    bool dirty = false;
};

struct FontState {
    bool loaded = false;
    stbtt_fontinfo info{};
    std::map<int, std::unique_ptr<Atlas>> atlases;  // by raster size
};

FontState g_font;

const stbtt_fontinfo& font() {
    if (!g_font.loaded) {
        auto ttf = assets::font_ttf();
        if (!stbtt_InitFont(&g_font.info, ttf.data(), stbtt_GetFontOffsetForIndex(ttf.data(), 0)))
            fatal("the embedded font must load");
        g_font.loaded = true;
    }
    return g_font.info;
}

Atlas& atlas_for(int raster_size) {
    auto& slot = g_font.atlases[raster_size];
    if (!slot) {
        slot = std::make_unique<Atlas>();
        slot->raster_size = raster_size;
        slot->scale = stbtt_ScaleForMappingEmToPixels(&font(), static_cast<float>(raster_size));
        // About 100 glyphs of (size x size) fit in the first atlas.
        int side = 256;
        while (side < kMaxAtlasSide && side * side < raster_size * raster_size * 100) side *= 2;
        slot->side_w = slot->side_h = side;
        slot->pixels.assign(static_cast<std::size_t>(side) * static_cast<std::size_t>(side), 0);
    }
    return *slot;
}

void grow(Atlas& atlas) {
    // Texture coordinates are computed at draw time from pixel positions, so
    // queued quads of the old texture stay valid only until this flush.
    flush_draws();
    int new_h = atlas.side_h * 2;
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(atlas.side_w) * static_cast<std::size_t>(new_h), 0);
    std::copy(atlas.pixels.begin(), atlas.pixels.end(), pixels.begin());
    atlas.pixels = std::move(pixels);
    atlas.side_h = new_h;
    atlas.dirty = true;
}

void reset_atlas(Atlas& atlas) {
    flush_draws();
    std::fill(atlas.pixels.begin(), atlas.pixels.end(), std::uint8_t{0});
    atlas.glyphs.clear();
    atlas.shelf_x = atlas.shelf_y = kPadding;
    atlas.shelf_h = 0;
    atlas.dirty = true;
}

// Finds room for a w x h bitmap on the shelves; grows or, at the size limit,
// empties the atlas.
bool place(Atlas& atlas, int w, int h, int& x, int& y) {
    for (int attempt = 0; attempt < 16; ++attempt) {
        if (atlas.shelf_x + w + kPadding > atlas.side_w) {
            atlas.shelf_x = kPadding;
            atlas.shelf_y += atlas.shelf_h + kPadding;
            atlas.shelf_h = 0;
        }
        if (w + 2 * kPadding <= atlas.side_w && atlas.shelf_y + h + kPadding <= atlas.side_h) {
            x = atlas.shelf_x;
            y = atlas.shelf_y;
            atlas.shelf_x += w + kPadding;
            atlas.shelf_h = std::max(atlas.shelf_h, h);
            return true;
        }
        if (atlas.side_h < kMaxAtlasSide) {
            grow(atlas);
        } else {
            reset_atlas(atlas);
        }
    }
    return false;
}

const Glyph& glyph_for(Atlas& atlas, std::uint32_t codepoint) {
    auto it = atlas.glyphs.find(codepoint);
    if (it != atlas.glyphs.end()) return it->second;

    const stbtt_fontinfo& info = font();
    Glyph glyph;
    glyph.index = stbtt_FindGlyphIndex(&info, static_cast<int>(codepoint));
    int advance = 0, bearing = 0;
    stbtt_GetGlyphHMetrics(&info, glyph.index, &advance, &bearing);
    glyph.advance = static_cast<float>(advance) * atlas.scale;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    stbtt_GetGlyphBitmapBox(&info, glyph.index, atlas.scale, atlas.scale, &x0, &y0, &x1, &y1);
    glyph.x0 = x0;
    glyph.y0 = y0;
    glyph.w = std::max(0, x1 - x0);
    glyph.h = std::max(0, y1 - y0);
    if (glyph.w > 0 && glyph.h > 0 && place(atlas, glyph.w, glyph.h, glyph.x, glyph.y)) {
        stbtt_MakeGlyphBitmap(&info, atlas.pixels.data() + glyph.y * atlas.side_w + glyph.x, glyph.w, glyph.h,
                              atlas.side_w, atlas.scale, atlas.scale, glyph.index);
        atlas.dirty = true;
    } else {
        glyph.w = glyph.h = 0;
    }
    return atlas.glyphs.emplace(codepoint, glyph).first->second;
}

void upload(Atlas& atlas) {
    if (!atlas.dirty && atlas.texture) return;
    if (!atlas.texture) glGenTextures(1, &atlas.texture);
    glBindTexture(GL_TEXTURE_2D, atlas.texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, atlas.side_w, atlas.side_h, 0, GL_RED, GL_UNSIGNED_BYTE,
                 atlas.pixels.data());
    // Coverage in the red channel becomes white with that alpha, so the
    // batcher's one shader draws text like any textured quad.
    const GLint swizzle[4] = {GL_ONE, GL_ONE, GL_ONE, GL_RED};
    glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    atlas.texture_w = atlas.side_w;
    atlas.texture_h = atlas.side_h;
    atlas.dirty = false;
}

// Next code point of UTF-8 text; malformed bytes give U+FFFD.
std::uint32_t next_codepoint(std::string_view text, std::size_t& i) {
    auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(text[k]); };
    std::uint8_t c = byte(i++);
    if (c < 0x80) return c;
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : -1;
    if (extra < 0 || i + static_cast<std::size_t>(extra) > text.size()) return 0xFFFD;
    std::uint32_t cp = c & (0x3F >> extra);
    for (int k = 0; k < extra; ++k) {
        std::uint8_t cont = byte(i);
        if ((cont & 0xC0) != 0x80) return 0xFFFD;
        cp = (cp << 6) | (cont & 0x3F);
        ++i;
    }
    return cp;
}

int raster_size_for(std::uint16_t font_size) { return std::clamp<int>(font_size, 1, kMaxRasterSize); }

// Walks the glyphs of `text`: calls visit(glyph, pen_x) with the pen in
// raster pixels, kerning applied; returns the final pen.
template <typename Visit>
float walk(Atlas& atlas, std::string_view text, Visit&& visit) {
    const stbtt_fontinfo& info = font();
    float pen = 0.0f;
    int previous = 0;
    for (std::size_t i = 0; i < text.size();) {
        std::uint32_t cp = next_codepoint(text, i);
        const Glyph& glyph = glyph_for(atlas, cp);
        if (previous) pen += static_cast<float>(stbtt_GetGlyphKernAdvance(&info, previous, glyph.index)) * atlas.scale;
        visit(glyph, pen);
        pen += glyph.advance;
        previous = glyph.index;
    }
    return pen;
}

}  // namespace

namespace detail {
void shutdown_text() {
    for (auto& [size, atlas] : g_font.atlases) {
        if (atlas->texture) glDeleteTextures(1, &atlas->texture);
    }
    g_font.atlases.clear();
}
}  // namespace detail

TextDimensions measure_text(std::string_view text, std::uint16_t font_size, float font_scale) {
    if (text.empty() || font_size == 0) return {};
    Atlas& atlas = atlas_for(raster_size_for(font_size));
    float factor = static_cast<float>(font_size) / static_cast<float>(atlas.raster_size) * font_scale;
    int top = 0, bottom = 0;
    bool any = false;
    float width = walk(atlas, text, [&](const Glyph& glyph, float) {
        if (glyph.w == 0 || glyph.h == 0) return;
        top = any ? std::min(top, glyph.y0) : glyph.y0;
        bottom = any ? std::max(bottom, glyph.y0 + glyph.h) : glyph.y0 + glyph.h;
        any = true;
    });
    TextDimensions dims;
    dims.width = width * factor;
    if (any) {
        dims.height = static_cast<float>(bottom - top) * factor;
        dims.offset_y = static_cast<float>(-top) * factor;
    }
    return dims;
}

void draw_text(std::string_view text, float x, float baseline_y, std::uint16_t font_size, Color color,
               float font_scale) {
    if (text.empty() || font_size == 0 || !(font_scale > 0.0f)) return;
    Atlas& atlas = atlas_for(raster_size_for(font_size));
    float factor = static_cast<float>(font_size) / static_cast<float>(atlas.raster_size) * font_scale;
    // Rasterise every glyph first: growing the atlas flushes the batch, which
    // must not happen between the quads of one string.
    walk(atlas, text, [](const Glyph&, float) {});
    upload(atlas);
    float inv_w = 1.0f / static_cast<float>(atlas.texture_w);
    float inv_h = 1.0f / static_cast<float>(atlas.texture_h);
    // At 1:1 the pen snaps to whole units so glyph bitmaps land on pixels.
    bool snap = factor == 1.0f;
    walk(atlas, text, [&](const Glyph& glyph, float pen) {
        if (glyph.w == 0 || glyph.h == 0) return;
        float px = snap ? std::round(pen) : pen;
        float gx = x + (px + static_cast<float>(glyph.x0)) * factor;
        float gy = baseline_y + static_cast<float>(glyph.y0) * factor;
        detail::push_textured_quad(atlas.texture, gx, gy, gx + static_cast<float>(glyph.w) * factor,
                                   gy + static_cast<float>(glyph.h) * factor, static_cast<float>(glyph.x) * inv_w,
                                   static_cast<float>(glyph.y) * inv_h, static_cast<float>(glyph.x + glyph.w) * inv_w,
                                   static_cast<float>(glyph.y + glyph.h) * inv_h, color);
    });
}

}  // namespace graincove::platform
