// The symbol font's glyphs through GDI, in the test prefix, which holds Wine's own symbol.ttf.
// That copy draws empty boxes for 0xC5, 0xD6, 0xE5 and 0xF2, so the codes here are others.
#include "screen/win32/GdiGlyphs.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "screen/Reports.h"

namespace {

using screen::Font;
using screen::core::GlyphBitmap;
using screen::win32::GdiGlyphSet;

// The symbol font as the rain asks for it.
Font Symbol(float points) {
    return {"Symbol", points, 400, 2};
}

// Alpha, beta, Gamma, Delta, Sigma, Omega, pi.
constexpr std::uint8_t kGreek[] = {0x61, 0x62, 0x47, 0x44, 0x53, 0x57, 0x70};

// The pixels with ink, as offsets from the point the text is drawn at; right and bottom exclusive.
struct InkBox {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
    bool empty() const { return right <= left; }
};

std::string Describe(const InkBox& box) {
    return box.empty() ? "no ink"
                       : std::to_string(box.left) + "," + std::to_string(box.top) + " to " +
                             std::to_string(box.right) + "," + std::to_string(box.bottom);
}

// Grows box by the pixel (x, y).
void Include(InkBox& box, std::int32_t x, std::int32_t y) {
    if (box.empty()) {
        box = {x, y, x + 1, y + 1};
        return;
    }
    box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x + 1),
           std::max(box.bottom, y + 1)};
}

struct Glyph {
    bool present = false;
    std::int32_t advance = 0;
    InkBox ink;
    int darkest = 0;  // the highest coverage
    std::vector<std::uint8_t> pixels;
};

Glyph GlyphOf(GdiGlyphSet& set, std::uint8_t code) {
    Glyph glyph;
    glyph.advance = set.Advance(code);
    set.Visit(code, [&](const GlyphBitmap& bitmap) {
        glyph.present = true;
        for (std::int32_t row = 0; row < bitmap.rows; ++row) {
            for (std::int32_t column = 0; column < bitmap.width; ++column) {
                const std::uint8_t value = bitmap.coverage[row * bitmap.pitch + column];
                glyph.pixels.push_back(value);
                if (value != 0) {
                    Include(glyph.ink, bitmap.left + column, bitmap.top + row);
                    glyph.darkest = std::max<int>(glyph.darkest, value);
                }
            }
        }
    });
    return glyph;
}

TEST(GdiGlyphs, GreekCodesOfTheSymbolFontHaveInkOfFullCoverage) {
    GdiGlyphSet set(Symbol(24));
    std::vector<std::vector<std::uint8_t>> seen;
    for (const std::uint8_t code : kGreek) {
        SCOPED_TRACE("code " + std::to_string(code));
        const Glyph glyph = GlyphOf(set, code);
        ASSERT_TRUE(glyph.present);
        EXPECT_FALSE(glyph.ink.empty());
        EXPECT_GT(glyph.advance, 0);
        // GDI's 65 levels reach 255: a glyph of this size has pixels it covers whole.
        EXPECT_EQ(glyph.darkest, 255);
        EXPECT_EQ(std::count(seen.begin(), seen.end(), glyph.pixels), 0)
            << "drawn like another code, as a font without these glyphs draws them all";
        seen.push_back(glyph.pixels);
    }
    // A space has an advance and no ink.
    const Glyph space = GlyphOf(set, 0x20);
    EXPECT_GT(space.advance, 0);
    EXPECT_TRUE(space.ink.empty());
}

TEST(GdiGlyphs, SizesInPixelsArePointsAt96Dpi) {
    struct Case {
        float points;
        std::int32_t pixels;
    };
    for (const Case& c : {Case{9, 12}, Case{12, 16}, Case{24.75f, 33}, Case{26, 35}, Case{48, 64},
                          Case{0, 1}, Case{-3, 1}}) {
        EXPECT_EQ(screen::win32::PixelsOfPoints(c.points), c.pixels) << c.points << " points";
    }
    for (const float points : {12.0f, 26.0f}) {
        EXPECT_EQ(GdiGlyphSet(Symbol(points)).pixels(), screen::win32::PixelsOfPoints(points));
    }
}

// Omega's ink and advance grow with the size in proportion to it, within a pixel or two of
// rounding and hinting.
TEST(GdiGlyphs, GlyphsScaleWithThePointSize) {
    GdiGlyphSet reference(Symbol(48));
    const Glyph large = GlyphOf(reference, 0x57);
    ASSERT_FALSE(large.ink.empty());
    for (const float points : {12.0f, 24.0f, 36.0f, 96.0f}) {
        SCOPED_TRACE(std::to_string(points) + " points");
        GdiGlyphSet set(Symbol(points));
        const Glyph glyph = GlyphOf(set, 0x57);
        const double scale = points / 48.0;
        EXPECT_NEAR(glyph.ink.bottom - glyph.ink.top, (large.ink.bottom - large.ink.top) * scale,
                    2);
        EXPECT_NEAR(glyph.ink.right - glyph.ink.left, (large.ink.right - large.ink.left) * scale,
                    2);
        EXPECT_NEAR(glyph.advance, large.advance * scale, 2);
        EXPECT_NEAR(set.ascent(), reference.ascent() * scale, 2);
    }
}

