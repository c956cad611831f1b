// Blending of glyph coverage into 32-bit pixels.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace screen::core {

struct PixelTarget {
    std::uint8_t* pixels = nullptr;
    std::int32_t pitch = 0;  // bytes
    std::int32_t width = 0;
    std::int32_t height = 0;
    // Bits set in every pixel whatever is drawn: the alpha of a window that has one, which
    // must say opaque.
    std::uint32_t opaque = 0;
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

#if defined(__SSE2__)
// Exact rounding of x / 255 for x up to 255 * 255, in unsigned 16-bit lanes: (t + (t >> 8)) >> 8
// with t = x + 128, which is t * 257 >> 16.
inline __m128i DivideLanesBy255(__m128i x) {
    return _mm_mulhi_epu16(_mm_add_epi16(x, _mm_set1_epi16(128)), _mm_set1_epi16(257));
}
#endif

// Writes src scaled by each coverage, as blending it over pixel value 0 would, without reading
// the target: its rows are seldom in cache, and waiting for them is most of a glyph's cost.
inline void CoverRow(std::uint32_t* dst, const std::uint8_t* coverage, std::int32_t count,
                     std::uint32_t src) {
    std::int32_t i = 0;
#if defined(__SSE2__)
    // A channel of eight pixels per register; a channel that is 0 in src stays 0, and the
    // rain's pure colours have only one that is not.
    const __m128i zero = _mm_setzero_si128();
    __m128i channel[4];
    bool used[4];
    for (int c = 0; c < 4; ++c) {
        const auto value = static_cast<short>((src >> (8 * c)) & 0xFFu);
        channel[c] = _mm_set1_epi16(value);
        used[c] = value != 0;
    }
    const auto cover = [&](__m128i a) {
        const auto scaled = [&](int c) { return DivideLanesBy255(_mm_mullo_epi16(a, channel[c])); };
        __m128i low = used[0] ? scaled(0) : zero;  // bytes 0 and 1 of each pixel
        __m128i high = used[2] ? scaled(2) : zero;
        if (used[1]) {
            low = _mm_or_si128(low, _mm_slli_epi16(scaled(1), 8));
        }
        if (used[3]) {
            high = _mm_or_si128(high, _mm_slli_epi16(scaled(3), 8));
        }
        return std::pair{_mm_unpacklo_epi16(low, high), _mm_unpackhi_epi16(low, high)};
    };
    for (; i + 8 <= count; i += 8) {
        const auto [first, second] = cover(_mm_unpacklo_epi8(
            _mm_loadl_epi64(reinterpret_cast<const __m128i*>(coverage + i)), zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), first);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i + 4), second);
    }
    if (i + 4 <= count) {
        std::int32_t four = 0;
        std::memcpy(&four, coverage + i, 4);
        const __m128i pixels = cover(_mm_unpacklo_epi8(_mm_cvtsi32_si128(four), zero)).first;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), pixels);
        i += 4;
    }
#endif
    for (; i < count; ++i) {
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
    const auto mix = [&](__m128i d, __m128i a) {
        return DivideLanesBy255(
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

}  // namespace screen::core
