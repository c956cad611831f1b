// Where SetWindowPos puts the program's own window: only the top of the stacking order is taken,
// and the flags keep the position or the size as they were.
#include "screen/core/Placement.h"

#include <cstdint>

#include <gtest/gtest.h>

namespace {

using screen::core::Placeable;
using screen::core::Placed;
using screen::core::ScreenBox;

TEST(Placement, OnlyTheTopOfTheStackAndARealSizeAreTaken) {
    struct Case {
        screen::WindowHandle insertAfter;
        std::int32_t cx;
        std::int32_t cy;
        std::uint32_t flags;
        bool taken;
    };
    for (const Case& c :
         {Case{screen::HWND_TOPMOST, 640, 480, 0, true}, Case{screen::HWND_TOP, 640, 480, 0, true},
          Case{screen::HWND_BOTTOM, 640, 480, 0, false},
          Case{screen::HWND_BOTTOM, 0, 0, screen::SWP_NOSIZE, false},
          Case{screen::HWND_TOPMOST, 0, 480, 0, false},
          Case{screen::HWND_TOPMOST, 640, -1, 0, false},
          Case{screen::HWND_TOPMOST, 0, 0, screen::SWP_NOSIZE, true}}) {
        EXPECT_EQ(Placeable(c.insertAfter, c.cx, c.cy, c.flags), c.taken)
            << c.insertAfter << " " << c.cx << "x" << c.cy << " flags " << c.flags;
    }
}

TEST(Placement, TheFlagsKeepThePositionOrTheSize) {
    const ScreenBox box{-1920, 0, 3840, 1080};
    EXPECT_EQ(Placed(box, 5, 6, 7, 8, 0), (ScreenBox{5, 6, 7, 8}));
    EXPECT_EQ(Placed(box, 5, 6, 7, 8, screen::SWP_NOMOVE), (ScreenBox{-1920, 0, 7, 8}));
    EXPECT_EQ(Placed(box, 5, 6, 7, 8, screen::SWP_NOSIZE), (ScreenBox{5, 6, 3840, 1080}));
    EXPECT_EQ(Placed(box, 5, 6, 7, 8, screen::SWP_NOMOVE | screen::SWP_NOSIZE), box);
}

}  // namespace
