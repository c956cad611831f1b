// Blending of glyph coverage into 32-bit pixels.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// Writes src scaled by each coverage, as blending it over pixel value 0 would, without reading
// the target: its rows are seldom in cache, and waiting for them is most of a glyph's cost.
inline void CoverRow(std::uint32_t* dst, const std::uint8_t* coverage, std::int32_t count,
                     std::uint32_t src) {
    for (std::int32_t i = 0; i < count; ++i) {
        const std::uint32_t a = coverage[i];
        dst[i] = DivideFieldsBy255((src & 0x00FF00FFu) * a) |
                 (DivideFieldsBy255(((src >> 8) & 0x00FF00FFu) * a) << 8);
    }
}

// Blends count pixels. Glyph rows are short and their coverage changes every few pixels, so
// blending every pixel without branches beats skipping the empty and copying the full ones.
inline void BlendRow(std::uint32_t* dst, const std::uint8_t* coverage, std::int32_t count,
                     std::uint32_t src) {
    std::int32_t i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i source = _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(src)), zero);
    const __m128i full = _mm_set1_epi16(255);
    const __m128i half = _mm_set1_epi16(128);
    // Exact rounding of x / 255 for x up to 255 * 255, in 16-bit lanes.
    const auto divide = [&](__m128i x) {
        const __m128i t = _mm_add_epi16(x, half);
        return _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
    };
    const auto mix = [&](__m128i d, __m128i a) {
        return divide(
            _mm_add_epi16(_mm_mullo_epi16(source, a), _mm_mullo_epi16(d, _mm_sub_epi16(full, a))));
    };
    for (; i + 4 <= count; i += 4) {
        std::int32_t four = 0;
        std::memcpy(&four, coverage + i, 4);
        __m128i a = _mm_unpacklo_epi8(_mm_cvtsi32_si128(four), zero);
        a = _mm_unpacklo_epi16(a, a);
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
        const __m128i low = mix(_mm_unpacklo_epi8(d, zero), _mm_unpacklo_epi32(a, a));
        const __m128i high = mix(_mm_unpackhi_epi8(d, zero), _mm_unpackhi_epi32(a, a));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_packus_epi16(low, high));
    }
#endif
    for (; i < count; ++i) {
        dst[i] = BlendPixel(dst[i], src, coverage[i]);
    }
}

}  // namespace screen::sdl
