// The glyph-bitmap format that glyphs reach the composer in, whichever font engine rasterised
// them: 8-bit coverage rows, and per row the part of it worth blending.
#pragma once

#include <cstdint>

namespace screen::core {

// The columns of one row of a glyph from the first covered pixel to the last, end exclusive.
struct RowSpan {
    std::uint16_t begin = 0;
    std::uint16_t end = 0;
};

inline constexpr std::int32_t kRowAlignment = 16;

// The span of a row of width coverage bytes from its first non-zero byte to its last.
inline RowSpan CoveredSpan(const std::uint8_t* coverage, std::int32_t width) noexcept {
    std::int32_t begin = 0;
    std::int32_t end = width;
    while (begin < end && coverage[begin] == 0) {
        ++begin;
    }
    while (end > begin && coverage[end - 1] == 0) {
        --end;
    }
    return {static_cast<std::uint16_t>(begin), static_cast<std::uint16_t>(end)};
}

// One glyph's coverage, placed relative to the top-left corner of the text it is part of.
struct GlyphBitmap {
    const std::uint8_t* coverage = nullptr;  // rows of `width` bytes, `pitch` bytes apart
    std::int32_t pitch = 0;
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t width = 0;
    std::int32_t rows = 0;
    // Per row, the part worth blending. Present only for glyphs of the cache, whose rows are
    // padded with zeros to a multiple of kRowAlignment bytes and which stay valid as long as
    // their GlyphSet; absent for glyphs rasterised as they are drawn, which the next one
    // overwrites.
    const RowSpan* spans = nullptr;
};

}  // namespace screen::core
