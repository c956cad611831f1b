/*
 * Checks the editing of a settings file from choosing the file, through reading its values, to
 * saving new ones. An editor is built from a file description and a set of file callbacks; it
 * offers the values the program would use and writes four new ones on request. The tests run on
 * real files in scratch folders and compare whole files byte for byte, so encoding, line order and
 * untouched lines all count. RecordingAccess stands in for the platform's part, making folders and
 * wording failures. A save returns no value on success and a full sentence on failure.
 */
#include "app/SettingsEditor.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "ini/FileLayer.h"
#include "ini/TextFile.h"
#include "tests/ini/FailingWrites.h"
#include "tests/ini/TestFiles.h"

namespace {

using ini::testing::PathText;
using ini::testing::ReadBytes;
using ini::testing::ScratchFolder;
using ini::testing::U16;
using ini::testing::U8;
using ini::testing::WriteBytes;

// Columns, rows, fastest fade, slowest fade: the dialog's order.
const app::EffectValues kDefaults = {50, 30, 20, 10};
// Each number differs from the default in the same place, so a value that was never written cannot
// pass for a saved one.
const app::EffectValues kNewValues = {80, 45, 25, 5};

std::string Golden(const std::string& name) {
    return ReadBytes(std::filesystem::path(TAVREL_APP_GOLDEN_DIR) / name);
}

// The literals in this file are UTF-8, so they go through UTF-16 to become the bytes that a
// Windows-1251 file holds.
std::string Windows1251(std::string_view utf8) {
    return ini::EncodeFileText(U16(utf8), ini::Encoding::kWindows1251);
}

// u8string yields char8_t characters, which do not convert to std::string by themselves, so the
// bytes are copied one by one.
std::string Utf8Path(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return {text.begin(), text.end()};
}

// Makes folders as the platform would and says why a save failed in words of its own, noting
// what it was asked.
struct RecordingAccess {
    // Requests are noted before a refusal is considered, so a refused folder is listed too.
    std::vector<std::u16string> foldersMade;
    std::optional<std::string> folderRefusal;

