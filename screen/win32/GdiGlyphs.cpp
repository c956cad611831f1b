#include "screen/win32/GdiGlyphs.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "screen/Reports.h"
#include "screen/core/ErrorCodes.h"

namespace screen::win32 {

using core::kFailed;

namespace {

constexpr WORD kNoGlyph = 0xFFFF;
constexpr UINT kGray8 = GGO_GRAY8_BITMAP | GGO_GLYPH_INDEX;
constexpr int kGrayLevels = 64;  // GGO_GRAY8_BITMAP's coverage runs from 0 to 64

[[noreturn]] void ThrowNotDrawn(const std::string& why) {
    throw DisplayError(kFailed, reports::GlyphsNotDrawnOnWindows(why));
}

MAT2 Identity() {
    MAT2 matrix{};
    matrix.eM11.value = 1;
    matrix.eM22.value = 1;
    return matrix;
}

// The name as GDI takes it. A name that is no UTF-8 or longer than a face name can be names no
// face that GDI has: the symbol font is missing then.
std::wstring FaceName(const std::string& name) {
    const int size = static_cast<int>(std::min<std::size_t>(name.size(), LF_FACESIZE * 4));
    const int length =
        ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name.data(), size, nullptr, 0);
    if (name.empty() || name.size() != std::size_t(size) || length <= 0 || length >= LF_FACESIZE) {
        throw DisplayError(kFailed, reports::SymbolFontMissingOnWindows());
    }
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name.data(), size, wide.data(), length);
    return wide;
}

// Face names as GDI compares them: letters in any case.
bool SameFace(const std::wstring& a, const std::wstring& b) {
    return ::CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(),
                                  static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

// The top of the tallest glyph above the baseline: the font's box, or where GDI puts the top of
// a line when that is higher.
std::int32_t AscentOf(HDC dc) {
    const UINT size = ::GetOutlineTextMetricsW(dc, 0, nullptr);
    if (size < sizeof(OUTLINETEXTMETRICW)) {
        ThrowNotDrawn("the font has no outlines");
    }
    // The names follow the record; whole records keep it aligned.
    std::vector<OUTLINETEXTMETRICW> buffer((size + sizeof(OUTLINETEXTMETRICW) - 1) /
                                           sizeof(OUTLINETEXTMETRICW));
    OUTLINETEXTMETRICW* metrics = buffer.data();
    if (::GetOutlineTextMetricsW(dc, size, metrics) == 0) {
        ThrowNotDrawn("the font's metrics cannot be read");
    }
    return std::max<std::int32_t>(metrics->otmrcFontBox.top, metrics->otmTextMetrics.tmAscent);
}

}  // namespace

std::int32_t PixelsOfPoints(float points) {
    const double pixels = std::nearbyint(double(points) * 96.0 / 72.0);
    if (!(pixels >= 1)) {
        return 1;
    }
    return pixels >= std::numeric_limits<std::int32_t>::max()
               ? std::numeric_limits<std::int32_t>::max()
               : static_cast<std::int32_t>(pixels);
}

FontContext::FontContext(const std::wstring& face, const Font& font, std::int32_t pixels) {
    dc_ = ::CreateCompatibleDC(nullptr);
    if (dc_ == nullptr) {
        throw DisplayError(kFailed, reports::OutOfMemory());
    }
    font_ = ::CreateFontW(-pixels, 0, 0, 0, font.Weight, font.Italic, font.Underline,
                          font.Strikethrough, static_cast<DWORD>(font.Charset), OUT_OUTLINE_PRECIS,
                          CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, DEFAULT_PITCH, face.c_str());
    if (font_ == nullptr) {
        ::DeleteDC(dc_);
        ThrowNotDrawn("GDI made no font of " + std::to_string(pixels) + " pixels");
    }
    previous_ = ::SelectObject(dc_, font_);
}

FontContext::~FontContext() {
    ::SelectObject(dc_, previous_);
    ::DeleteObject(font_);
    ::DeleteDC(dc_);
}

std::wstring FontContext::Face() const {
    wchar_t face[LF_FACESIZE] = {};
    // Its count includes the terminating zero on some systems and not on others.
    if (::GetTextFaceW(dc_, LF_FACESIZE, face) <= 0) {
        return {};
    }
    face[LF_FACESIZE - 1] = L'\0';
    return face;
}

