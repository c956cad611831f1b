#include "screen/ShowWin.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "fakes/FakePlatform.h"

namespace {

using ::testing::ElementsAre;

TEST(ShowWin, ChangesOnlyTheZOrderAndWritesTheSizeBackEvenWhenRefused) {
    for (const std::int32_t result : {1, 0}) {
        fakes::CallLog log;
        fakes::FakePlatform platform(log, 1024, 768);
        platform.setWindowPosResult = result;
        fakes::FakeWindow window(log);
        window.width = 1024;
        window.height = 768;
        window.left = 2.5f;  // ties go to the even neighbour
        window.top = 3.5f;

        EXPECT_EQ(screen::ShowWin(platform, window, true), result);
        EXPECT_THAT(log.calls, ElementsAre("SetWindowPos(7,-1,2,4,1024,768,19)", "SetWidth(1024)",
                                           "SetHeight(768)"));
    }
}

}  // namespace
