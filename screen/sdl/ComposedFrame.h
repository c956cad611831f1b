// The window surface as frames are composed in it, with a mask per row of the 16-pixel chunks
// (a cache line each) that may hold anything but pixel value 0. The X server reads the whole
// surface at every flip, so whatever is touched afterwards misses the cache: clearing touches
// only those chunks, where a row's single extent would span nearly all of it, and glyphs on
// chunks untouched so far are written without reading them.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <vector>

#include "screen/platform.h"
#include "screen/sdl/Blend.h"

namespace screen::sdl {

class ComposedFrame {
public:
    static constexpr std::int32_t kChunkPixels = 16;

    std::int32_t width() const noexcept { return width_; }
    std::int32_t height() const noexcept { return height_; }

    // Takes the surface's memory; a surface not seen before may hold anything.
    void Attach(void* pixels, std::int32_t pitch, std::int32_t width, std::int32_t height) {
        if (pixels == pixels_ && pitch == pitch_ && width == width_ && height == height_) {
            return;
        }
        pixels_ = static_cast<std::uint8_t*>(pixels);
        pitch_ = pitch;
        width_ = width;
        height_ = height;
        chunks_ = (width + kChunkPixels - 1) / kChunkPixels;
        words_ = (chunks_ + 63) / 64;
        // Every real chunk may hold anything; bits past a row's last chunk stay clear, or
        // whatever follows the mask would reach past the row's end.
        std::vector<Mask> row(std::size_t(words_), ~Mask{0});
        if (chunks_ % 64 != 0) {
            row.back() = (Mask{1} << (chunks_ % 64)) - 1;
        }
        drawn_.resize(std::size_t(height) * std::size_t(words_));
        for (std::int32_t y = 0; y < height; ++y) {
            std::copy(row.begin(), row.end(), drawn_.begin() + std::ptrdiff_t(y) * words_);
        }
    }

    void Fill(const Rect& rect, std::uint32_t pixel) {
        const std::int32_t left = std::max(rect.left, 0);
        const std::int32_t right = std::min(rect.right, width_);
        const std::int32_t top = std::max(rect.top, 0);
        const std::int32_t bottom = std::min(rect.bottom, height_);
        if (left >= right || top >= bottom) {
            return;
        }
        const std::int32_t first = left / kChunkPixels;
        const std::int32_t last = (right - 1) / kChunkPixels + 1;
        // Chunks that the rectangle covers whole; the last one may be cut by the frame's edge.
        const std::int32_t whole0 = (left + kChunkPixels - 1) / kChunkPixels;
        const std::int32_t whole1 = right == width_ ? chunks_ : right / kChunkPixels;
        for (std::int32_t row = top; row < bottom; ++row) {
            std::uint32_t* line = Row(row);
            Mask* drawn = Drawn(row);
            if (pixel != 0) {
                std::fill(line + left, line + right, pixel);
                SetBits(drawn, first, last);
                continue;
            }
            // Outside its drawn chunks the row is 0 already.
            ForEachRun(drawn, first, last, [&](std::int32_t begin, std::int32_t end) {
                std::fill(line + std::max(left, begin * kChunkPixels),
                          line + std::min(right, end * kChunkPixels), 0u);
            });
            ClearBits(drawn, whole0, whole1);
        }
    }

