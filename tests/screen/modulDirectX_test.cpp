/*
 * Drives modulDirectX against a fake platform that writes the calls it receives into a log as
 * text, so the tests compare order and arguments as plain strings. The log can also be told to
 * make the next call of a given name fail, which shows what an interrupted InitDisplay leaves
 * behind. GoogleTest builds the fixture anew for each test, so no call or reference carries over.
 * PixelsFromTwips is static and is checked from tables, without the fixture.
 */
#include "screen/modulDirectX.h"

#include <limits>
#include <stdexcept>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "fakes/FakePlatform.h"

namespace {

using screen::modulDirectX;
using ::testing::ElementsAre;

class DisplayTest : public ::testing::Test {
protected:
    // The order of these members matters: platform is built on log and display on platform, and
    // destruction runs the other way round, so display goes first.
    fakes::CallLog log;
    fakes::FakePlatform platform{log, 1024, 768};
    modulDirectX display{platform};
    screen::Font font{"Symbol", 24.75f, 400, 2};
};

TEST_F(DisplayTest, InitDisplayTakesTheScreenInOrderAndLeavesItBlack) {
    display.InitDisplay(7, font);
    // ElementsAre wants exactly this list, so an extra, missing or swapped call fails. The fill
    // comes before the flip, which is why the first image shown is black.
    EXPECT_THAT(log.calls,
                ElementsAre("CreateDirectX", "DirectDrawCreate(0)", "SetCooperativeLevel(7,81)",
                            "Screen", "SetDisplayMode(1024,768,32,0,0)",
                            "CreateSurface(65569,1,536,16777215,16777215)", "GetAttachedSurface(4)",
                            "GetSurfaceDesc", "BltColorFill(0,0,1024,768,0)", "Flip(back,1)",
                            "SetFont(Symbol,24.75)"));
    EXPECT_TRUE(display.DirectXRoot && display.DirectDrawObject && display.PrimarySurface &&
                display.BackSurface);
}

TEST_F(DisplayTest, AFailingStepKeepsWhatTheStepsBeforeItBuilt) {
    log.FailNext("SetDisplayMode");
    EXPECT_THROW(display.InitDisplay(7, font), screen::DisplayError);
    // The failing call is logged too; being last, it shows that no later step was tried.
    EXPECT_EQ(log.calls.back(), "SetDisplayMode(1024,768,32,0,0)");
    EXPECT_TRUE(display.DirectXRoot && display.DirectDrawObject);
    EXPECT_FALSE(display.PrimarySurface || display.BackSurface);

    // Taken again while held, each reference is replaced by its successor.
    display.InitDisplay(7, font);
    // Holding the first back surface keeps its address in use, so the inequality below can't fail
    // by reuse.
    const auto firstBack = display.BackSurface;
    log.FailNext("Flip");
    EXPECT_THROW(display.InitDisplay(7, font), screen::DisplayError);
    EXPECT_NE(display.BackSurface, firstBack);
    EXPECT_EQ(log.Starting("SetFont").size(), 1u);  // the failed pass never reached it
}

TEST_F(DisplayTest, CloseDisplayRestoresTheModeAndReleasesEverything) {
    display.InitDisplay(7, font);
    // A weak reference, since a strong one here would itself keep the surface alive.
    const std::weak_ptr<screen::Surface> back = display.BackSurface;
    log.calls.clear();
    display.CloseDisplay(7);
    EXPECT_THAT(log.calls, ElementsAre("RestoreDisplayMode", "SetCooperativeLevel(7,8)"));
    EXPECT_FALSE(display.DirectXRoot || display.DirectDrawObject || display.PrimarySurface ||
                 display.BackSurface);
    EXPECT_TRUE(back.expired());
}

TEST_F(DisplayTest, ClearSurfaceFillsWhatTheSurfaceReportsEveryTime) {
    // Its size differs from the platform's 1024 by 768, so the fill can only match if it was taken
    // from the surface.
    fakes::FakeSurface surface(log, "back", 640, 480);
    display.ClearSurface(surface);
    display.ClearSurface(surface);
    EXPECT_THAT(log.calls, ElementsAre("GetSurfaceDesc", "BltColorFill(0,0,640,480,0)",
                                       "GetSurfaceDesc", "BltColorFill(0,0,640,480,0)"));
}

TEST(PixelsFromTwips, RoundsHalvesToEvenThenDropsTheRemainder) {
    struct Case {
        float twips, perPixel;
        std::int32_t pixels;
    };
    // The divisor is rounded before dividing: 7.5 becomes 8 and gives 1800, 12.5 becomes 12 and
    // gives 1200.
    const Case cases[] = {{15360, 15, 1024},
                          {11520, 15, 768},
                          {14400, 7.5f, 1800},
                          {14400, 12.5f, 1200},
                          {14401, 15, 960},
                          {28800, 15, 1920},
                          {-2147483648.0f, 1, std::numeric_limits<std::int32_t>::min()},
                          {-2147483648.0f, 2, -1073741824},
                          {2147483520.0f, -1, -2147483520}};
    for (const Case& c : cases) {
        EXPECT_EQ(modulDirectX::PixelsFromTwips(c.twips, c.perPixel), c.pixels)
            << c.twips << " / " << c.perPixel;
    }
}

TEST(PixelsFromTwips, RefusesWhatHasNoPixelsOrNo32BitResult) {
    struct Case {
        float twips, perPixel;
        bool overflow;  // std::overflow_error; std::domain_error otherwise
    };
    // A divisor of -1.4 rounds to -1, and -2147483648 / -1 would be 2147483648, which no 32-bit
    // result holds.
    const Case cases[] = {
        {14400, 0.4f, false},           // 0 twips a pixel after rounding
        {3e9f, 15, true},               // twips past 32 bits
        {14400, -3e9f, true},           // twips a pixel past 32 bits
        {2147483648.0f, 1, true},       // one past the largest, after rounding
        {-2147483648.0f, -1, true},     // the quotient is one past the largest
        {-2147483648.0f, -1.4f, true},  // the same once the divisor is rounded
        {std::numeric_limits<float>::quiet_NaN(), 15, true},
    };
    for (const Case& c : cases) {
        if (c.overflow) {
            EXPECT_THROW(modulDirectX::PixelsFromTwips(c.twips, c.perPixel), std::overflow_error)
                << c.twips << " / " << c.perPixel;
        } else {
            EXPECT_THROW(modulDirectX::PixelsFromTwips(c.twips, c.perPixel), std::domain_error)
                << c.twips << " / " << c.perPixel;
        }
    }
}

}  // namespace
