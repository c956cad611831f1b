// What the frame benchmarks share, on Linux and on Windows: the two screens they measure, the
// rain at a fixed seed, a back surface that records the rain's glyphs into a FrameComposer with
// the platform's glyphs, and the reference write that a frame's cost is compared with.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include <emmintrin.h>

#include "ini/Windows1251.h"
#include "rain/RainField.h"
#include "screen/core/FrameComposer.h"
#include "screen/core/GlyphSet.h"
#include "screen/platform.h"

namespace bench {

struct Scenario {
    const char* name;
    int width;
    int height;
    std::uint8_t columns;
    std::uint8_t rows;
    std::uint8_t fadeMin;
    std::uint8_t fadeMax;
};

inline constexpr Scenario kScenarios[] = {
    {"1920x1080, 50 x 30 cells, fade 10..20", 1920, 1080, 50, 30, 10, 20},
    {"3840x2160, 255 x 255 cells, fade 10..20", 3840, 2160, 255, 255, 10, 20},
};

// The display layer's DPI on a server that reports none.
inline constexpr double kDpi = 96;

inline double Seconds(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The program's generator left at its built-in seed, so that every run draws the same rain.
class FixedSeedRandom final : public rain::UniformRandom {
public:
    void SeedFromClock() override {}
    float Next() override { return generator_.Next(); }

private:
    rain::ClockSeededRandom generator_;
};

inline void SetUpField(rain::RainField& field, const Scenario& scenario) {
    field.ColumnsAcross = scenario.columns;
    field.RowsDown = scenario.rows;
    field.FadeMin = scenario.fadeMin;
    field.FadeMax = scenario.fadeMax;
    field.SeedField();
    field.CellWidth =
        rain::CellPitch(scenario.width, scenario.height, scenario.columns, scenario.rows);
    field.CellHeight = field.CellWidth;
}

// A back surface that records into a composer as the display layer does, with the window
// surface's 0x00RRGGBB pixels and the glyphs of fonts; glyphs that forward names go on to another
// surface as well.
class RecordingSurface final : public screen::Surface {
public:
    RecordingSurface(screen::core::FrameComposer& composer, screen::Surface* forward,
                     screen::core::GlyphSource& fonts)
        : composer_(composer), forward_(forward), fonts_(fonts) {}

    void Flip(screen::Surface& target, std::int32_t flags) override {
        forward_->Flip(target, flags);
    }
    std::shared_ptr<screen::Surface> GetAttachedSurface(const screen::SurfaceCaps& caps) override {
        return forward_->GetAttachedSurface(caps);
    }
    void GetSurfaceDesc(screen::SurfaceDesc& desc) override { forward_->GetSurfaceDesc(desc); }
    std::int32_t BltColorFill(const screen::Rect& rect, screen::Colour colour) override {
        if (recording) {
            composer_.Fill(rect, Pixel(colour));
        }
        return forward_ != nullptr ? forward_->BltColorFill(rect, colour) : 0;
    }
    void SetFont(const screen::Font& font) override {
        glyphs_ = fonts_.Glyphs(font);
        if (forward_ != nullptr) {
            forward_->SetFont(font);
        }
    }
    void SetForeColor(screen::Colour colour) override {
        pixel_ = Pixel(colour);
        if (forward_ != nullptr) {
            forward_->SetForeColor(colour);
        }
    }
    void DrawText(std::int32_t x, std::int32_t y, std::u16string_view text, bool unused) override {
        if (recording) {
            composer_.KeepAlive(glyphs_);
            std::int32_t pen = x;
            for (const char16_t ch : text) {
                ++characters;
                const std::uint8_t code = ini::UnicodeToWindows1251(ch);
                glyphs_->Visit(code, [&](const screen::core::GlyphBitmap& glyph) {
                    composer_.Draw(pen, y, glyph, pixel_);
                });
                pen += glyphs_->Advance(code);
            }
        }
        if (forward_ != nullptr) {
            forward_->DrawText(x, y, text, unused);
        }
    }

    bool recording = true;
    // The characters drawn while recording, those without a glyph in the font too.
    std::int64_t characters = 0;

private:
    static std::uint32_t Pixel(screen::Colour colour) {
        const auto c = static_cast<std::uint32_t>(colour);
        return ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
    }

    screen::core::FrameComposer& composer_;
    screen::Surface* forward_;
    screen::core::GlyphSource& fonts_;
    std::shared_ptr<screen::core::GlyphSet> glyphs_;
    std::uint32_t pixel_ = 0;
};

// Byte offsets of the 64-byte lines a frame draws, in address order.
inline std::vector<std::size_t> LineOffsets(
    const std::vector<std::pair<std::int32_t, std::int32_t>>& chunks, std::int32_t pitch) {
    std::vector<std::size_t> offsets;
    offsets.reserve(chunks.size());
    for (const auto& [row, chunk] : chunks) {
        offsets.push_back(std::size_t(row) * std::size_t(pitch) + std::size_t(chunk) * 64);
    }
    return offsets;
}

// The floor a frame's writing can reach: each of its lines written once, whole, in address
// order, with stores that neither read the line first nor keep it in the cache.
inline void WriteLines(std::uint8_t* base, const std::vector<std::size_t>& offsets,
                       std::uint32_t value) {
    const __m128i pixels = _mm_set1_epi32(static_cast<int>(value));
    for (const std::size_t offset : offsets) {
        auto* line = reinterpret_cast<__m128i*>(base + offset);
        _mm_stream_si128(line, pixels);
        _mm_stream_si128(line + 1, pixels);
        _mm_stream_si128(line + 2, pixels);
        _mm_stream_si128(line + 3, pixels);
    }
    _mm_sfence();
}

}  // namespace bench
