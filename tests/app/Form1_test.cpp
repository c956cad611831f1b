#include "app/Form1.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

#include "fakes/FakePlatform.h"
#include "fakes/ScriptedRandom.h"
#include "fakes/TempDir.h"

namespace {

using ::testing::ElementsAre;

const std::string kSettings =
    "Затухание Max = 30\nЗатухание Min = 5\nСимволов по горизонтали = 80\n"
    "Символов по вертикали = 45\n";

class Form1Test : public ::testing::Test {
protected:
    Form1Test() { log.recordDrawing = false; }

    // A form on a 1024 x 768 screen whose settings file holds text (none when nullptr).
    Form1& MakeForm(const char* text) {
        const std::u16string path = text ? dir.Write("Tavrel_Setting.ini", text)
                                         : (dir.path() / "Tavrel_Setting.ini").u16string();
        form = std::make_unique<Form1>(platform, window, display, random, path);
        return *form;
    }
    // The window events that the frame loop's passes deliver, one a pass; nullptr for none.
    void Script(std::initializer_list<void (*)(screen::WindowEvents&)> events) {
        for (auto* event : events) {
            window.script.push_back([event](screen::WindowEvents& e) {
                if (event)
                    event(e);
            });
        }
    }
    static void Close(screen::WindowEvents& events) {
        std::int32_t cancel = 0;
        events.Unload(cancel);
    }
    static void Key(screen::WindowEvents& events) { events.KeyDown(32, 0); }

    std::size_t Count(const std::string& call) const {
        return static_cast<std::size_t>(std::count(log.calls.begin(), log.calls.end(), call));
    }

    fakes::TempDir dir;
    fakes::CallLog log;
    fakes::FakePlatform platform{log, 1024, 768};
    fakes::FakeWindow window{log};
    screen::modulDirectX display{platform};
    fakes::ScriptedRandom random{{0.99f}};  // every column at its largest step
    std::unique_ptr<Form1> form;
};

TEST_F(Form1Test, StartsUpThenDrawsFlipsClearsAndHandlesEventsEachFrameUntilClosed) {
    Form1& f = MakeForm(kSettings.c_str());
    Script({nullptr, Close});
    f.Load();

    EXPECT_THAT(
        log.calls,
        ElementsAre("SetWindowPos(7,-1,0,0,1024,768,19)", "SetWidth(1024)", "SetHeight(768)",
                    "CreateDirectX", "DirectDrawCreate(0)", "SetCooperativeLevel(7,81)", "Screen",
                    "SetDisplayMode(1024,768,32,0,0)",
                    "CreateSurface(65569,1,536,16777215,16777215)", "GetAttachedSurface(4)",
                    "GetSurfaceDesc", "BltColorFill(0,0,1024,768,0)", "Flip(back,1)",
                    "SetFont(Symbol,24.75)", "Show", "Screen",
                    "SetFont(Symbol,17)",  // max(1024/80, 768/45)
                    "Flip(back,1)", "GetSurfaceDesc", "BltColorFill(0,0,1024,768,0)", "DoEvents",
                    "Flip(back,1)", "GetSurfaceDesc", "BltColorFill(0,0,1024,768,0)", "DoEvents",
                    "ShowCursor(true)"));
    EXPECT_EQ(f.QuitRequested, 1);
    EXPECT_EQ(f.FadeMax, 30);
    EXPECT_EQ(f.ColumnsAcross, 80);
    EXPECT_EQ(f.CellWidth, 17);
    EXPECT_EQ(f.CellHeight, 17);
    EXPECT_EQ(f.Font.Size, 17);
    EXPECT_EQ(random.seeded, 1);
    EXPECT_FALSE(display.BackSurface == nullptr);  // closing leaves the display to clean-up
}

TEST_F(Form1Test, AKeyGivesTheDisplayBackShowsThePointerAndEndsAtOnce) {
    Form1& f = MakeForm(kSettings.c_str());
    Script({nullptr, Key, Close});
    EXPECT_THROW(f.Load(), fakes::ProgramEnded);

    const std::vector<std::string> last(log.calls.end() - 5, log.calls.end());
    EXPECT_THAT(last, ElementsAre("DoEvents", "RestoreDisplayMode", "SetCooperativeLevel(7,8)",
                                  "ShowCursor(true)", "EndProgram"));
    EXPECT_EQ(display.PrimarySurface, nullptr);
    EXPECT_EQ(f.QuitRequested, 0);
}

TEST_F(Form1Test, TheFirstErrorStartsOverFromSeedingWithTheSettingsAsTheyStand) {
    Form1& f = MakeForm(kSettings.c_str());
    Script({Close});
    log.FailNext("Flip", 1);
    f.Load();
    EXPECT_EQ(random.seeded, 2);
    EXPECT_EQ(Count("CreateDirectX"), 2u);
    EXPECT_EQ(Count("SetFont(Symbol,17)"), 1u);
    EXPECT_EQ(Count("DoEvents"), 1u);
    EXPECT_EQ(f.ColumnsAcross, 80);
}

TEST_F(Form1Test, TheSecondErrorEndsTheProgram) {
    Form1& f = MakeForm(kSettings.c_str());
    Script({Close});
    log.FailNext("Flip", 2);  // the first flip of the display, then that of the fresh one
    EXPECT_THROW(f.Load(), screen::DisplayError);
    EXPECT_EQ(Count("CreateDirectX"), 2u);
    EXPECT_EQ(Count("DoEvents"), 0u);
}

TEST_F(Form1Test, ASettingThatDoesNotConvertUsesUpTheRecovery) {
    // Min fails to convert: Max keeps its new value, the rest their defaults.
    Form1& f = MakeForm("Затухание Max = 30\nЗатухание Min = five\n");
    log.FailNext("Flip", 1);
    EXPECT_THROW(f.Load(), screen::DisplayError);
    EXPECT_EQ(Count("CreateDirectX"), 1u);
    EXPECT_EQ(f.FadeMax, 30);
    EXPECT_EQ(f.FadeMin, 10);
}

TEST_F(Form1Test, AMissingSettingsFileKeepsTheDefaults) {
    Form1& f = MakeForm(nullptr);
    Script({Close});
    f.Load();
    EXPECT_EQ(f.CellWidth, 26);  // 1024 / 50 -> 20, 768 / 30 -> 26
    EXPECT_EQ(f.FadeMax, 20);
}

TEST_F(Form1Test, ZeroColumnsFailsAtThePitchTwiceAndEndsWithTheError) {
    Form1& f = MakeForm(
        "Затухание Max = 20\nЗатухание Min = 10\nСимволов по горизонтали = 0\n"
        "Символов по вертикали = 30\n");
    EXPECT_THROW(f.Load(), std::domain_error);
    EXPECT_EQ(Count("CreateDirectX"), 2u);
    EXPECT_EQ(Count("DoEvents"), 0u);
}

}  // namespace
