// The parts of the window a frame is sent in, checked on a window of memory: copying only the
// parts of each new frame into it must leave it equal to that frame, whatever came before.
#include "screen/core/WindowDamage.h"

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include <gtest/gtest.h>

namespace {

using screen::Rect;
using screen::core::FrameComposer;
using screen::core::WindowDamage;

// Two images used in turn, as the presenter does, and a window that is sent one of them.
class DamageTest : public ::testing::Test {
protected:
    static constexpr std::int32_t kWidth = 403;  // neither chunks nor bands fit it exactly
    static constexpr std::int32_t kHeight = 277;

    DamageTest() {
        composer.SetFrameSize(kWidth, kHeight);
        for (auto& image : images) {
            image.assign(std::size_t(kWidth) * kHeight, 0);
        }
    }

    // Composes the fills as the next frame and returns whether it went in parts.
    bool Show(const std::vector<std::pair<Rect, std::uint32_t>>& fills) {
        composer.Clear();
        for (const auto& [rect, pixel] : fills) {
            composer.Fill(rect, pixel);
        }
        std::vector<std::uint32_t>& image = images[slot];
        composer.Compose(
            slot, {reinterpret_cast<std::uint8_t*>(image.data()), kWidth * 4, kWidth, kHeight});
        const bool inParts = damage.Parts(composer, kWidth, kHeight, parts);
        if (!inParts) {
            window = image;
        }
        for (const Rect& part : parts) {
            EXPECT_TRUE(part.left >= 0 && part.top >= 0 && part.right <= kWidth &&
                        part.bottom <= kHeight && part.left < part.right && part.top < part.bottom);
            for (std::int32_t y = part.top; y < part.bottom; ++y) {
                std::memcpy(&window[std::size_t(y) * kWidth + part.left],
                            &image[std::size_t(y) * kWidth + part.left],
                            std::size_t(part.right - part.left) * 4);
            }
        }
        slot ^= 1;
        return inParts;
    }

    bool WindowShows(int frameSlot) const { return window == images[frameSlot]; }

    FrameComposer composer;
    WindowDamage damage;
    std::vector<std::uint32_t> images[2];
    std::vector<std::uint32_t> window = std::vector<std::uint32_t>(kWidth * kHeight, 0x55u);
    std::vector<Rect> parts;
    int slot = 0;
};

TEST_F(DamageTest, APartCoversTheChunksAndBandsThatEitherFrameDrew) {
    EXPECT_FALSE(Show({{{20, 20, 50, 40}, 0xFF00}}));  // nothing known of the window yet
    ASSERT_TRUE(Show({{{20, 20, 50, 40}, 0x8000}}));
    EXPECT_EQ(parts, (std::vector<Rect>{{16, 16, 64, 48}}));

    // The old place is cleared and the new one drawn; its columns end at the right edge.
    ASSERT_TRUE(Show({{{390, 270, 403, 277}, 0x4000}}));
    EXPECT_EQ(parts, (std::vector<Rect>{{16, 16, 64, 48}, {384, 256, 403, 277}}));
    EXPECT_TRUE(WindowShows(0));

    // Columns with the same run are one part; columns whose run differs make another.
    ASSERT_TRUE(Show({{{0, 0, 32, 10}, 0x1000}, {{32, 0, 50, 30}, 0x1000}}));
    EXPECT_EQ(parts, (std::vector<Rect>{{0, 0, 32, 16}, {32, 0, 64, 32}, {384, 256, 403, 277}}));

    // A frame that draws nothing clears what the last one drew; one more sends nothing.
    ASSERT_TRUE(Show({}));
    EXPECT_EQ(parts, (std::vector<Rect>{{0, 0, 32, 16}, {32, 0, 64, 32}}));
    ASSERT_TRUE(Show({}));
    EXPECT_TRUE(parts.empty());
    EXPECT_TRUE(WindowShows(1));
}

TEST_F(DamageTest, AWindowOfUnknownContentOrAnotherSizeIsSentWhole) {
    Show({{{20, 20, 50, 40}, 0xFF00}});
    damage.Forget();
    EXPECT_FALSE(Show({{{20, 20, 50, 40}, 0xFF00}}));
    EXPECT_TRUE(Show({{{20, 20, 50, 40}, 0xFF00}}));

    std::vector<Rect> unused;
    EXPECT_FALSE(damage.Parts(composer, kWidth - 1, kHeight, unused));
    EXPECT_FALSE(damage.Parts(composer, kWidth, kHeight, unused));  // and back
}

// A lit pixel every other chunk and band: a part each would cost the server more than the
// whole window.
TEST_F(DamageTest, ManySmallPartsGoAsTheWholeWindow) {
    Show({});
    std::vector<std::pair<Rect, std::uint32_t>> checkers;
    for (std::int32_t y = 0; y < kHeight; y += 32) {
        for (std::int32_t x = 0; x < kWidth; x += 32) {
            checkers.push_back({{x, y, x + 1, y + 1}, 0xFF00});
        }
    }
    EXPECT_FALSE(Show(checkers));
    EXPECT_TRUE(WindowShows(1));
}

TEST_F(DamageTest, RandomFramesLeaveTheWindowEqualToEachOne) {
    std::mt19937 random(7);
    const auto below = [&](std::int32_t n) {
        return std::uniform_int_distribution<std::int32_t>(0, n - 1)(random);
    };
    int inParts = 0;
    for (int frame = 0; frame < 300; ++frame) {
        std::vector<std::pair<Rect, std::uint32_t>> fills;
        for (int i = below(4); i > 0; --i) {
            const std::int32_t x = below(kWidth + 20) - 10;
            const std::int32_t y = below(kHeight + 20) - 10;
            fills.push_back({{x, y, x + 1 + below(40), y + 1 + below(30)},
                             std::uint32_t(below(3)) << 8});  // some fills are black
        }
        if (below(50) == 0) {
            damage.Forget();
        }
        inParts += Show(fills) ? 1 : 0;
        ASSERT_TRUE(WindowShows(slot ^ 1)) << "frame " << frame;
    }
    EXPECT_GT(inParts, 200);
}

}  // namespace
