#include "screen/posix/SymbolGlyphs.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include FT_SIZES_H
#include FT_TRUETYPE_TABLES_H

#include "screen/Reports.h"
#include "screen/core/ErrorCodes.h"

namespace screen::posix {

using core::kFailed;

namespace {

[[noreturn]] void ThrowFreeType(FT_Error error, const std::string& what) {
    throw DisplayError(error, reports::GlyphsNotDrawn(what, error));
}

struct PatternDeleter {
    void operator()(FcPattern* pattern) const noexcept { FcPatternDestroy(pattern); }
};
using Pattern = std::unique_ptr<FcPattern, PatternDeleter>;

// How many of the codes 0x20..0xFF the face's current charmap maps to a glyph when each code is
// looked up at base + code.
int MappedCodes(FT_Face face, FT_ULong base) {
    int mapped = 0;
    for (FT_ULong code = 0x20; code <= 0xFF; ++code) {
        mapped += FT_Get_Char_Index(face, base + code) != 0 ? 1 : 0;
    }
    return mapped;
}

// Family names as fontconfig compares them: letters in any case, blanks ignored.
bool SameFamily(const FcChar8* a, const FcChar8* b) {
    const auto next = [](const FcChar8*& p) {
        while (*p == ' ') {
            ++p;
        }
        return static_cast<unsigned char>(FcToLower(*p));
    };
    for (;;) {
        const unsigned char x = next(a);
        const unsigned char y = next(b);
        if (x != y) {
            return false;
        }
        if (x == 0) {
            return true;
        }
        ++a;
        ++b;
    }
}

// fontconfig always returns some font, the nearest it has: without the symbol font that is an
// ordinary Latin font, whose letters would rain in place of the symbols. A match stands for the
// family asked for when it is that family or one that the configuration's aliases put in its
// place (the pattern's strongly bound families); the generic fallbacks that come after them,
// sans-serif and the fonts it stands for, are bound weakly. Glyph coverage cannot tell them
// apart: the symbol font labels its raw codes as Unicode, and a Latin font maps the same codes.
bool StandsForTheAskedFamily(FcPattern* substituted, FcPattern* match) {
    FcChar8* matched = nullptr;
    for (int m = 0; FcPatternGetString(match, FC_FAMILY, m, &matched) == FcResultMatch; ++m) {
        FcValue asked{};
        FcValueBinding binding = FcValueBindingWeak;
        for (int a = 0;
             FcPatternGetWithBinding(substituted, FC_FAMILY, a, &asked, &binding) == FcResultMatch;
             ++a) {
            if (binding != FcValueBindingWeak && asked.type == FcTypeString &&
                SameFamily(asked.u.s, matched)) {
                return true;
            }
        }
    }
    return false;
}

}  // namespace

FreeTypeLibrary::FreeTypeLibrary() {
    if (const FT_Error error = FT_Init_FreeType(&library_); error != 0) {
        throw DisplayError(error, reports::FontEngineFailed(error));
    }
}

FreeTypeLibrary::~FreeTypeLibrary() {
    FT_Done_FreeType(library_);
}

FontFace::FontFace(std::shared_ptr<FreeTypeLibrary> library, const std::string& file, int index)
    : library_(std::move(library)), file_(file), index_(index) {
    if (const FT_Error error = FT_New_Face(library_->get(), file.c_str(), index, &face_);
        error != 0) {
        throw DisplayError(error, reports::FontUnreadable(file));
    }
    // Symbol fonts keep their glyphs under the raw 8-bit codes, but the charmap that holds them
    // differs by format: an OpenType file labels it Unicode (and its Adobe charmap is empty), a
    // Type 1 file has them in its custom encoding and real Unicode letters in its Unicode
    // charmap, and a Windows symbol cmap puts them at 0xF000 + code. Take whichever charmap
    // covers most of the codes.
    FT_CharMap best = nullptr;
    int bestMapped = 0;
    for (int i = 0; i < face_->num_charmaps; ++i) {
        FT_CharMap charmap = face_->charmaps[i];
        if (FT_Set_Charmap(face_, charmap) != 0) {
            continue;
        }
        const bool msSymbol = charmap->encoding == FT_ENCODING_MS_SYMBOL;
        for (const FT_ULong base : {FT_ULong{0}, FT_ULong{msSymbol ? 0xF000u : 0u}}) {
            if (const int mapped = MappedCodes(face_, base); mapped > bestMapped) {
                best = charmap;
                bestMapped = mapped;
                codeBase_ = base;
            }
        }
    }
    if (best != nullptr) {
        FT_Set_Charmap(face_, best);
    }
}

FontFace::~FontFace() {
    FT_Done_Face(face_);
}

FT_UInt FontFace::GlyphIndex(std::uint8_t code) const noexcept {
    return FT_Get_Char_Index(face_, codeBase_ + code);
}

FreeTypeGlyphs::FreeTypeGlyphs(std::shared_ptr<FontFace> face, float points, double dpi)
    : face_(std::move(face)), points_(points) {
    FT_Face ft = face_->get();
    if (const FT_Error error = FT_New_Size(ft, &size_); error != 0) {
        ThrowFreeType(error, "FT_New_Size");
    }
    FT_Activate_Size(size_);
    // The size in pixels is worked out here so that a DPI that is not whole is kept exact.
    const auto pixels26_6 = static_cast<FT_F26Dot6>(std::lround(points * dpi / 72.0 * 64.0));
    if (const FT_Error error = FT_Set_Char_Size(ft, 0, pixels26_6 > 0 ? pixels26_6 : 1, 72, 72);
        error != 0) {
        ThrowFreeType(error, "FT_Set_Char_Size " + std::to_string(points) + " points");
    }
    // The top of the text is the top of the font's tallest glyph, so that no glyph reaches
    // above the point it is drawn at; usWinAscent, where Windows puts the top, is lower than
    // some glyphs in URW's symbol font.
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(ft, FT_SFNT_OS2));
    const FT_Long ascentUnits =
        std::max<FT_Long>(ft->bbox.yMax, os2 != nullptr ? FT_Long{os2->usWinAscent} : 0);
    const FT_Pos ascent26_6 = FT_MulFix(ascentUnits, ft->size->metrics.y_scale);
    ascent_ = static_cast<std::int32_t>((ascent26_6 + 32) >> 6);