    // The first callback keeps a pointer to this object, so the object must outlive each editor
    // that was given its access. The tests declare it before the editor for that reason.
    app::SettingsFileAccess Access() {
        return {
            [this](const std::u16string& folder) -> std::optional<std::string> {
                foldersMade.push_back(folder);
                if (folderRefusal) {
                    // A refusal returns before anything is created, which lets a test check that
                    // no folder appeared.
                    return folderRefusal;
                }
                std::filesystem::create_directories(std::filesystem::path(folder));
                return std::nullopt;
            },
            [](const std::u16string&) { return std::string("the disk said no"); },
        };
    }
};

// Marks the file as existing whether or not it is on disk, and names no folder to make. The table
// of shown values uses this for its row without a file, where the editor must fall back to the
// defaults.
app::SettingsFileToEdit Existing(const std::filesystem::path& path) {
    return {PathText(path), true, u""};
}

TEST(SettingsEditorTest, SavesTheFourValuesAndKeepsEveryOtherLineInItsEncoding) {
    for (const std::string fixture : {"settings", "settings.utf8"}) {
        SCOPED_TRACE(fixture);
        const ScratchFolder folder;
        const auto file = folder / "Tavrel_Setting.ini";
        WriteBytes(file, Golden(fixture + ".ini"));
        RecordingAccess access;

        // The editor reads the file as it stands now; the values checked next come from before the
        // save.
        app::SettingsEditor editor(Existing(file), access.Access());
        // The program stops at the first key it lacks, "Затухание Min", and keeps the defaults
        // from there on.
        EXPECT_EQ(editor.Values(), (app::EffectValues{50, 30, 30, 10}));
        // The fixture lacks one of the four keys, so this save has to add a line as well as change
        // others.
        EXPECT_EQ(editor.Save(kNewValues), std::nullopt);

        EXPECT_EQ(ReadBytes(file), Golden(fixture + ".saved.ini"));
        EXPECT_TRUE(access.foldersMade.empty());
        // A second editor reads the saved file afresh, which shows that all four keys are now
        // found and that nothing stops the reading early.
        EXPECT_EQ(app::SettingsEditor(Existing(file), access.Access()).Values(), kNewValues);
    }
}

TEST(SettingsEditorTest, ShowsTheValuesThatTheProgramWouldUse) {
    struct Case {
        const char* name;
        std::optional<std::string> text;  // the file's, in UTF-8; none for no file
        app::EffectValues shown;
    };
    // The values are listed in the dialog's order, not the file's: in the row with all four keys,
    // 45 comes first in the text but second in the result. A key inside a named section does not
    // count, so the [Rain] row shows the defaults.
    const Case cases[] = {
        {"no file", std::nullopt, kDefaults},
        {"all four",
         "Символов по вертикали = 45\r\nЗатухание Min = 5\r\nЗатухание Max = 30\r\n"
         "Символов по горизонтали = 80",
         {80, 45, 30, 5}},
        // A value that is no number ends the reading: it and the later keys stay the defaults.
        {"a word for a number",
         "Затухание Max = 30\r\nЗатухание Min = five\r\nСимволов по горизонтали = 80",
         {50, 30, 30, 10}},
        // What the program reads, even where OK would refuse it.
        {"no columns",
         "Затухание Max = 30\r\nЗатухание Min = 5\r\nСимволов по горизонтали = 0\r\n"
         "Символов по вертикали = 45",
         {0, 45, 30, 5}},
        {"in a named section", "[Rain]\r\nЗатухание Max = 30", kDefaults},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ScratchFolder folder;
        const auto file = folder / "Tavrel_Setting.ini";
        // Without text nothing is written, so the editor meets a path with no file behind it.
        if (c.text) {
            WriteBytes(file, Windows1251(*c.text));
        }
        RecordingAccess access;
        EXPECT_EQ(app::SettingsEditor(Existing(file), access.Access()).Values(), c.shown);
    }
}

TEST(SettingsEditorTest, TakesWholeNumbersInEachSettingsRangeOnly) {
    // The settings stand in the same order as the fields of EffectValues, so index 0 is the
    // columns and index 3 the slowest fade.
    const app::EditedSetting& columns = app::kEditedSettings[0];
    const app::EditedSetting& slowest = app::kEditedSettings[3];
    struct Case {
        const app::EditedSetting& setting;
        std::u16string_view text;
        std::optional<std::uint8_t> value;
    };
    // An empty result means refused and is distinct from an accepted 0: "0" is refused for the
    // columns, whose range starts at 1, but gives 0 for the slowest fade. Leading zeros are
    // allowed, so "007" gives 7, while a space, a sign or a trailing letter spoils the whole text.
    // "256" and "99999" must be refused and not wrapped into the 8-bit result.
    const Case cases[] = {
        {columns, u"1", 1},      {columns, u"255", 255}, {columns, u"007", 7},
        {columns, u"0", {}},     {columns, u"256", {}},  {columns, u"", {}},
        {columns, u"12a", {}},   {columns, u" 5", {}},   {columns, u"-1", {}},
        {columns, u"99999", {}}, {slowest, u"0", 0},     {slowest, u"255", 255},
        {slowest, u"256", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(U8(c.text) + " for " + std::string(c.setting.label));
        EXPECT_EQ(app::ParseSetting(c.setting, c.text), c.value);
    }
    EXPECT_EQ(app::OutOfRangeReport(columns),
              "\"Glyph columns across the screen\" takes a whole number from 1 to 255.");
    EXPECT_EQ(app::OutOfRangeReport(slowest),
              "\"Slowest fade of a trail\" takes a whole number from 0 to 255.");
}

TEST(SettingsEditorTest, EditsTheFileTheProgramReadsElseMakesOneInTheUsersFolder) {
    const ScratchFolder root;
    const auto program = root / "program";
    const auto user = root / "appdata" / "Tavrel";
    std::filesystem::create_directories(program);
    // The members are the program's folder, the list of settings folders and the test for a
    // regular file. Paths travel as UTF-8 strings, so the callback turns them back into char8_t
    // before it asks the file system.
    const app::Environment environment{
        Utf8Path(program), {Utf8Path(user)}, [](const std::string& path) {
            return std::filesystem::is_regular_file(
                std::filesystem::path(std::u8string(path.begin(), path.end())));
        }};
    const auto at = [](const app::SettingsFileToEdit& file) {
        return std::filesystem::path(file.path);
    };

    // No file anywhere: a new one in the user's folder, which the save makes first.
    app::SettingsFileToEdit chosen = app::ChooseSettingsFile(environment);
    // Choosing only looks: the user's folder does not exist yet, and it is the save that makes it.
    EXPECT_FALSE(chosen.exists);
    EXPECT_EQ(std::filesystem::path(chosen.folder), user);
    RecordingAccess access;
    app::SettingsEditor editor(chosen, access.Access());
    EXPECT_FALSE(editor.FileExists());
    EXPECT_EQ(editor.Values(), kDefaults);
    EXPECT_EQ(editor.Save(kNewValues), std::nullopt);
    // Exactly one request is expected, for the folder that the choice named.
    EXPECT_EQ(access.foldersMade, std::vector<std::u16string>{chosen.folder});
    // The comparison asks whether both paths lead to the same file, so a different spelling or
    // separator does not matter.
    EXPECT_TRUE(std::filesystem::equivalent(at(chosen), user / "Tavrel_Setting.ini"));
    // A new file is Windows-1251, the code page the program has always read.
    EXPECT_EQ(ReadBytes(user / "Tavrel_Setting.ini"),
              Windows1251("Символов по горизонтали = 80\r\nСимволов по вертикали = 45\r\n"
                          "Затухание Max = 25\r\nЗатухание Min = 5"));

    // The file in the user's folder, once it is there; the one beside the program before it.
    chosen = app::ChooseSettingsFile(environment);
    EXPECT_TRUE(chosen.exists);
    EXPECT_TRUE(std::filesystem::equivalent(at(chosen), user / "Tavrel_Setting.ini"));
    // An empty file is enough: the choice depends on the file being there, not on what it holds.
    WriteBytes(program / "Tavrel_Setting.ini", "");
    chosen = app::ChooseSettingsFile(environment);
    EXPECT_TRUE(chosen.exists);
    EXPECT_TRUE(std::filesystem::equivalent(at(chosen), program / "Tavrel_Setting.ini"));

    // Without a settings folder a new file goes beside the program.
    std::filesystem::remove(program / "Tavrel_Setting.ini");
    std::filesystem::remove(user / "Tavrel_Setting.ini");
    chosen = app::ChooseSettingsFile({Utf8Path(program), {}, environment.isRegularFile});
    EXPECT_FALSE(chosen.exists);
    EXPECT_EQ(std::filesystem::path(chosen.folder), program);
}

TEST(SettingsEditorTest, AKeyWrittenTwiceBecomesOneLineWithTheNewValue) {
    const ScratchFolder folder;
    const auto file = folder / "Tavrel_Setting.ini";
    WriteBytes(file, Windows1251("Затухание Max = 30\r\nSpeed=3\r\nЗатухание Max = 40\r\n"
                                 "Символов по горизонтали = 70\r\nСимволов по вертикали = 35\r\n"
                                 "Затухание Min = 8"));
    RecordingAccess access;
    app::SettingsEditor editor(Existing(file), access.Access());
    // The later of two lines with the same key wins on reading: 40, not 30.
    EXPECT_EQ(editor.Values(), (app::EffectValues{70, 35, 40, 8}));
    EXPECT_EQ(editor.Save(kNewValues), std::nullopt);
    // Both old lines of the repeated key are gone and its single new line stands last, while the
    // other three keys keep their order. Speed=3 keeps its value but comes back with spaces around
    // the equals sign.
    EXPECT_EQ(ReadBytes(file), Windows1251("Speed = 3\r\nСимволов по горизонтали = 80\r\n"
                                           "Символов по вертикали = 45\r\nЗатухание Min = 5\r\n"
                                           "Затухание Max = 25"));
}

TEST(SettingsEditorTest, ASaveThatFailsSaysWhyAndLeavesTheBytesAsTheyWere) {
    const std::string fixture = Golden("settings.ini");
    {
        SCOPED_TRACE("the write fails");
        const ScratchFolder folder;
        const auto file = folder / "Tavrel_Setting.ini";
        WriteBytes(file, fixture);
        RecordingAccess access;
        app::SettingsEditor editor(Existing(file), access.Access());
        // Declared outside the inner block so that it outlives the write limit.
        std::optional<std::string> report;
        {
            // The limit is held only for the save, so it is gone by the time the file is read
            // back.
            const ini::testing::WritesFailPast full(10);
            report = editor.Save(kNewValues);
        }
        EXPECT_EQ(report,
                  "The settings were not saved to " + U8(PathText(file)) + ": the disk said no.");
        EXPECT_EQ(ReadBytes(file), fixture);
    }
    {
        SCOPED_TRACE("a file too large to read is not written over");
        const ScratchFolder folder;
        const auto file = folder / "Tavrel_Setting.ini";
        // One byte over the limit is the smallest size that the reader turns down.
        const std::string large(ini::kLargestFileBytes + 1, 'x');
        WriteBytes(file, large);
        RecordingAccess access;
        app::SettingsEditor editor(Existing(file), access.Access());
        // The reason here is the editor's own and not the callback's "the disk said no".
        EXPECT_EQ(editor.Save(kNewValues),
                  "The settings were not saved to " + U8(PathText(file)) +
                      ": the file could not be read, and writing it would lose what it holds.");
        // Comparing to a plain true keeps a failure from printing the whole large file.
        EXPECT_EQ(ReadBytes(file) == large, true);
    }
    {
        SCOPED_TRACE("the folder cannot be made");
        const ScratchFolder root;
        const auto user = root / "Tavrel";
        RecordingAccess access;
        access.folderRefusal = "no room";
        // This description says that the file does not exist and names its folder, so the save has
        // to ask for the folder before it can write.
        app::SettingsEditor editor({PathText(user / "Tavrel_Setting.ini"), false, PathText(user)},
                                   access.Access());
        EXPECT_EQ(editor.Save(kNewValues),
                  "The settings were not saved to " + U8(PathText(user / "Tavrel_Setting.ini")) +
                      ": its folder " + U8(PathText(user)) + " could not be made (no room).");
        EXPECT_FALSE(std::filesystem::exists(user));
    }
}

}  // namespace
