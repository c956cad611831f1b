// The frame in memory that GDI copies to the window: its pixels are in the order GDI reads
// them, and a put copies exactly the parts it is given, as the damage arithmetic needs.
#include "screen/win32/DibImage.h"

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

namespace {

using screen::Rect;
using screen::win32::DibImage;

constexpr std::int32_t kWidth = 203;  // no multiple of a 16-pixel chunk
constexpr std::int32_t kHeight = 77;

std::uint32_t& At(const DibImage& image, std::int32_t x, std::int32_t y) {
    return image.pixels()[std::size_t(y) * std::size_t(kWidth) + std::size_t(x)];
}

bool Inside(const std::vector<Rect>& parts, std::int32_t x, std::int32_t y) {
    for (const Rect& part : parts) {
        if (x >= part.left && x < part.right && y >= part.top && y < part.bottom) {
            return true;
        }
    }
    return false;
}

TEST(DibImage, ItsPixelsAreTheColoursThatGdiDraws) {
    DibImage image(4, 1);
    const COLORREF colours[] = {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255), RGB(1, 2, 3)};
    for (int x = 0; x < 4; ++x) {
        ASSERT_NE(SetPixelV(image.dc(), x, 0, colours[x]), FALSE);
    }
    DibImage::Settle();
    for (int x = 0; x < 4; ++x) {
        // COLORREF is 0x00BBGGRR, as the display objects' colours are.
        EXPECT_EQ(image.pixels()[x] & 0xFFFFFF,
                  DibImage::Pixel(static_cast<screen::Colour>(colours[x])))
            << "pixel " << x;
    }
    EXPECT_EQ(DibImage::Pixel(0x00FF00), 0x00FF00u) << "green stays green";
}

TEST(DibImage, APutCopiesThePartsAndNothingElse) {
    DibImage frame(kWidth, kHeight);
    for (std::int32_t y = 0; y < kHeight; ++y) {
        for (std::int32_t x = 0; x < kWidth; ++x) {
            At(frame, x, y) = 0x00010000u * std::uint32_t(x) + std::uint32_t(y) + 1;
        }
    }
    const std::vector<std::vector<Rect>> cases = {
        {},
        {{0, 0, kWidth, kHeight}},
        // Bands of 16 rows across, and chunks of 16 pixels within them.
        {{0, 16, kWidth, 32}, {0, 64, kWidth, kHeight}},
        {{16, 0, 48, 16}, {192, 48, kWidth, 64}, {0, 32, 16, 48}},
        // One pixel, and parts that reach past the image, which are cut to it.
        {{100, 40, 101, 41}, {-8, -8, 8, 8}, {kWidth - 3, kHeight - 3, kWidth + 9, kHeight + 9}},
    };
    for (const std::vector<Rect>& parts : cases) {
        SCOPED_TRACE(::testing::Message() << parts.size() << " parts");
        DibImage window(kWidth, kHeight);
        std::fill_n(window.pixels(), std::size_t(kWidth) * kHeight, 0xFFFFFFFFu);
        ASSERT_TRUE(frame.Put(window.dc(), parts));
        int wrong = 0;
        for (std::int32_t y = 0; y < kHeight; ++y) {
            for (std::int32_t x = 0; x < kWidth; ++x) {
                const std::uint32_t expected = Inside(parts, x, y) ? At(frame, x, y) : 0xFFFFFFFFu;
                // BI_RGB leaves the top byte to nobody.
                if ((At(window, x, y) & 0xFFFFFF) != (expected & 0xFFFFFF) && wrong++ < 5) {
                    ADD_FAILURE() << "pixel " << x << "," << y;
                }
            }
        }
        EXPECT_EQ(wrong, 0);
    }
}

TEST(DibImage, ASizeWithoutPixelsOrPastWhatGdiAddressesIsRefused) {
    for (const auto& [width, height] :
         {std::pair{0, 10}, std::pair{10, 0}, std::pair{-5, 10}, std::pair{40000, 40000}}) {
        EXPECT_THROW(DibImage(width, height), screen::DisplayError) << width << " x " << height;
    }
}

}  // namespace
