// Glyphs of the font that a screen::Font names, found through fontconfig and rasterised by
// FreeType into 8-bit coverage once per font size.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include "screen/core/GlyphSet.h"
#include "screen/platform.h"

namespace screen::posix {

class FreeTypeLibrary {
public:
    FreeTypeLibrary();
    ~FreeTypeLibrary();
    FreeTypeLibrary(const FreeTypeLibrary&) = delete;
    FreeTypeLibrary& operator=(const FreeTypeLibrary&) = delete;

    FT_Library get() const noexcept { return library_; }

private:
    FT_Library library_ = nullptr;
};

// A font file opened with the charmap that maps 8-bit codes to the font's glyphs.
class FontFace {
public:
    FontFace(std::shared_ptr<FreeTypeLibrary> library, const std::string& file, int index);
    ~FontFace();
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;

    FT_Face get() const noexcept { return face_; }
    // The glyph index for an 8-bit code; 0 where the font has none.
    FT_UInt GlyphIndex(std::uint8_t code) const noexcept;

    const std::string& file() const noexcept { return file_; }
    int index() const noexcept { return index_; }

private:
    std::shared_ptr<FreeTypeLibrary> library_;
    FT_Face face_ = nullptr;
    std::string file_;
    int index_ = 0;
    FT_ULong codeBase_ = 0;
};

// The 256 codes of one face at one size, rasterised by FreeType into the chain's glyph cache.
class FreeTypeGlyphs final : public core::GlyphSet {
public:
    FreeTypeGlyphs(std::shared_ptr<FontFace> face, float points, double dpi);
    ~FreeTypeGlyphs() override;

    float points() const noexcept { return points_; }
    const std::shared_ptr<FontFace>& face() const noexcept { return face_; }

private:
    bool RenderNow(std::uint8_t code, core::GlyphBitmap& bitmap) override;
    FT_GlyphSlot Render(FT_UInt index);
    // The glyph last rendered, placed below the top of the text.
    core::GlyphBitmap BitmapOf(FT_GlyphSlot slot) const noexcept;

    std::shared_ptr<FontFace> face_;
    FT_Size size_ = nullptr;
    float points_ = 0;
    std::int32_t ascent_ = 0;
};

// Finds the font file for a family through fontconfig and keeps the glyph set last asked for.
class FontRasteriser final : public core::GlyphSource {
public:
    explicit FontRasteriser(double dpi);
    ~FontRasteriser() override;
    FontRasteriser(const FontRasteriser&) = delete;
    FontRasteriser& operator=(const FontRasteriser&) = delete;

    std::shared_ptr<core::GlyphSet> Glyphs(const Font& font) override;

private:
    double dpi_;
    FcConfig* config_ = nullptr;
    std::shared_ptr<FreeTypeLibrary> library_;
    std::shared_ptr<FreeTypeGlyphs> last_;
    Font lastFont_;
};

}  // namespace screen::posix
