// How far the mouse may stray before it ends the screen saver, counted from where the first
// mouse message put it.
#include "screen/win32/PointerTravel.h"

#include <cstdint>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace {

using screen::win32::PointerTravel;

struct Path {
    const char* name;
    std::vector<std::pair<std::int32_t, std::int32_t>> points;
    // The point at which the pointer has gone too far, or -1 for none.
    int endsAt;
};

class PointerPaths : public ::testing::TestWithParam<Path> {};

TEST_P(PointerPaths, EndOnlyOncePastTheSlackFromTheFirstPlace) {
    const Path& path = GetParam();
    PointerTravel travel;
    int endedAt = -1;
    for (std::size_t i = 0; i < path.points.size() && endedAt < 0; ++i) {
        if (travel.MovedAway(path.points[i].first, path.points[i].second)) {
            endedAt = static_cast<int>(i);
        }
    }
    EXPECT_EQ(endedAt, path.endsAt);
}

INSTANTIATE_TEST_SUITE_P(
    Mouse, PointerPaths,
    ::testing::Values(
        Path{"StillPointer", {{512, 384}, {512, 384}, {512, 384}}, -1},
        Path{"TwoPixels", {{512, 384}, {514, 386}}, -1},
        Path{"JitterWithinTheSlack", {{512, 384}, {516, 380}, {508, 388}, {516, 388}}, -1},
        Path{"FiftyPixelsAcross", {{512, 384}, {562, 384}}, 1},
        Path{"FiveUp", {{512, 384}, {512, 379}}, 1},
        // Each step is small; the sum from the start is not.
        Path{"SlowDrift", {{512, 384}, {514, 384}, {516, 384}, {518, 384}}, 3},
        // The first message gives the start, wherever the system thought the pointer was.
        Path{"StartFarFromTheCentre", {{3, 5}, {6, 8}, {1, 2}}, -1},
        // Monitors left of or above the primary one have negative coordinates.
        Path{"LeftMonitor", {{-1200, -20}, {-1204, -24}, {-1205, -20}}, 2},
        Path{"AcrossTheWholeRange", {{-32768, 0}, {32767, 0}}, 1}),
    [](const ::testing::TestParamInfo<Path>& info) { return std::string(info.param.name); });

}  // namespace
