/*
 * Checks how a screen saver's command line is turned into a mode and a window number, and how a
 * bad one is reported. Two tables drive the same parser: one of argument lists it must accept, one
 * of lists it must refuse. The caller passes in an error object, which has to come back blank
 * after a success and filled in after a refusal. Each row is traced by its arguments as typed, so
 * a failure shows which row it was.
 */
#include "app/ScreenSaverArguments.h"

#include <gtest/gtest.h>

#include "screen/Reports.h"

namespace {

using app::ScreenSaverMode;

// Quotes each argument, so a list holding one empty argument prints as a pair of quotes and stays
// distinct from an empty list, which prints as words.
std::string Shown(const std::vector<std::string_view>& arguments) {
    std::string shown;
    for (const std::string_view argument : arguments) {
        // Only the first argument goes without a leading space: "/p" and "1234" give "/p" "1234".
        shown += (shown.empty() ? "\"" : " \"") + std::string(argument) + "\"";
    }
    return shown.empty() ? "no arguments" : shown;
}

TEST(ScreenSaverArguments, EachFormThatWindowsUsesInEitherCaseAndPrefix) {
    struct Case {
        std::vector<std::string_view> arguments;
        ScreenSaverMode mode;
        std::uint32_t window;
    };
    // 4294967295 is the largest value that fits the 32-bit window field. Leading zeros do not make
    // a number octal: 0042 is 42.
    const Case cases[] = {
        {{}, ScreenSaverMode::Settings, 0},
        {{"/s"}, ScreenSaverMode::Show, 0},
        {{"/S"}, ScreenSaverMode::Show, 0},
        {{"-s"}, ScreenSaverMode::Show, 0},
        {{"/p", "1234"}, ScreenSaverMode::Preview, 1234},
        {{"/p:1234"}, ScreenSaverMode::Preview, 1234},
        {{"-P", "66"}, ScreenSaverMode::Preview, 66},
        {{"/P:0042"}, ScreenSaverMode::Preview, 42},
        {{"/p", "4294967295"}, ScreenSaverMode::Preview, 4294967295u},
        {{"/c"}, ScreenSaverMode::Settings, 0},
        {{"/C"}, ScreenSaverMode::Settings, 0},
        {{"/c:5678"}, ScreenSaverMode::Settings, 5678},
        {{"-c", "5678"}, ScreenSaverMode::Settings, 5678},
        {{"/c:0"}, ScreenSaverMode::Settings, 0},
        {{"/a", "99"}, ScreenSaverMode::ChangePassword, 99},
        {{"/A:99"}, ScreenSaverMode::ChangePassword, 99},
        {{"-a"}, ScreenSaverMode::ChangePassword, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Shown(c.arguments));
        // The error starts out dirty, so the checks below prove that a successful parse clears
        // both fields and does not merely leave them alone.
        app::ScreenSaverUsageError error{"left over", true};
        const auto request = app::ParseScreenSaverArguments(c.arguments, error);
        // This has to stop the test, since the next lines dereference the request.
        ASSERT_TRUE(request) << error.sentence;
        EXPECT_EQ(request->mode, c.mode);
        EXPECT_EQ(request->window, c.window);
        EXPECT_EQ(error.sentence, "");
        EXPECT_FALSE(error.quiet);
    }
}

// Every error names what is wrong as it was typed; a preview's goes unseen.
TEST(ScreenSaverArguments, AnythingElseIsAUsageErrorThatNamesTheArgument) {
    struct Case {
        std::vector<std::string_view> arguments;
        std::string sentence;
        bool quiet;
    };
    using reports::NotAScreenSaverHandle;
    using reports::ScreenSaverHandleMissing;
    using reports::UnknownScreenSaverArgument;
    // The last argument of NotAScreenSaverHandle is 1 in the /p rows and 0 in the /c and /a rows:
    // a preview refuses window 0, while /c:0 is accepted above. The quiet flag follows the mode
    // and not the kind of error, so /p 1234 /s is quiet although the complaint is about /s. A
    // missing handle is reported without its colon, as -P for -P:.
    const Case cases[] = {
        {{"/p"}, ScreenSaverHandleMissing("/p"), true},
        {{"-P:"}, ScreenSaverHandleMissing("-P"), true},
        {{"/p", ""}, ScreenSaverHandleMissing("/p"), true},
        {{"/p", "0"}, NotAScreenSaverHandle("/p", "0", 1), true},
        {{"/p:0"}, NotAScreenSaverHandle("/p", "0", 1), true},
        {{"/p", "12ab"}, NotAScreenSaverHandle("/p", "12ab", 1), true},
        {{"/p", "-5"}, NotAScreenSaverHandle("/p", "-5", 1), true},
        {{"/p", "+5"}, NotAScreenSaverHandle("/p", "+5", 1), true},
        {{"/p", " 5"}, NotAScreenSaverHandle("/p", " 5", 1), true},
        {{"/p", "0x10"}, NotAScreenSaverHandle("/p", "0x10", 1), true},
        {{"/p", "4294967296"}, NotAScreenSaverHandle("/p", "4294967296", 1), true},
        {{"/p", "99999999999999999999999"},
         NotAScreenSaverHandle("/p", "99999999999999999999999", 1),
         true},
        {{"/p", "1234", "/s"}, UnknownScreenSaverArgument("/s"), true},
        {{"/c:abc"}, NotAScreenSaverHandle("/c", "abc", 0), false},
        {{"/c", "4294967296"}, NotAScreenSaverHandle("/c", "4294967296", 0), false},
        {{"/c:"}, ScreenSaverHandleMissing("/c"), false},
        {{"/a", "x"}, NotAScreenSaverHandle("/a", "x", 0), false},
        {{"/s", "1"}, UnknownScreenSaverArgument("1"), false},
        {{"/s:1"}, UnknownScreenSaverArgument("/s:1"), false},
        {{"/c", "1", "2"}, UnknownScreenSaverArgument("2"), false},
        {{"/x"}, UnknownScreenSaverArgument("/x"), false},
        {{"s"}, UnknownScreenSaverArgument("s"), false},
        {{"/"}, UnknownScreenSaverArgument("/"), false},
        {{"//s"}, UnknownScreenSaverArgument("//s"), false},
        {{"/save"}, UnknownScreenSaverArgument("/save"), false},
        {{"--s"}, UnknownScreenSaverArgument("--s"), false},
        {{""}, UnknownScreenSaverArgument(""), false},
        {{"/\xd0\x96"}, UnknownScreenSaverArgument("/\xd0\x96"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Shown(c.arguments));
        app::ScreenSaverUsageError error;
        EXPECT_FALSE(app::ParseScreenSaverArguments(c.arguments, error));
        EXPECT_EQ(error.sentence, c.sentence);
        EXPECT_EQ(error.quiet, c.quiet);
    }
}

}  // namespace
