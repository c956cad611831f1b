// Glyphs of the font that a screen::Font names, rasterised by GDI into 8-bit coverage once per
// font size. GDI draws them in a memory device context of their own, so no window is needed.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "screen/core/GlyphSet.h"
#include "screen/platform.h"
#include "screen/win32/Win32Api.h"

namespace screen::win32 {

// The size in pixels of a font of that many points. Points become pixels at 96 DPI, whatever the
// monitor's, as the screen metrics count 15 twips a pixel: glyphs then keep to their cells at any
// scale. Never below 1, since GDI takes a height of 0 for its default size.
std::int32_t PixelsOfPoints(float points);

// A memory device context with a font selected into it, for as long as it lives.
class FontContext {
public:
    // The font with that face name at that height in pixels (its em, not its cell). Throws
    // DisplayError when GDI gives no context or no font.
    FontContext(const std::wstring& face, const Font& font, std::int32_t pixels);
    ~FontContext();
    FontContext(const FontContext&) = delete;
    FontContext& operator=(const FontContext&) = delete;

    HDC dc() const noexcept { return dc_; }
    // The name of the face that GDI chose for the font asked for.
    std::wstring Face() const;

private:
    HDC dc_ = nullptr;
    HFONT font_ = nullptr;
    HGDIOBJ previous_ = nullptr;
};

// The 256 codes of one font at one size, rasterised by GDI into the chain's glyph cache. The
// codes are those of the symbol font: a Windows symbol font keeps its glyphs at U+F000 + code,
// another font at the code itself.
class GdiGlyphSet final : public core::GlyphSet {
public:
    // Throws DisplayError when GDI picks another face than the one asked for (the missing symbol
    // font) or cannot rasterise a glyph.
    explicit GdiGlyphSet(const Font& font);

    const Font& font() const noexcept { return font_; }
    // The font's em in pixels.
    std::int32_t pixels() const noexcept { return pixels_; }
    // From the top of the text to the baseline: the top of the font's tallest glyph, so that no
    // glyph reaches above the point it is drawn at.
    std::int32_t ascent() const noexcept { return ascent_; }

private:
    bool RenderNow(std::uint8_t code, core::GlyphBitmap& bitmap) override;
    // Rasterises the glyph of code into coverage_, placed below the top of the text; returns its
    // advance.
    std::int32_t Render(std::uint8_t code, core::GlyphBitmap& bitmap);
    void FindGlyphIndices();

    Font font_;
    std::wstring face_;
    std::int32_t pixels_;
    FontContext context_;
    std::int32_t ascent_ = 0;
    // Per code, the glyph's index in the face, or kNoGlyph.
    std::array<WORD, 256> indices_{};
    std::vector<std::uint8_t> levels_;    // GDI's bitmap of 65 levels, rows DWORD-aligned
    std::vector<std::uint8_t> coverage_;  // the same as 0-255 coverage
};

// Makes the glyph set of each font asked for and keeps the one last made.
class GdiGlyphs final : public core::GlyphSource {
public:
    std::shared_ptr<core::GlyphSet> Glyphs(const Font& font) override;

private:
    std::shared_ptr<GdiGlyphSet> last_;
};

}  // namespace screen::win32
