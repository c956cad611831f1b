/*
 * Checks how ShowWin turns a window's float place and size into integers for one SetWindowPos
 * call, then writes the size back and returns the platform's result. The fake platform and window
 * share one call log, so the order of calls across both is checked too.
 */
#include "screen/ShowWin.h"

#include <limits>
#include <stdexcept>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "fakes/FakePlatform.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

TEST(ShowWin, ChangesOnlyTheZOrderAndWritesTheSizeBackEvenWhenRefused) {
    struct Case {
        float left, top;
        std::string placed;
    };
    // The last row holds the extremes that still fit: -2^31, and 2147483520, the largest float
    // below 2^31.
    const Case cases[] = {
        {2.5f, 3.5f, "SetWindowPos(7,-1,2,4,1024,768,19)"},  // ties go to the even neighbour
        {-2.5f, -0.5f, "SetWindowPos(7,-1,-2,0,1024,768,19)"},
        {-2147483648.0f, 2147483520.0f, "SetWindowPos(7,-1,-2147483648,2147483520,1024,768,19)"},
    };
    for (const Case& c : cases) {
        // With 0 the call counts as refused, yet both size writes must follow and the 0 must reach
        // the caller.
        for (const std::int32_t result : {1, 0}) {
            fakes::CallLog log;
            fakes::FakePlatform platform(log, 1024, 768);
            platform.setWindowPosResult = result;
            fakes::FakeWindow window(log);
            window.width = 1024;
            window.height = 768;
            window.left = c.left;
            window.top = c.top;

            EXPECT_EQ(screen::ShowWin(platform, window, true), result);
            EXPECT_THAT(log.calls, ElementsAre(c.placed, "SetWidth(1024)", "SetHeight(768)"))
                << c.left << ", " << c.top;
        }
    }
}

TEST(ShowWin, APlaceOutside32BitsIsAnOverflowAndLeavesTheWindowAlone) {
    struct Case {
        float left, top, width, height;
    };
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    // Each row has a single bad value, so left, top, width and height are each shown to be
    // checked. NaN must be refused as well, though it compares as neither too large nor too small.
    const Case cases[] = {
        {3e9f, 0, 1024, 768},          {0, 3e9f, 1024, 768}, {-3e9f, 0, 1024, 768},
        {2147483648.0f, 0, 1024, 768},  // one past the largest, after rounding
        {0, nan, 1024, 768},           {0, 0, 3e9f, 768},    {0, 0, 1024, -3e9f},
    };
    for (const Case& c : cases) {
        fakes::CallLog log;
        fakes::FakePlatform platform(log, 1024, 768);
        fakes::FakeWindow window(log);
        window.left = c.left;
        window.top = c.top;
        window.width = c.width;
        window.height = c.height;

        EXPECT_THROW(screen::ShowWin(platform, window, false), std::overflow_error)
            << c.left << ", " << c.top << ", " << c.width << " x " << c.height;
        // An empty log means all four values are converted before the first call, even when only
        // the height is out of range.
        EXPECT_THAT(log.calls, IsEmpty());
    }
}

}  // namespace
