// Glyphs of the font that a screen::Font names, found through fontconfig and rasterised by
// FreeType into 8-bit coverage once per font size.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include "screen/platform.h"

namespace screen::x11 {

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

// The 256 codes of one face at one size. Glyphs are rasterised when the set is built; only
// sizes so large that the bitmaps would pass the cache budget (a handful of cells fill the
// screen then) leave some glyphs to be rasterised when they are drawn.
class GlyphSet {
public:
    GlyphSet(std::shared_ptr<FontFace> face, float points, double dpi);
    ~GlyphSet();
    GlyphSet(const GlyphSet&) = delete;
    GlyphSet& operator=(const GlyphSet&) = delete;

    float points() const noexcept { return points_; }
    const std::shared_ptr<FontFace>& face() const noexcept { return face_; }
    std::int32_t Advance(std::uint8_t code) const noexcept { return glyphs_[code].advance; }

    // Calls draw(const GlyphBitmap&) for the glyph of code unless the font has none.
    template <class Draw>
    void Visit(std::uint8_t code, Draw&& draw) {
        const Entry& entry = glyphs_[code];
        if (entry.kind == Kind::Cached) {
            draw(Bitmap(entry));
        } else if (entry.kind == Kind::Uncached) {
            GlyphBitmap bitmap;
            if (RenderNow(code, bitmap)) {
                draw(bitmap);
            }
        }
    }

    static constexpr std::size_t kCacheBudgetBytes = std::size_t{64} << 20;

private:
    enum class Kind : std::uint8_t { Missing, Cached, Uncached };
    struct Entry {
        Kind kind = Kind::Missing;
        std::int32_t advance = 0;
        std::int32_t left = 0;
        std::int32_t top = 0;
        std::int32_t width = 0;
        std::int32_t rows = 0;
        std::int32_t pitch = 0;
        std::size_t offset = 0;
        std::size_t firstSpan = 0;
    };

    GlyphBitmap Bitmap(const Entry& entry) const noexcept {
        return {coverage_.data() + entry.offset,
                entry.pitch,
                entry.left,
                entry.top,
                entry.width,
                entry.rows,
                spans_.data() + entry.firstSpan};
    }
    void FindRowSpans(Entry& entry);
    bool RenderNow(std::uint8_t code, GlyphBitmap& bitmap);
    FT_GlyphSlot Render(FT_UInt index);

    std::shared_ptr<FontFace> face_;
    FT_Size size_ = nullptr;
    float points_ = 0;
    std::int32_t ascent_ = 0;
    std::array<Entry, 256> glyphs_{};
    std::vector<std::uint8_t> coverage_;
    std::vector<RowSpan> spans_;
};

// Finds the font file for a family through fontconfig and keeps the glyph set last asked for.
class FontRasteriser {
public:
    explicit FontRasteriser(double dpi);
    ~FontRasteriser();
    FontRasteriser(const FontRasteriser&) = delete;
    FontRasteriser& operator=(const FontRasteriser&) = delete;

    std::shared_ptr<GlyphSet> Glyphs(const Font& font);

private:
    double dpi_;
    FcConfig* config_ = nullptr;
    std::shared_ptr<FreeTypeLibrary> library_;
    std::shared_ptr<GlyphSet> last_;
    Font lastFont_;
};

}  // namespace screen::x11