    for (int code = 0; code < 256; ++code) {
        const FT_UInt index = face_->GlyphIndex(static_cast<std::uint8_t>(code));
        if (index == 0) {
            continue;
        }
        const FT_GlyphSlot slot = Render(index);
        Add(static_cast<std::uint8_t>(code), static_cast<std::int32_t>((slot->advance.x + 32) >> 6),
            BitmapOf(slot));
    }
    Seal();
}

FreeTypeGlyphs::~FreeTypeGlyphs() {
    FT_Done_Size(size_);
}

FT_GlyphSlot FreeTypeGlyphs::Render(FT_UInt index) {
    FT_Face ft = face_->get();
    FT_Activate_Size(size_);
    if (const FT_Error error = FT_Load_Glyph(ft, index, FT_LOAD_DEFAULT); error != 0) {
        ThrowFreeType(error, "FT_Load_Glyph " + std::to_string(index));
    }
    if (const FT_Error error = FT_Render_Glyph(ft->glyph, FT_RENDER_MODE_NORMAL); error != 0) {
        ThrowFreeType(error, "FT_Render_Glyph " + std::to_string(index));
    }
    return ft->glyph;
}

core::GlyphBitmap FreeTypeGlyphs::BitmapOf(FT_GlyphSlot slot) const noexcept {
    return {slot->bitmap.buffer,
            slot->bitmap.pitch,
            slot->bitmap_left,
            ascent_ - slot->bitmap_top,
            static_cast<std::int32_t>(slot->bitmap.width),
            static_cast<std::int32_t>(slot->bitmap.rows),
            nullptr};
}

bool FreeTypeGlyphs::RenderNow(std::uint8_t code, core::GlyphBitmap& bitmap) {
    bitmap = BitmapOf(Render(face_->GlyphIndex(code)));
    return bitmap.coverage != nullptr && bitmap.pitch > 0;
}

FontRasteriser::FontRasteriser(double dpi) : dpi_(dpi) {
    config_ = FcInitLoadConfigAndFonts();
    if (config_ == nullptr) {
        throw DisplayError(kFailed, reports::FontsNotConfigured());
    }
    try {
        library_ = std::make_shared<FreeTypeLibrary>();
    } catch (...) {
        FcConfigDestroy(config_);
        throw;
    }
}

FontRasteriser::~FontRasteriser() {
    last_.reset();
    FcConfigDestroy(config_);
}

std::shared_ptr<core::GlyphSet> FontRasteriser::Glyphs(const Font& font) {
    if (last_ != nullptr && font.Name == lastFont_.Name && font.Size == lastFont_.Size &&
        font.Weight == lastFont_.Weight && font.Italic == lastFont_.Italic) {
        return last_;
    }
    Pattern pattern(FcPatternCreate());
    if (pattern == nullptr) {
        throw DisplayError(kFailed, reports::OutOfMemory());
    }
    FcPatternAddString(pattern.get(), FC_FAMILY,
                       reinterpret_cast<const FcChar8*>(font.Name.c_str()));
    FcPatternAddInteger(pattern.get(), FC_WEIGHT, FcWeightFromOpenType(font.Weight));
    FcPatternAddInteger(pattern.get(), FC_SLANT, font.Italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcConfigSubstitute(config_, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    const Pattern match(FcFontMatch(config_, pattern.get(), &result));
    FcChar8* file = nullptr;
    int index = 0;
    if (match == nullptr || !StandsForTheAskedFamily(pattern.get(), match.get()) ||
        FcPatternGetString(match.get(), FC_FILE, 0, &file) != FcResultMatch) {
        throw DisplayError(kFailed, reports::SymbolFontMissing());
    }
    FcPatternGetInteger(match.get(), FC_INDEX, 0, &index);
    const std::string path(reinterpret_cast<const char*>(file));

    std::shared_ptr<FontFace> face;
    if (last_ != nullptr && last_->face()->file() == path && last_->face()->index() == index) {
        face = last_->face();
    } else {
        face = std::make_shared<FontFace>(library_, path, index);
    }
    last_ = std::make_shared<FreeTypeGlyphs>(std::move(face), font.Size, dpi_);
    lastFont_ = font;
    return last_;
}

}  // namespace screen::posix
