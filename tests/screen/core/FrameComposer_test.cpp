// The composer against a model that blends every glyph pixel by pixel, in draw order, into a
// frame that starts black: bands, the one-channel path, the chunks left out of the write and
// the images used in turn must all give the model's pixels byte for byte.
#include "screen/core/FrameComposer.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fakes/ScriptedRandom.h"
#include "ini/Windows1251.h"
#include "rain/RainField.h"
#include "screen/core/Blend.h"
#include "tests/screen/core/SystemGlyphs.h"

namespace {

using screen::Rect;
using screen::core::BlendPixel;
using screen::core::FrameComposer;
using screen::core::GlyphBitmap;
using screen::core::PixelTarget;
using screen::core::RowSpan;

constexpr std::uint32_t kGarbage = 0x55555555u;

class Model {
public:
    Model(std::int32_t width, std::int32_t height)
        : width_(width), height_(height), pixels_(std::size_t(width) * height, 0) {}

    void Fill(const Rect& rect, std::uint32_t pixel) {
        for (std::int32_t y = std::max(rect.top, 0); y < std::min(rect.bottom, height_); ++y) {
            for (std::int32_t x = std::max(rect.left, 0); x < std::min(rect.right, width_); ++x) {
                pixels_[std::size_t(y) * width_ + x] = pixel;
            }
        }
    }

    // Every pixel of the glyph's box, spans or not: outside them coverage is 0 anyway.
    void Draw(std::int32_t x, std::int32_t y, const GlyphBitmap& glyph, std::uint32_t src) {
        for (std::int32_t row = 0; row < glyph.rows; ++row) {
            const std::int32_t py = y + glyph.top + row;
            if (py < 0 || py >= height_) {
                continue;
            }
            for (std::int32_t column = 0; column < glyph.width; ++column) {
                const std::int32_t px = x + glyph.left + column;
                if (px < 0 || px >= width_) {
                    continue;
                }
                std::uint32_t& pixel = pixels_[std::size_t(py) * width_ + px];
                pixel = BlendPixel(pixel, src,
                                   glyph.coverage[std::ptrdiff_t(row) * glyph.pitch + column]);
            }
        }
    }

    std::uint32_t at(std::int32_t x, std::int32_t y) const {
        return pixels_[std::size_t(y) * width_ + x];
    }
    const std::uint32_t* row(std::int32_t y) const {
        return pixels_.data() + std::size_t(y) * width_;
    }

private:
    std::int32_t width_;
    std::int32_t height_;
    std::vector<std::uint32_t> pixels_;
};

// A presented image: rows `pitchPixels` apart, the spare pixels at each row's end and the
// whole of it at first holding garbage, its start `misalign` pixels past a 64-byte boundary,
// and `opaque` bits that every pixel must have set.
class Image {
public:
    Image(std::int32_t width, std::int32_t height, std::int32_t pitchPixels,
          std::int32_t misalign = 0, std::uint32_t opaque = 0)
        : width_(width),
          height_(height),
          pitch_(pitchPixels),
          opaque_(opaque),
          memory_(std::size_t(pitchPixels) * height + 32, kGarbage) {
        const auto address = reinterpret_cast<std::uintptr_t>(memory_.data());
        start_ = memory_.data() + (64 - address % 64) % 64 / 4 + misalign;
    }

    PixelTarget target() {
        return {reinterpret_cast<std::uint8_t*>(start_), pitch_ * 4, width_, height_, opaque_};
    }
    void Scribble() { std::fill(memory_.begin(), memory_.end(), kGarbage); }

    // Empty when the image holds the model's frame and the spare pixels still hold garbage.
    std::string Differences(const Model& model) const {
        for (std::int32_t y = 0; y < height_; ++y) {
            const std::uint32_t* line = start_ + std::ptrdiff_t(y) * pitch_;
            if (opaque_ == 0 && std::memcmp(line, model.row(y), std::size_t(width_) * 4) == 0 &&
                std::all_of(line + width_, line + pitch_,
                            [](std::uint32_t p) { return p == kGarbage; })) {
                continue;
            }
            for (std::int32_t x = 0; x < pitch_; ++x) {
                const std::uint32_t want = x < width_ ? model.at(x, y) | opaque_ : kGarbage;
                if (line[x] != want) {
                    char text[96];
                    std::snprintf(text, sizeof text, "pixel %d,%d is %08x instead of %08x", x, y,
                                  line[x], want);
                    return text;
                }
            }
        }
        return {};
    }

private:
    std::int32_t width_;
    std::int32_t height_;
    std::int32_t pitch_;
    std::uint32_t opaque_;
    std::vector<std::uint32_t> memory_;
    std::uint32_t* start_ = nullptr;
};

// --- the rain, through the real font ---------------------------------------------------------

// The back surface as the display layer drives it: every glyph goes to the composer and to the
// model alike. The window surface's pixels are 0x00RRGGBB.
class Recorder final : public screen::Surface {
public:
    Recorder(FrameComposer& composer, Model& model) : composer_(composer), model_(model) {}

