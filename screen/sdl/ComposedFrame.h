// The window surface as frames are composed in it, with each row's extent that may hold
// anything but pixel value 0, so that clearing touches only what was drawn and glyphs on rows
// untouched so far are written without reading the surface.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "screen/platform.h"
#include "screen/sdl/Blend.h"

namespace screen::sdl {

class ComposedFrame {
  public:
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
        drawn_.assign(std::size_t(height), Span{0, width});
    }

    void Fill(const Rect& rect, std::uint32_t pixel) {
        const std::int32_t left = std::max(rect.left, 0);
        const std::int32_t right = std::min(rect.right, width_);
        const std::int32_t bottom = std::min(rect.bottom, height_);
        for (std::int32_t row = std::max(rect.top, 0); row < bottom && left < right; ++row) {
            Span& drawn = drawn_[row];
            std::uint32_t* line = Row(row);
            if (pixel != 0) {
                std::fill(line + left, line + right, pixel);
                drawn.Add(left, right);
            } else if (drawn.begin < drawn.end) {
                // Outside its drawn extent the row is 0 already.
                const std::int32_t from = std::max(left, drawn.begin);
                const std::int32_t to = std::min(right, drawn.end);
                if (from < to) {
                    std::fill(line + from, line + to, 0u);
                }
                if (left <= drawn.begin && right >= drawn.end) {
                    drawn = Span{};
                }
            }
        }
    }

    // Blends the glyph with its top-left at (x, y) of the text origin, clipped to the frame.
    // Where a row has nothing drawn yet the glyph is written without reading the row.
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
            Span& drawn = drawn_[top + row];
            // Columns of the glyph row (relative to left) that overlap what is drawn already.
            const std::int32_t overlap0 = std::clamp(drawn.begin - left, begin, end);
            const std::int32_t overlap1 = std::clamp(drawn.end - left, overlap0, end);
            if (drawn.begin >= drawn.end || overlap0 == overlap1) {
                CoverRow(line + begin, coverage + begin, end - begin, src);
            } else {
                CoverRow(line + begin, coverage + begin, overlap0 - begin, src);
                BlendRow(line + overlap0, coverage + overlap0, overlap1 - overlap0, src);
                CoverRow(line + overlap1, coverage + overlap1, end - overlap1, src);
            }
            drawn.Add(left + begin, left + end);
        }
    }

  private:
    struct Span {
        std::int32_t begin = 0;
        std::int32_t end = 0;  // exclusive; empty when not above begin

        void Add(std::int32_t from, std::int32_t to) {
            if (from >= to) {
                return;
            }
            if (begin >= end) {
                begin = from;
                end = to;
            } else {
                begin = std::min(begin, from);
                end = std::max(end, to);
            }
        }
    };

    std::uint32_t* Row(std::int32_t row) {
        return reinterpret_cast<std::uint32_t*>(pixels_ + std::ptrdiff_t(row) * pitch_);
    }

    std::uint8_t* pixels_ = nullptr;
    std::int32_t pitch_ = 0;
    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
    std::vector<Span> drawn_;  // where the surface may differ from 0
};

}  // namespace screen::sdl