    // Blends the glyph with its top-left at (x, y) of the text origin, clipped to the frame.
    // Where a chunk has nothing drawn yet the glyph is written without reading it.
    void Draw(std::int32_t x, std::int32_t y, const GlyphBitmap& glyph, std::uint32_t src) {
        const std::int32_t left = x + glyph.left;
        const std::int32_t top = y + glyph.top;
        const std::int32_t column0 = std::max(0, -left);
        const std::int32_t column1 = std::min(glyph.width, width_ - left);
        const std::int32_t row1 = std::min(glyph.rows, height_ - top);
        for (std::int32_t row = std::max(0, -top); row < row1; ++row) {
            std::int32_t begin = column0;
            std::int32_t end = column1;
            if (glyph.spans != nullptr) {
                begin = std::max<std::int32_t>(begin, glyph.spans[row].begin);
                end = std::min<std::int32_t>(end, glyph.spans[row].end);
            }
            if (begin >= end) {
                continue;
            }
            const std::uint8_t* coverage = glyph.coverage + std::ptrdiff_t(row) * glyph.pitch;
            std::uint32_t* line = Row(top + row) + left;
            Mask* drawn = Drawn(top + row);
            const std::int32_t first = (left + begin) / kChunkPixels;
            const std::int32_t last = (left + end - 1) / kChunkPixels + 1;
            // Runs of chunks alike, as glyph columns from `from` to `to`.
            std::int32_t from = begin;
            for (std::int32_t chunk = first; chunk < last;) {
                const bool used = Bit(drawn, chunk);
                std::int32_t next = chunk + 1;
                while (next < last && Bit(drawn, next) == used) {
                    ++next;
                }
                const std::int32_t to = std::min(end, next * kChunkPixels - left);
                if (used) {
                    BlendRow(line + from, coverage + from, to - from, src);
                } else {
                    CoverRow(line + from, coverage + from, to - from, src);
                }
                from = to;
                chunk = next;
            }
            SetBits(drawn, first, last);
        }
    }

private:
    using Mask = std::uint64_t;

    static bool Bit(const Mask* mask, std::int32_t chunk) {
        return ((mask[chunk >> 6] >> (chunk & 63)) & 1) != 0;
    }

    // Bits of chunks [first, last) within their word, word by word.
    template <class Apply>
    static void ForEachWord(std::int32_t first, std::int32_t last, Apply&& apply) {
        while (first < last) {
            const std::int32_t word = first >> 6;
            const std::int32_t stop = std::min(last, (word + 1) << 6);
            const std::int32_t count = stop - first;
            const Mask ones = count == 64 ? ~Mask{0} : (Mask{1} << count) - 1;
            apply(word, ones << (first & 63));
            first = stop;
        }
    }

    static void SetBits(Mask* mask, std::int32_t first, std::int32_t last) {
        ForEachWord(first, last, [&](std::int32_t word, Mask bits) { mask[word] |= bits; });
    }

    static void ClearBits(Mask* mask, std::int32_t first, std::int32_t last) {
        ForEachWord(first, last, [&](std::int32_t word, Mask bits) { mask[word] &= ~bits; });
    }

    // The first chunk in [from, last) whose bit is `set`, or last.
    static std::int32_t Find(const Mask* mask, std::int32_t from, std::int32_t last, bool set) {
        while (from < last) {
            const std::int32_t word = from >> 6;
            const Mask bits = (set ? mask[word] : ~mask[word]) & (~Mask{0} << (from & 63));
            if (bits != 0) {
                return std::min(last, (word << 6) + std::countr_zero(bits));
            }
            from = (word + 1) << 6;
        }
        return last;
    }

    // Calls run(begin, end) for each run of set chunks within [first, last).
    template <class Run>
    static void ForEachRun(const Mask* mask, std::int32_t first, std::int32_t last, Run&& run) {
        while (first < last) {
            const std::int32_t begin = Find(mask, first, last, true);
            if (begin >= last) {
                return;
            }
            const std::int32_t end = Find(mask, begin, last, false);
            run(begin, end);
            first = end;
        }
    }

    std::uint32_t* Row(std::int32_t row) {
        return reinterpret_cast<std::uint32_t*>(pixels_ + std::ptrdiff_t(row) * pitch_);
    }
    Mask* Drawn(std::int32_t row) { return drawn_.data() + std::ptrdiff_t(row) * words_; }

    std::uint8_t* pixels_ = nullptr;
    std::int32_t pitch_ = 0;
    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
    std::int32_t chunks_ = 0;  // per row
    std::int32_t words_ = 0;   // of a row's mask
    std::vector<Mask> drawn_;  // chunks that may differ from 0
};

}  // namespace screen::sdl