    void Flip(screen::Surface&, std::int32_t) override {}
    std::shared_ptr<screen::Surface> GetAttachedSurface(const screen::SurfaceCaps&) override {
        return nullptr;
    }
    void GetSurfaceDesc(screen::SurfaceDesc&) override {}
    std::int32_t BltColorFill(const Rect& rect, screen::Colour colour) override {
        composer_.Fill(rect, Pixel(colour));
        model_.Fill(rect, Pixel(colour));
        return 0;
    }
    void SetFont(const screen::Font& font) override {
        glyphs_ = fonts_->Glyphs(font);
        composer_.KeepAlive(glyphs_);
    }
    void SetForeColor(screen::Colour colour) override { pixel_ = Pixel(colour); }
    void DrawText(std::int32_t x, std::int32_t y, std::u16string_view text, bool) override {
        std::int32_t pen = x;
        for (const char16_t ch : text) {
            const std::uint8_t code = ini::UnicodeToWindows1251(ch);
            glyphs_->Visit(code, [&](const GlyphBitmap& glyph) {
                (glyph.spans != nullptr ? cached : uncached) += 1;
                composer_.Draw(pen, y, glyph, pixel_);
                model_.Draw(pen, y, glyph, pixel_);
            });
            pen += glyphs_->Advance(code);
        }
    }

    int cached = 0;
    int uncached = 0;

private:
    static std::uint32_t Pixel(screen::Colour colour) {
        const auto c = static_cast<std::uint32_t>(colour);
        return ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
    }

