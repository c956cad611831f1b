// Composing on plain memory, against a model that blends every pixel one by one: the vector
// paths, the chunk masks that decide where blending may skip reading, and clearing that cuts
// chunks must all give the model's pixels exactly.
#include "screen/sdl/ComposedFrame.h"

#include <cstdint>
#include <random>
#include <vector>

#include <gtest/gtest.h>

namespace {

using screen::Rect;
using screen::sdl::BlendPixel;
using screen::sdl::BlendRow;
using screen::sdl::ComposedFrame;
using screen::sdl::CoverRow;
using screen::sdl::GlyphBitmap;

// Checks the row functions against BlendPixel one pixel at a time. CoverRow must give what
// blending onto black gives, whatever the destination held, while BlendRow mixes with the pixels
// already there.
TEST(CoverAndBlendRows, EveryCoverageGivesTheRoundedMixForAnyColour) {
    std::vector<std::uint8_t> coverage(256 + 7);
    for (std::size_t i = 0; i < coverage.size(); ++i) {
        // 97 is odd, so 256 successive products modulo 256 give each byte value once, in a
        // scattered order that keeps neighbouring coverages different.
        coverage[i] = static_cast<std::uint8_t>(i * 97 % 256);
    }
    coverage[0] = 0;
    coverage[1] = 255;
    for (const std::uint32_t src : {0x0000FF00u, 0x00FFFFFFu, 0x12345678u, 0x00010080u}) {
        SCOPED_TRACE(src);
        // Every length up to a few vectors, so that each tail is taken.
        for (std::int32_t count = 0; count <= 21; ++count) {
            // One element more than the row needs: it must still hold its marker afterwards, which
            // catches a write past the end. With a count of 0 the marker is all there is.
            std::vector<std::uint32_t> covered(std::size_t(count) + 1, 0xDEADBEEFu);
            // Starting three bytes into the buffer makes the coverage pointer unaligned, so a load
            // that needs alignment would show up here.
            CoverRow(covered.data(), coverage.data() + 3, count, src);
            std::vector<std::uint32_t> blended(std::size_t(count) + 1, 0xDEADBEEFu);
            for (std::int32_t i = 0; i < count; ++i) {
                // Each pixel starts from its own colour, such as 0x00A3B5C7 for i = 1, so a result
                // taken from a neighbour's pixel does not pass.
                blended[i] = 0x00A0B0C0u + std::uint32_t(i) * 0x00030507u;
            }
            // BlendRow works in place, so the old pixels are copied first for BlendPixel to start
            // from.
            const std::vector<std::uint32_t> under = blended;
            BlendRow(blended.data(), coverage.data() + 3, count, src);
            for (std::int32_t i = 0; i < count; ++i) {
                ASSERT_EQ(covered[i], BlendPixel(0, src, coverage[3 + i])) << count << " " << i;
                ASSERT_EQ(blended[i], BlendPixel(under[i], src, coverage[3 + i]))
                    << count << " " << i;
            }
            EXPECT_EQ(covered[count], 0xDEADBEEFu);
            EXPECT_EQ(blended[count], 0xDEADBEEFu);
        }
        // The short rows read only bytes 3 to 23 of the scattered coverage; this ramp takes
        // CoverRow through all 256 values, 0 and 255 included.
        std::vector<std::uint32_t> all(256);
        std::vector<std::uint8_t> ramp(256);
        for (int a = 0; a < 256; ++a) {
            ramp[a] = static_cast<std::uint8_t>(a);
        }
        CoverRow(all.data(), ramp.data(), 256, src);
        for (int a = 0; a < 256; ++a) {
            ASSERT_EQ(all[a], BlendPixel(0, src, std::uint32_t(a))) << a;
        }
    }
}

// The frame's pixels as the model says they must be.
class Model {
public:
    // Starts with the same filler as the test's memory, so both sides agree before the first fill.
    Model(std::int32_t width, std::int32_t height)
        : width_(width), height_(height), pixels_(std::size_t(width) * height, 0x55555555u) {}

    // Right and bottom are exclusive, and clipping happens in the loop bounds, so an empty
    // rectangle or one wholly outside changes nothing.
    void Fill(const Rect& rect, std::uint32_t pixel) {
        for (std::int32_t y = std::max(rect.top, 0); y < std::min(rect.bottom, height_); ++y) {
            for (std::int32_t x = std::max(rect.left, 0); x < std::min(rect.right, width_); ++x) {
                pixels_[std::size_t(y) * width_ + x] = pixel;
            }
        }
    }