GdiGlyphSet::GdiGlyphSet(const Font& font)
    : font_(font),
      face_(FaceName(font.Name)),
      pixels_(PixelsOfPoints(font.Size)),
      context_(face_, font, pixels_) {
    // GDI gives the nearest face it has when the one asked for is missing, an ordinary Latin one
    // even for the symbol font, whose letters would rain in place of the symbols.
    if (!SameFace(face_, context_.Face())) {
        throw DisplayError(kFailed, reports::SymbolFontMissingOnWindows());
    }
    ascent_ = AscentOf(context_.dc());
    FindGlyphIndices();
    for (int code = 0; code < 256; ++code) {
        if (indices_[code] == kNoGlyph) {
            continue;
        }
        core::GlyphBitmap bitmap;
        const std::int32_t advance = Render(static_cast<std::uint8_t>(code), bitmap);
        Add(static_cast<std::uint8_t>(code), advance, bitmap);
    }
    Seal();
    levels_ = {};
    coverage_ = {};
}

void GdiGlyphSet::FindGlyphIndices() {
    // A Windows symbol font maps U+F000 + code; GDI finds codes of its own only for some text
    // calls. Take whichever way maps more of the codes that have glyphs at all, as for any font.
    std::array<WORD, 256> found[2];
    int mapped[2] = {0, 0};
    for (int way = 0; way < 2; ++way) {
        const wchar_t base = way == 0 ? 0xF000 : 0;
        wchar_t text[256];
        for (int code = 0; code < 256; ++code) {
            text[code] = static_cast<wchar_t>(base + code);
        }
        if (::GetGlyphIndicesW(context_.dc(), text, 256, found[way].data(),
                               GGI_MARK_NONEXISTING_GLYPHS) == GDI_ERROR) {
            ThrowNotDrawn("GDI could not map the codes to glyphs");
        }
        for (int code = 0x20; code < 256; ++code) {
            mapped[way] += found[way][code] != kNoGlyph ? 1 : 0;
        }
    }
    indices_ = found[mapped[0] >= mapped[1] ? 0 : 1];
}

std::int32_t GdiGlyphSet::Render(std::uint8_t code, core::GlyphBitmap& bitmap) {
    const MAT2 identity = Identity();
    GLYPHMETRICS metrics{};
    const DWORD size =
        ::GetGlyphOutlineW(context_.dc(), indices_[code], kGray8, &metrics, 0, nullptr, &identity);
    const auto notRasterised = [&] {
        ThrowNotDrawn("GDI could not rasterise code " + std::to_string(code) + " at " +
                      std::to_string(pixels_) + " pixels");
    };
    if (size == GDI_ERROR) {
        notRasterised();
    }
    const auto width = static_cast<std::int32_t>(metrics.gmBlackBoxX);
    const auto rows = static_cast<std::int32_t>(metrics.gmBlackBoxY);
    const std::int32_t pitch = (width + 3) / 4 * 4;
    bitmap = {};
    bitmap.left = metrics.gmptGlyphOrigin.x;
    bitmap.top = ascent_ - metrics.gmptGlyphOrigin.y;
    // A blank glyph (a space) has no bitmap, though GDI gives it a black box of one pixel.
    if (size != 0) {
        if (std::size_t(pitch) * std::size_t(rows) > size) {
            ThrowNotDrawn("GDI gave code " + std::to_string(code) + " a bitmap of the wrong size");
        }
        levels_.resize(size);
        if (::GetGlyphOutlineW(context_.dc(), indices_[code], kGray8, &metrics, size,
                               levels_.data(), &identity) == GDI_ERROR) {
            notRasterised();
        }
        coverage_.resize(size);
        std::transform(levels_.begin(), levels_.end(), coverage_.begin(), [](std::uint8_t level) {
            const int clamped = std::min<int>(level, kGrayLevels);
            return static_cast<std::uint8_t>((clamped * 255 + kGrayLevels / 2) / kGrayLevels);
        });
        bitmap.coverage = coverage_.data();
        bitmap.pitch = pitch;
        bitmap.width = width;
        bitmap.rows = rows;
    }
    return metrics.gmCellIncX;
}

bool GdiGlyphSet::RenderNow(std::uint8_t code, core::GlyphBitmap& bitmap) {
    Render(code, bitmap);
    return bitmap.coverage != nullptr;
}

std::shared_ptr<core::GlyphSet> GdiGlyphs::Glyphs(const Font& font) {
    if (last_ != nullptr) {
        const Font& made = last_->font();
        if (font.Name == made.Name && font.Size == made.Size && font.Weight == made.Weight &&
            font.Charset == made.Charset && font.Italic == made.Italic) {
            return last_;
        }
    }
    last_ = std::make_shared<GdiGlyphSet>(font);
    return last_;
}

}  // namespace screen::win32