    FrameComposer& composer_;
    Model& model_;
    std::unique_ptr<screen::core::GlyphSource> fonts_ = tests::SystemGlyphs();
    std::shared_ptr<screen::core::GlyphSet> glyphs_;
    std::uint32_t pixel_ = 0;
};

struct RainCase {
    const char* name;
    std::int32_t width;
    std::int32_t height;
    std::uint8_t columns;
    std::uint8_t rows;
    int frames;
    std::vector<float> random;  // empty: a fixed pseudo-random sequence
};

class RainThroughBothImages : public testing::TestWithParam<RainCase> {};

// Frame after frame as the program shows them: the rain steps, the frame goes into the next
// image in turn, the back buffer is cleared. Each image must show its frame alone, whatever it
// held two frames before.
TEST_P(RainThroughBothImages, EveryFrameIsTheModelsByteForByte) {
    const RainCase& c = GetParam();
    std::vector<float> values = c.random;
    if (values.empty()) {
        std::mt19937 generator(20240607);
        for (int i = 0; i < 4999; ++i) {
            values.push_back(static_cast<float>(generator() >> 8) * 0x1.0p-24f);
        }
    }
    fakes::ScriptedRandom random(values);
    rain::RainField field(random);
    field.ColumnsAcross = c.columns;
    field.RowsDown = c.rows;
    field.SeedField();
    field.CellWidth = rain::CellPitch(c.width, c.height, c.columns, c.rows);
    field.CellHeight = field.CellWidth;

    FrameComposer composer;
    composer.SetFrameSize(c.width, c.height);
    Model model(c.width, c.height);
    Recorder back(composer, model);
    back.SetFont({"Symbol", static_cast<float>(field.CellWidth), 400, 2});
    Image images[2] = {Image(c.width, c.height, c.width), Image(c.width, c.height, c.width)};

    for (int frame = 0; frame < c.frames; ++frame) {
        field.StepFrame(back);
        Image& image = images[frame % 2];
        composer.Compose(frame % 2, image.target());
        const std::string differences = image.Differences(model);
        ASSERT_EQ(differences, "") << "frame " << frame;
        back.BltColorFill({0, 0, c.width, c.height}, 0);
    }
    EXPECT_GT(back.cached + back.uncached, 0);
    if (std::string(c.name).starts_with("OneCell")) {
        // The glyphs of a cell this large are rendered as they are drawn, except the first few.
        EXPECT_GT(back.uncached, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Screens, RainThroughBothImages,
    testing::Values(
        // The bottom row of cells is cut by the screen's edge.
        RainCase{"Defaults1080p", 1920, 1080, 50, 30, 40, {}},
        RainCase{"Cells255At4K", 3840, 2160, 255, 255, 12, {}},
        // Rows neither whole chunks nor 16-byte aligned, glyphs cut at the right.
        RainCase{"Odd1366x768", 1366, 768, 50, 30, 30, {}},
        // Each glyph is larger than the screen; the scripted codes lie past the cache budget
        // but for the first.
        RainCase{
            "OneCell", 1920, 1080, 1, 1, 6, {0.5f, 0.9f, 0.1f, 0.97f, 0.9f, 0.8f, 0.99f, 0.93f}}),
    [](const testing::TestParamInfo<RainCase>& info) { return std::string(info.param.name); });

// --- synthetic glyphs and fills on a small frame ----------------------------------------------

struct StepCase {
    const char* name;
    std::int32_t bandRows;
    bool anyColour;  // else greens only, as the rain draws
    std::int32_t pitchPixels;
    std::int32_t misalign;
    std::uint32_t opaque = 0;
};

class RandomSteps : public testing::TestWithParam<StepCase> {};

// Glyphs of every size, overlapping across band edges and cut by each edge of the frame, fills
// that clear or paint parts of it, frames composed into both images in turn, images that are
// replaced or scribbled on: each composed image must be the model's frame.
TEST_P(RandomSteps, EachComposedImageIsTheModelsFrame) {
    const StepCase& c = GetParam();
    constexpr std::int32_t kWidth = 203;
    constexpr std::int32_t kHeight = 61;
    FrameComposer composer(c.bandRows);
    composer.SetFrameSize(kWidth, kHeight);
    Model model(kWidth, kHeight);
    std::deque<Image> images;
    images.emplace_back(kWidth, kHeight, c.pitchPixels, c.misalign, c.opaque);
    images.emplace_back(kWidth, kHeight, c.pitchPixels, c.misalign, c.opaque);
    Image* inSlot[2] = {&images[0], &images[1]};

    std::mt19937 random(12345);
    const auto uniform = [&](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    constexpr std::int32_t kSourceWidth = 48;
    std::vector<std::uint8_t> source(kSourceWidth * 40);
    for (std::uint8_t& a : source) {
        const int roll = uniform(0, 3);
        a = static_cast<std::uint8_t>(roll == 0 ? 0 : roll == 1 ? 255 : uniform(0, 255));
    }
    // Glyphs in the cache's layout live as long as the test, as a glyph set would.
    std::deque<std::vector<std::uint8_t>> cachedCoverage;
    std::deque<std::vector<RowSpan>> cachedSpans;
    const auto makeGlyph = [&](bool cacheLayout) {
        GlyphBitmap glyph;
        glyph.width = uniform(1, 40);
        glyph.rows = uniform(1, 40);
        glyph.left = uniform(-3, 3);
        glyph.top = uniform(-3, 3);
        const std::int32_t offset = uniform(0, kSourceWidth - glyph.width);
        if (!cacheLayout) {
            glyph.pitch = kSourceWidth;
            glyph.coverage = source.data() + offset;
            return glyph;
        }
        glyph.pitch = (glyph.width + 15) / 16 * 16;
        auto& coverage = cachedCoverage.emplace_back(std::size_t(glyph.pitch) * glyph.rows, 0);
        auto& spans = cachedSpans.emplace_back();
        for (std::int32_t row = 0; row < glyph.rows; ++row) {
            std::uint8_t* to = coverage.data() + std::ptrdiff_t(row) * glyph.pitch;
            std::memcpy(to, source.data() + row * kSourceWidth + offset, std::size_t(glyph.width));
            spans.push_back(screen::core::CoveredSpan(to, glyph.width));
        }
        glyph.coverage = coverage.data();
        glyph.spans = spans.data();
        return glyph;
    };
    const auto colour = [&] {
        if (c.anyColour && uniform(0, 1) == 0) {
            return static_cast<std::uint32_t>(uniform(0, 0xFFFFFF)) | 0x01000000u * uniform(0, 2);
        }
        return static_cast<std::uint32_t>(uniform(0, 255)) << 8;
    };

    int frame = 0;
    const auto composeAndCheck = [&] {
        const int slot = frame++ % 2;
        composer.Compose(slot, inSlot[slot]->target());
        return inSlot[slot]->Differences(model);
    };
    for (int step = 0; step < 400; ++step) {
        const int what = uniform(0, 11);
        if (what < 8) {
            const GlyphBitmap glyph = makeGlyph(what % 2 == 0);
            const std::int32_t x = uniform(-40, kWidth);
            const std::int32_t y = uniform(-40, kHeight);
            const std::uint32_t src = colour();
            composer.Draw(x, y, glyph, src);
            model.Draw(x, y, glyph, src);
        } else {
            const std::int32_t left = uniform(-10, kWidth);
            const std::int32_t top = uniform(-10, kHeight);
            const Rect rect{left, top, left + uniform(0, 70), top + uniform(0, 30)};
            const std::uint32_t pixel = what == 11 ? colour() : 0;
            composer.Fill(rect, pixel);
            model.Fill(rect, pixel);
        }
        if (step % 7 == 6) {
            ASSERT_EQ(composeAndCheck(), "") << "step " << step << ", frame " << frame;
        }
        if (step % 50 == 49) {
            // Flipping without a clear shows the same frame again, in the other image.
            ASSERT_EQ(composeAndCheck(), "") << "step " << step << ", again";
            composer.Fill({-5, -5, kWidth + 5, kHeight + 5}, 0);
            model.Fill({0, 0, kWidth, kHeight}, 0);
        }
        if (step == 120) {
            // A new image for a slot, and one whose pixels someone else changed.
            inSlot[0] = &images.emplace_back(kWidth, kHeight, c.pitchPixels, c.misalign, c.opaque);
            inSlot[1]->Scribble();
            composer.Forget(1);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Bands, RandomSteps,
    testing::Values(StepCase{"GreensBand16", 16, false, 208, 0},
                    StepCase{"GreensBand5SpareRowEnds", 5, false, 211, 1},
                    StepCase{"GreensBand1", 1, false, 203, 0},
                    StepCase{"AnyColourBand16", 16, true, 208, 0},
                    StepCase{"AnyColourBand7SpareRowEnds", 7, true, 211, 3},
                    // A window with alpha: every pixel must say opaque.
                    StepCase{"GreensOpaqueAlpha", 16, false, 208, 0, 0xFF000000u},
                    StepCase{"AnyColourOpaqueAlphaSpareRowEnds", 16, true, 211, 3, 0xFF000000u}),
    [](const testing::TestParamInfo<StepCase>& info) { return std::string(info.param.name); });

// A presenter with a single image: the chain's two buffers compose into it in turn, and each
// takes over from the other what the image holds, so that only changed lines are written.
TEST(FrameComposerSlots, ABufferThatTakesOverAnImageWritesOnlyWhatChanged) {
    constexpr std::int32_t kWidth = 256;  // 16 chunks a row
    constexpr std::int32_t kHeight = 64;
    constexpr std::uint32_t kGreen = 0x00FF00;
    FrameComposer first;
    FrameComposer second;
    first.SetFrameSize(kWidth, kHeight);
    second.SetFrameSize(kWidth, kHeight);
    Image image(kWidth, kHeight, kWidth);

    first.Fill({0, 0, 16, 4}, kGreen);
    first.Compose(0, image.target());
    EXPECT_EQ(first.stats().chunksWritten, 16 * kHeight);  // an image nobody knew: all of it

    const Rect drawn{32, 8, 48, 12};
    second.Fill(drawn, kGreen);
    second.TakeOver(0, first);
    second.Compose(0, image.target());
    Model model(kWidth, kHeight);
    model.Fill(drawn, kGreen);
    EXPECT_EQ(image.Differences(model), "");
    EXPECT_EQ(second.stats().chunksWritten, 4 + 4);  // the first buffer's chunk rows and its own
    EXPECT_TRUE(first.DrawnChunks(0).empty());       // what it knew went with the image
}

TEST(FrameComposerSlots, OnlyTheImagesInTurnExist) {
    FrameComposer composer;
    composer.SetFrameSize(16, 16);
    std::vector<std::uint32_t> pixels(16 * 16);
    const PixelTarget image{reinterpret_cast<std::uint8_t*>(pixels.data()), 64, 16, 16};
    EXPECT_THROW(composer.Compose(2, image), std::out_of_range);
    EXPECT_THROW(composer.Compose(-1, image), std::out_of_range);
    EXPECT_THROW(composer.Forget(FrameComposer::kSlots), std::out_of_range);
    EXPECT_THROW(FrameComposer(0), std::out_of_range);
}

}  // namespace