    // Clips per pixel instead of cutting the glyph's box beforehand, so a glyph partly off the
    // frame keeps the right coverage for the pixels that remain.
    void Draw(std::int32_t x, std::int32_t y, const GlyphBitmap& glyph, std::uint32_t src) {
        for (std::int32_t row = 0; row < glyph.rows; ++row) {
            for (std::int32_t column = 0; column < glyph.width; ++column) {
                const std::int32_t px = x + glyph.left + column;
                const std::int32_t py = y + glyph.top + row;
                if (px < 0 || py < 0 || px >= width_ || py >= height_) {
                    continue;
                }
                std::uint32_t& pixel = pixels_[std::size_t(py) * width_ + px];
                pixel = BlendPixel(pixel, src, glyph.coverage[row * glyph.pitch + column]);
            }
        }
    }

    const std::vector<std::uint32_t>& pixels() const { return pixels_; }

private:
    std::int32_t width_;
    std::int32_t height_;
    std::vector<std::uint32_t> pixels_;
};

TEST(ComposedFrameOnMemory, DrawsFillsAndClearsAsEveryPixelBlendedOneByOne) {
    // A width that is no multiple of the chunk and a pitch with spare pixels at each row's end.
    constexpr std::int32_t kWidth = 203;
    constexpr std::int32_t kHeight = 61;
    constexpr std::int32_t kPitchPixels = 211;
    std::vector<std::uint32_t> memory(std::size_t(kPitchPixels) * kHeight, 0x55555555u);
    ComposedFrame frame;
    // The pitch goes in as bytes, 844 for 211 pixels, which leaves 8 spare pixels after the 203
    // visible ones.
    frame.Attach(memory.data(), kPitchPixels * 4, kWidth, kHeight);
    Model model(kWidth, kHeight);

    // The fixed seed repeats the same steps on each run, but the standard leaves the
    // distribution's algorithm open, so another library may produce other steps.
    std::mt19937 random(12345);
    const auto uniform = [&](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    std::vector<std::uint8_t> coverage(40 * 30);
    for (std::uint8_t& a : coverage) {
        // About half the bytes are exactly 0 or 255, far more than an even spread would give, so
        // uncovered and fully covered pixels come up often.
        const int roll = uniform(0, 3);
        a = static_cast<std::uint8_t>(roll == 0 ? 0 : roll == 1 ? 255 : uniform(0, 255));
    }

    // Spare pixels must keep their filler, so a write beyond the visible width fails too.
    // ASSERT_EQ leaves only this lambda, so later steps still run after a mismatch; the first one
    // reported is where to look.
    const auto expectSame = [&](int step) {
        for (std::int32_t y = 0; y < kHeight; ++y) {
            for (std::int32_t x = 0; x < kPitchPixels; ++x) {
                const std::uint32_t want =
                    x < kWidth ? model.pixels()[std::size_t(y) * kWidth + x] : 0x55555555u;
                ASSERT_EQ(memory[std::size_t(y) * kPitchPixels + x], want)
                    << "step " << step << " at " << x << "," << y;
            }
        }
    };

    // The surface may hold anything at first: the first clear must reach every pixel.
    frame.Fill({0, 0, kWidth, kHeight}, 0);
    model.Fill({0, 0, kWidth, kHeight}, 0);
    expectSame(-1);
    for (int step = 0; step < 300; ++step) {
        const int what = uniform(0, 9);
        if (what < 7) {
            GlyphBitmap glyph;
            glyph.width = uniform(1, 40);
            glyph.rows = uniform(1, 30);
            glyph.pitch = 40;
            // The offset keeps each row inside its 40 bytes: a width of 25 allows offsets up to
            // 15, and with 30 rows the last byte read is 29 * 40 + 15 + 24 = 1199, the buffer's
            // end.
            glyph.coverage = coverage.data() + uniform(0, 40 - glyph.width);
            glyph.left = uniform(-3, 3);
            glyph.top = uniform(-3, 3);
            // The ranges let glyphs cross each edge or miss the frame altogether.
            const std::int32_t x = uniform(-30, kWidth);
            const std::int32_t y = uniform(-20, kHeight);
            // Only one of the three low bytes can be non-zero, so each glyph adds a single colour
            // channel.
            const auto src = static_cast<std::uint32_t>(uniform(0, 255)) << (8 * uniform(0, 2));
            frame.Draw(x, y, glyph, src);
            model.Draw(x, y, glyph, src);
        } else {
            const std::int32_t left = uniform(-10, kWidth);
            const std::int32_t top = uniform(-10, kHeight);
            // A width or height of 0 is possible and must paint nothing.
            const Rect rect{left, top, left + uniform(0, 70), top + uniform(0, 30)};
            const std::uint32_t pixel =
                what == 9 ? 0x00102030u : 0;  // mostly clearing, now and then a colour
            frame.Fill(rect, pixel);
            model.Fill(rect, pixel);
        }
        // Clearing everything now and then brings back black ground, so later glyphs meet both
        // empty and already drawn pixels.
        if (step % 50 == 49) {
            frame.Fill({0, 0, kWidth, kHeight}, 0);
            model.Fill({0, 0, kWidth, kHeight}, 0);
        }
        expectSame(step);
    }
}

}  // namespace