// A 32-bit DIB section in a memory context with the font selected: GDI's own text output.
class GdiText {
public:
    GdiText(const Font& font, std::int32_t pixels, std::int32_t width, std::int32_t height)
        : context_(L"Symbol", font, pixels), width_(width), height_(height) {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = -height;  // top-down
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void* bits = nullptr;
        bitmap_ = ::CreateDIBSection(context_.dc(), &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        pixels_ = static_cast<std::uint32_t*>(bits);
        previous_ = ::SelectObject(context_.dc(), bitmap_);
        ::SetTextColor(context_.dc(), RGB(255, 255, 255));
        ::SetBkMode(context_.dc(), TRANSPARENT);
        ::SetTextAlign(context_.dc(), TA_TOP | TA_LEFT | TA_NOUPDATECP);
    }
    ~GdiText() {
        ::SelectObject(context_.dc(), previous_);
        ::DeleteObject(bitmap_);
    }
    GdiText(const GdiText&) = delete;
    GdiText& operator=(const GdiText&) = delete;

    bool ready() const { return pixels_ != nullptr; }

    // The ink of the code drawn with the text's top-left corner at (x, y), relative to that point.
    InkBox Draw(std::uint8_t code, std::int32_t x, std::int32_t y) {
        std::fill(pixels_, pixels_ + std::size_t(width_) * height_, 0u);
        const wchar_t text = code;
        ::ExtTextOutW(context_.dc(), x, y, 0, nullptr, &text, 1, nullptr);
        ::GdiFlush();
        InkBox box;
        for (std::int32_t row = 0; row < height_; ++row) {
            for (std::int32_t column = 0; column < width_; ++column) {
                if ((pixels_[std::size_t(row) * width_ + column] & 0xFFFFFFu) != 0) {
                    Include(box, column - x, row - y);
                }
            }
        }
        return box;
    }

private:
    screen::win32::FontContext context_;
    std::int32_t width_;
    std::int32_t height_;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ previous_ = nullptr;
    std::uint32_t* pixels_ = nullptr;
};

// The text's top-left corner lands on the point it is drawn at, as GDI itself draws text aligned
// to its top and left (this font's box reaches no higher than GDI's top of a line), and no glyph
// of any code reaches above that point.
TEST(GdiGlyphs, GlyphsLieWhereGdiDrawsTextWithItsTopLeftAtThePoint) {
    for (const float points : {12.0f, 27.0f, 60.0f}) {
        SCOPED_TRACE(std::to_string(points) + " points");
        GdiGlyphSet set(Symbol(points));
        GdiText gdi(Symbol(points), set.pixels(), set.pixels() * 3, set.pixels() * 3);
        ASSERT_TRUE(gdi.ready());
        const std::int32_t x = set.pixels();
        const std::int32_t y = set.pixels() / 2;
        for (const std::uint8_t code : {0x61, 0x62, 0x47, 0x57, 0x70, 0x28, 0x5F, 0xA5, 0xD5}) {
            SCOPED_TRACE("code " + std::to_string(code));
            const InkBox ours = GlyphOf(set, code).ink;
            const InkBox theirs = gdi.Draw(code, x, y);
            ASSERT_FALSE(theirs.empty());
            // GDI's text output blends fewer levels, so its faintest edge pixels may differ.
            EXPECT_NEAR(ours.left, theirs.left, 1) << Describe(ours) << " / " << Describe(theirs);
            EXPECT_NEAR(ours.top, theirs.top, 1) << Describe(ours) << " / " << Describe(theirs);
            EXPECT_NEAR(ours.right, theirs.right, 1) << Describe(ours) << " / " << Describe(theirs);
            EXPECT_NEAR(ours.bottom, theirs.bottom, 1)
                << Describe(ours) << " / " << Describe(theirs);
        }
        std::int32_t highest = set.ascent();
        for (int code = 0; code < 256; ++code) {
            const Glyph glyph = GlyphOf(set, static_cast<std::uint8_t>(code));
            if (!glyph.ink.empty()) {
                EXPECT_GE(glyph.ink.top, 0) << "code " << code << " reaches above the point";
                highest = std::min(highest, glyph.ink.top);
            }
        }
        // The tallest glyph starts at the top of the text, give or take rounding.
        EXPECT_LE(highest, 2 + set.pixels() / 32);
    }
}

TEST(GdiGlyphs, AFontThatGdiDoesNotHaveIsTheMissingSymbolFont) {
    for (const char* name : {"No Such Face Anywhere", "", "A face name longer than GDI takes it"}) {
        SCOPED_TRACE(name);
        try {
            GdiGlyphSet set({name, 24, 400, 2});
            ADD_FAILURE() << "no error";
        } catch (const screen::DisplayError& error) {
            EXPECT_EQ(error.what(), reports::SymbolFontMissingOnWindows());
        }
    }
}

TEST(GdiGlyphs, TheSourceKeepsTheSetOfTheFontLastAskedFor) {
    screen::win32::GdiGlyphs source;
    const auto first = source.Glyphs(Symbol(20));
    EXPECT_EQ(source.Glyphs(Symbol(20)), first);
    const auto larger = source.Glyphs(Symbol(30));
    EXPECT_NE(larger, first);
    EXPECT_GT(larger->Advance(0x57), first->Advance(0x57));
    EXPECT_THROW(source.Glyphs({"No Such Face Anywhere", 20, 400, 2}), screen::DisplayError);
}

}  // namespace
