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
using ::testing::HasSubstr;

const std::string kSettings =
    "Затухание Max = 30\nЗатухание Min = 5\nСимволов по горизонтали = 80\n"
    "Символов по вертикали = 45\n";

// A form and everything around it: a screen of width x height pixels, the form's window,
// the display module and a random source that plays back values.
struct FormRig {
    explicit FormRig(std::int32_t width = 1024, std::int32_t height = 768,
                     std::vector<float> values = {0.99f})  // every column at its largest step
        : platform{log, width, height}, random{std::move(values)} {}

    // The form, whose settings file holds text (none when nullptr).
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
    fakes::FakePlatform platform;
    fakes::FakeWindow window{log};
    screen::modulDirectX display{platform};
    fakes::ScriptedRandom random;
    std::unique_ptr<Form1> form;
};

class Form1Test : public ::testing::Test, protected FormRig {
protected:
    Form1Test() { log.recordDrawing = false; }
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

TEST(Form1, AFailureToGiveTheDisplayBackStillEndsTheProgramWithTheError) {
    // Whichever step of giving the display back fails, the error leaves Load at once for the
    // report: the rain is never started over behind the key press.
    for (const char* failing : {"RestoreDisplayMode", "SetCooperativeLevel"}) {
        SCOPED_TRACE(failing);
        FormRig rig;
        Form1& f = rig.MakeForm(kSettings.c_str());
        rig.Script({nullptr});
        rig.window.script.push_back([&rig, failing](screen::WindowEvents& events) {
            rig.log.FailNext(failing);
            events.KeyDown(32, 0);
        });
        rig.Script({FormRig::Close});
        try {
            f.Load();
            ADD_FAILURE() << "Load returned";
        } catch (const std::exception& error) {
            EXPECT_THAT(error.what(), HasSubstr(std::string(failing) + " failed"));
        }
        EXPECT_EQ(rig.log.calls.back(), "ShowCursor(true)");
        EXPECT_EQ(rig.Count("DoEvents"), 2u);
        EXPECT_EQ(rig.Count("EndProgram"), 0u);
        EXPECT_EQ(rig.Count("CreateDirectX"), 1u);
        EXPECT_EQ(rig.random.seeded, 1);
    }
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

TEST(Form1, APixelPositionPast32767FailsTheFirstFrameTwiceAndEndsWithTheOverflow) {
    // Pitches whose products land on the limit exactly: 217 x 151 = 32767, 128 x 256 = 32768.
    // Every head is seeded into the last row, so the farthest cell is drawn in the first frame.
    struct Case {
        const char* what;
        std::int32_t width, height;
        const char* settings;
        const char* farthest;  // the position of the farthest cell, when it is within the limit
    };
    const Case cases[] = {
        {"x at 32767", 218 * 151, 100, "Символов по горизонтали = 218\nСимволов по вертикали = 1\n",
         "32767,0"},
        {"x at 32768", 129 * 256, 100, "Символов по горизонтали = 129\nСимволов по вертикали = 1\n",
         nullptr},
        {"y at 32767", 100, 218 * 151, "Символов по горизонтали = 1\nСимволов по вертикали = 218\n",
         "0,32767"},
        {"y at 32768", 100, 129 * 256, "Символов по горизонтали = 1\nСимволов по вертикали = 129\n",
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FormRig rig(c.width, c.height, {0.999f});  // step 20, the last row, code 255
        const std::string settings =
            std::string("Затухание Max = 20\nЗатухание Min = 10\n") + c.settings;
        Form1& f = rig.MakeForm(settings.c_str());
        rig.Script({FormRig::Close});

        if (c.farthest) {
            f.Load();
            const auto& drawn = static_cast<fakes::FakeSurface&>(*rig.display.BackSurface).drawn;
            const std::string prefix = std::string(c.farthest) + " ";
            EXPECT_TRUE(std::any_of(drawn.begin(), drawn.end(), [&prefix](const std::string& e) {
                return e.rfind(prefix, 0) == 0;
            }));
            EXPECT_EQ(rig.Count("DoEvents"), 1u);
        } else {
            EXPECT_THROW(f.Load(), std::overflow_error);
            EXPECT_EQ(rig.random.seeded, 2);
            EXPECT_EQ(rig.Count("CreateDirectX"), 2u);
            // Each start drew: it set the colour of its first cell, then failed at its place.
            EXPECT_EQ(rig.log.Starting("SetForeColor").size(), 2u);
            EXPECT_EQ(rig.log.Starting("DrawText").size(), 0u);
            EXPECT_EQ(rig.Count("Flip(back,1)"), 2u);  // only those that took the display
            EXPECT_EQ(rig.Count("DoEvents"), 0u);
        }
    }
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
