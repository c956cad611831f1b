/*
 * Checks how an argument list and an optional window variable become a CommandLine, or a usage
 * error when they cannot be read. The tests of accepted input go through Parse, which also checks
 * that a result and an error text exclude each other. The test of refused input calls
 * ParseCommandLine itself, because it needs the wording of the error. Most tests walk a table of
 * cases, so a new spelling or limit is one more row.
 */
#include "app/CommandLine.h"

#include <gtest/gtest.h>

namespace {

using app::CommandLine;
using app::ParseCommandLine;

std::optional<CommandLine> Parse(std::vector<std::string_view> arguments,
                                 const char* variable = nullptr) {
    std::string error;
    auto line = ParseCommandLine(arguments, variable, error);
    // Exactly one of the two must come back: a result with an empty error, or no result with a
    // text.
    EXPECT_EQ(line.has_value(), error.empty()) << error;
    return line;
}

TEST(CommandLine, NoArgumentsAndNoVariableIsTheStandaloneScreenSaver) {
    const auto line = Parse({});
    ASSERT_TRUE(line);
    EXPECT_FALSE(line->hosted());
    EXPECT_FALSE(line->fadeMax || line->fadeMin || line->columns || line->rows || line->help);
    // An empty variable is no window.
    EXPECT_FALSE(Parse({}, "")->hosted());
}

TEST(CommandLine, SettingsTakeWholeNumbersFrom0To255InEitherForm) {
    // Both dash forms and both ways of giving a value are mixed in one call. The leading zero of
    // 030 must not mean octal, which would give 24 instead of 30.
    const auto line = Parse({"--fade-max", "255", "-fade-min", "0", "--columns=7", "-rows=030"});
    ASSERT_TRUE(line);
    EXPECT_EQ(line->fadeMax, 255);
    EXPECT_EQ(line->fadeMin, 0);
    EXPECT_EQ(line->columns, 7);
    EXPECT_EQ(line->rows, 30);
    EXPECT_FALSE(line->hosted());
}

TEST(CommandLine, HelpAndVersionInEitherForm) {
    struct Case {
        std::vector<std::string_view> arguments;
        bool help;
        bool version;
    };
    const Case cases[] = {
        {{"--help"}, true, false},
        {{"-help"}, true, false},
        {{"--version"}, false, true},
        {{"-version"}, false, true},
        {{"--root", "--version"}, false, true},
    };
    for (const Case& test : cases) {
        const auto line = Parse(test.arguments);
        // A failed ASSERT leaves the whole test, so an empty result is not dereferenced and the
        // later rows do not run.
        ASSERT_TRUE(line);
        EXPECT_EQ(line->help, test.help);
        EXPECT_EQ(line->version, test.version);
    }
}

TEST(CommandLine, WindowIdsInHexOrDecimalAndTheVariable) {
    struct Case {
        std::vector<std::string_view> arguments;
        const char* variable;
        unsigned long id;
        bool root;
    };
    // The first three rows are one id: 0x1a00003 is 27262976 + 3 = 27262979.
    const Case cases[] = {
        {{"--window-id", "0x1a00003"}, nullptr, 0x1a00003, false},
        {{"-window-id", "0X1A00003"}, nullptr, 0x1a00003, false},
        {{"--window-id=27262979"}, nullptr, 27262979, false},
        {{}, "0x2C00007", 0x2c00007, false},
        // The preview passes both; an explicit id wins over the variable.
        {{"--root", "--window-id", "0x400001"}, "0x2c00007", 0x400001, true},
        {{"-root"}, "0x2c00007", 0x2c00007, true},
    };
    for (const Case& test : cases) {
        const auto line = Parse(test.arguments, test.variable);
        ASSERT_TRUE(line);
        EXPECT_TRUE(line->hosted());
        EXPECT_EQ(line->windowId, test.id);
        EXPECT_EQ(line->root, test.root);
    }
    // Without an id or a variable the root flag alone makes the line hosted, so hosted() does not
    // imply a window id.
    const auto root = Parse({"--root"});
    ASSERT_TRUE(root);
    EXPECT_TRUE(root->hosted());
    EXPECT_FALSE(root->windowId);
}

TEST(CommandLine, AnythingElseIsAOneLineUsageErrorThatNamesIt) {
    struct Case {
        std::vector<std::string_view> arguments;
        const char* variable;
        const char* named;
    };
    // 256 is one past the upper limit. The bytes C2 9B are one control character in UTF-8 and
    // become a single question mark, while C3 A9, a printable letter, stays. That literal is split
    // because a 6 right after \x9B would be read as another hex digit.
    const Case cases[] = {
        {{"--columns", "256"}, nullptr, "--columns"},
        {{"--columns", "-1"}, nullptr, "--columns"},
        {{"--rows", "1.5"}, nullptr, "--rows"},
        {{"--rows", ""}, nullptr, "--rows"},
        {{"--fade-max"}, nullptr, "--fade-max"},
        {{"--speed", "3"}, nullptr, "--speed"},
        {{"rain"}, nullptr, "rain"},
        {{"--help=yes"}, nullptr, "--help=yes"},
        {{"--version=2"}, nullptr, "--version=2"},
        {{"--window-id", "0x"}, nullptr, "--window-id"},
        {{"--window-id", "12ab"}, nullptr, "--window-id"},
        {{"--window-id", "0"}, nullptr, "--window-id"},
        {{}, "window", "XSCREENSAVER_WINDOW"},
        // What the user typed stays on the report's one line.
        {{"--rows", "5\n6"}, nullptr, "\"5?6\""},
        {{"--rows",
          "5\xC2\x9B"
          "6\xC3\xA9"},
         nullptr,
         "\"5?6\xC3\xA9\""},
        {{"--window-id", "1\r"}, nullptr, "\"1?\""},
        {{"--a\nb"}, nullptr, "--a?b"},
        {{}, "0x1\n", "\"0x1?\""},
    };
    for (const Case& test : cases) {
        // Fresh for each row, so the text of an earlier error cannot satisfy a later check.
        std::string error;
        EXPECT_FALSE(ParseCommandLine(test.arguments, test.variable, error));
        EXPECT_NE(error.find(test.named), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    }
}

}  // namespace
