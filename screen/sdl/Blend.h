// Blending of glyph coverage into 32-bit pixels.
#pragma once

#include <algorithm>
#include <cstdint>

#include "screen/sdl/SymbolGlyphs.h"

namespace screen::sdl {

struct PixelTarget {
    std::uint8_t* pixels = nullptr;
    std::int32_t pitch = 0;  // bytes
    std::int32_t width = 0;
    std::int32_t height = 0;
};

// Rounds each of the two 16-bit fields of value (each at most 255 * 255) divided by 255.
constexpr std::uint32_t DivideFieldsBy255(std::uint32_t value) {
    const std::uint32_t t = value + 0x00800080u;
    return ((t + ((t >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
}

// dst * (255 - a) / 255 + src * a / 255 for each byte, rounded; works for any order of the
// four channels since they are treated alike.
constexpr std::uint32_t BlendPixel(std::uint32_t dst, std::uint32_t src, std::uint32_t a) {
    const std::uint32_t inverse = 255u - a;
    const std::uint32_t even =
        DivideFieldsBy255((src & 0x00FF00FFu) * a + (dst & 0x00FF00FFu) * inverse);
    const std::uint32_t odd =
        DivideFieldsBy255(((src >> 8) & 0x00FF00FFu) * a + ((dst >> 8) & 0x00FF00FFu) * inverse);
    return even | (odd << 8);
}

// Blends the glyph with its top-left at (x, y) of the text origin, clipped to the target.
inline void BlendGlyph(const PixelTarget& target, std::int32_t x, std::int32_t y,
                       const GlyphBitmap& glyph, std::uint32_t src) {
    const std::int32_t left = x + glyph.left;
    const std::int32_t top = y + glyph.top;
    const std::int32_t column0 = std::max(0, -left);
    const std::int32_t row0 = std::max(0, -top);
    const std::int32_t column1 = std::min(glyph.width, target.width - left);
    const std::int32_t row1 = std::min(glyph.rows, target.height - top);
    for (std::int32_t row = row0; row < row1; ++row) {
        const std::uint8_t* coverage = glyph.coverage + std::ptrdiff_t(row) * glyph.pitch;
        auto* dst = reinterpret_cast<std::uint32_t*>(target.pixels +
                                                     std::ptrdiff_t(top + row) * target.pitch) +
                    left;
        for (std::int32_t column = column0; column < column1; ++column) {
            const std::uint32_t a = coverage[column];
            if (a == 255) {
                dst[column] = src;
            } else if (a != 0) {
                dst[column] = BlendPixel(dst[column], src, a);
            }
        }
    }
}

}  // namespace screen::sdl
