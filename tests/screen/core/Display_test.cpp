// The flipping chain while nobody can see its window (the display off, the session locked, the
// preview's dialog hidden): nothing is composed or put, the flips still keep to the refresh,
// and the first frame seen again shows in full, whether the window kept its pixels or lost them.
#include "screen/core/Display.h"

#include <cstdint>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "fakes/FakePresenter.h"

namespace {

using screen::Rect;
using screen::core::Display;
using screen::core::FramePacer;

constexpr std::int32_t kWidth = 160;
constexpr std::int32_t kHeight = 96;
constexpr std::uint32_t kGreen = 0x00FF00;

class UnseenDisplay : public ::testing::Test {
protected:
    UnseenDisplay() : window(kWidth, kHeight) {
        auto owned = std::make_unique<fakes::FakePresenter>(kWidth, kHeight);
        presenter = owned.get();
        display = std::make_unique<Display>(window, std::move(owned), nullptr, true, 15);
        display->Prepare();
    }

    // Draws frame n, a block that moves on each frame, and flips; returns what it shows.
    std::vector<std::uint32_t> Flip(int n) {
        const Rect block{(n * 24) % (kWidth - 20), (n * 16) % (kHeight - 20), 0, 0};
        const Rect drawn{block.left, block.top, block.left + 20, block.top + 20};
        display->SurfaceSize();
        screen::core::FrameComposer& back = display->BackBuffer();
        back.Fill({0, 0, kWidth, kHeight}, 0);
        back.Fill(drawn, kGreen);
        display->Present(true);
        std::vector<std::uint32_t> frame(std::size_t(kWidth) * kHeight, 0);
        for (std::int32_t y = drawn.top; y < drawn.bottom; ++y) {
            for (std::int32_t x = drawn.left; x < drawn.right; ++x) {
                frame[std::size_t(y) * kWidth + std::size_t(x)] = kGreen;
            }
        }
        return frame;
    }

    fakes::FakeOutputWindow window;
    fakes::FakePresenter* presenter = nullptr;
    std::unique_ptr<Display> display;
};

TEST_F(UnseenDisplay, ComposesAndPutsNothingButStillWaitsForEachRefresh) {
    EXPECT_EQ(presenter->window, Flip(0));
    const int acquired = presenter->acquired;
    const int puts = presenter->puts;
    const std::vector<std::uint32_t> shown = presenter->window;
    const std::vector<std::uint32_t> composed = presenter->image;
    presenter->waits.clear();

    presenter->seen = false;
    for (int n = 1; n <= 12; ++n) {
        Flip(n);
    }
    EXPECT_EQ(presenter->acquired, acquired) << "an image was made ready for an unseen frame";
    EXPECT_EQ(presenter->puts, puts) << "an unseen frame was put";
    EXPECT_EQ(presenter->image, composed) << "an unseen frame was composed";
    EXPECT_EQ(presenter->window, shown);
    // Each unseen flip waits for a refresh of its own: nothing spins while the frames go unseen.
    ASSERT_EQ(presenter->waits.size(), 12u);
    const std::int64_t period = FramePacer().period();
    for (std::size_t i = 1; i < presenter->waits.size(); ++i) {
        EXPECT_EQ(presenter->waits[i] - presenter->waits[i - 1], period) << "flip " << i;
    }
}

TEST_F(UnseenDisplay, TheFirstFrameSeenAgainShowsWholeWhetherTheWindowKeptItsPixelsOrNot) {
    for (const bool lost : {false, true}) {
        SCOPED_TRACE(lost ? "the window lost its pixels meanwhile" : "the window kept them");
        int n = lost ? 40 : 0;
        Flip(n++);
        Flip(n++);
        presenter->seen = false;
        for (int i = 0; i < 5; ++i) {
            Flip(n++);
        }
        if (lost) {
            presenter->Expose();
        }
        presenter->seen = true;
        EXPECT_EQ(presenter->window, Flip(n++));
        EXPECT_EQ(presenter->window, Flip(n++));
    }
}

}  // namespace
