// The frames' pace on the timer, where no compositor gives it (Wine's case, and every frame that
// nobody sees): each wait lasts until its deadline, so a run of frames takes as long as its
// refreshes, never less.
#include "screen/win32/RefreshWait.h"

#include <cstdint>

#include <gtest/gtest.h>

#include "screen/core/FramePacer.h"

namespace {

using screen::core::FramePacer;
using screen::win32::RefreshWait;

TEST(RefreshWait, WaitsForEachDeadlineOfTheRefreshes) {
    RefreshWait wait;
    FramePacer pacer;
    pacer.SetRefreshRate(60);
    constexpr int kFrames = 30;
    const std::int64_t start = FramePacer::Now();
    std::int64_t last = 0;
    for (int i = 0; i < kFrames; ++i) {
        last = pacer.NextTick();
        wait.Until(last, false);
        EXPECT_GE(FramePacer::Now(), last) << "frame " << i << " went before its refresh";
    }
    const std::int64_t took = FramePacer::Now() - start;
    EXPECT_GE(took, (kFrames - 1) * pacer.period());
    // A timer that comes due on a coarse system tick would take twice as long; a loaded machine
    // may take longer still, so only a gross slowness fails.
    EXPECT_LT(took, 4 * kFrames * pacer.period());
    EXPECT_FALSE(wait.composed());
}

TEST(RefreshWait, APassedDeadlineDoesNotWait) {
    RefreshWait wait;
    const std::int64_t start = FramePacer::Now();
    for (int i = 0; i < 100; ++i) {
        wait.Until(start - 1'000'000, false);
    }
    EXPECT_LT(FramePacer::Now() - start, 500'000'000);
}

}  // namespace
