/*
 * Checks where a Windows process looks for its settings file: beside the program, then in the
 * Tavrel folder under the roaming application data. A FakeProcess supplies the program's path, the
 * shell's folder and the APPDATA variable as wide strings, and the code under test turns them into
 * an Environment of narrow paths. The fixture's tests write real files and check which one is
 * chosen and what is read from it; others check path forms alone. The last test uses the real
 * process.
 */
#include "app/win32/ProcessEnvironment.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>

#include "app/SettingsPlaces.h"
#include "ini/PathBytes.h"
#include "screen/win32/WideText.h"
#include "tests/app/ChosenSettings.h"
#include "tests/fakes/TempDir.h"

namespace {

using app::win32::Process;
namespace fs = std::filesystem;

const std::string kName = "Tavrel_Setting.ini";
// Folder names outside every ANSI code page at once: Cyrillic, Greek and Latin letters.
const std::wstring kProgramsFolder = L"\u041F\u0440\u043E\u0433\u0440\u0430\u043C\u043C\u044B";
const std::wstring kAppDataFolder = L"\u0414\u0430\u043D\u043D\u044B\u0435 \u03A9 \u00E9t\u00E9";

// Each field may be absent, which stands for a system call or variable that gives nothing.
struct FakeProcess {
    std::optional<std::wstring> executable;
    std::optional<std::wstring> shellFolder;
    std::optional<std::wstring> appData;

    // The callbacks hold copies, so a change to the fields takes effect only in a Process made
    // after it.
    Process process() const {
        return {[executable = executable] { return executable; },
                [shellFolder = shellFolder] { return shellFolder; },
                [appData = appData](const wchar_t* name) -> std::optional<std::wstring> {
                    // Any other name counts as unset, so a lookup under a wrong name cannot pass
                    // unnoticed.
                    return std::wstring(name) == L"APPDATA" ? appData : std::nullopt;
                }};
    }
};

void WriteFile(const fs::path& path, std::string_view bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    // The temporary stream above has already closed, so the file is complete here. A failure
    // leaves only this helper, not the test that called it.
    ASSERT_TRUE(fs::is_regular_file(path)) << path.string();
}

// The path as the search gives it.
std::u16string Form(const fs::path& path) {
    // Expected paths take the same way from wide text through narrow bytes to UTF-16, so they
    // compare equal to the search's results.
    return ini::PathFromBytes(screen::win32::Narrow(path.wstring()));
}

class WindowsSettingsPlaces : public ::testing::Test {
protected:
    // The variable stays unset here, so at first the roaming folder can come only from the shell.
    WindowsSettingsPlaces() {
        process_.executable = (programs_ / L"tavrel.scr").wstring();
        process_.shellFolder = appData_.wstring();
        fs::create_directories(programs_);
    }

    std::pair<std::u16string, std::u16string> Chosen() const {
        return tests::ChosenSettings(app::win32::EnvironmentOf(process_.process()));
    }

    // Later paths are built from earlier ones, so these members must keep their order.
    const fakes::TempDir temp_;
    const fs::path programs_ = temp_.path() / kProgramsFolder;
    const fs::path appData_ = temp_.path() / kAppDataFolder;
    const fs::path beside_ = programs_ / kName;
    const fs::path roaming_ = appData_ / L"Tavrel" / kName;
    FakeProcess process_;
};

TEST_F(WindowsSettingsPlaces, TheFileBesideTheProgramComesFirst) {
    WriteFile(beside_, "Затухание Max = 1");
    WriteFile(roaming_, "Затухание Max = 2");
    EXPECT_EQ(Chosen(), std::pair(Form(beside_), std::u16string(u"1")));
}

// The shell's folder, else the variable's, each named in letters of no one code page.
TEST_F(WindowsSettingsPlaces, ThenTheTavrelFolderOfTheRoamingApplicationData) {
    WriteFile(roaming_, "Затухание Max = 2");
    EXPECT_EQ(Chosen(), std::pair(Form(roaming_), std::u16string(u"2")));
    process_.shellFolder.reset();
    process_.appData = appData_.wstring();
    EXPECT_EQ(Chosen(), std::pair(Form(roaming_), std::u16string(u"2")));
    // The shell's folder comes before the variable.
    process_.shellFolder = (temp_.path() / L"elsewhere").wstring();
    // The shell's folder holds no file, while the variable still points at one that does. That
    // file is not found, so the variable is a substitute for a missing shell folder and not a
    // further place to search. The result falls back to the path beside the program, with nothing
    // read.
    EXPECT_EQ(Chosen(), std::pair(Form(beside_), std::u16string()));
}

// A folder or a device of that name cannot be read.
TEST_F(WindowsSettingsPlaces, OnlyFilesOnADiskCount) {
    // This makes a folder with the settings file's own name, which has to be passed over in favour
    // of the real file.
    fs::create_directories(beside_);
    WriteFile(roaming_, "Затухание Max = 3");
    EXPECT_EQ(Chosen(), std::pair(Form(roaming_), std::u16string(u"3")));
    // NUL can be opened like a file but is a device, so a check that merely tries to open it would
    // accept it.
    EXPECT_FALSE(app::win32::IsRegularFile("NUL"));
    EXPECT_FALSE(app::win32::IsRegularFile(""));
    EXPECT_FALSE(
        app::win32::IsRegularFile(screen::win32::Narrow((temp_.path() / L"none").wstring())));
}

TEST_F(WindowsSettingsPlaces, WithoutAnyFileThePathBesideTheProgramFailsToLoad) {
    EXPECT_EQ(Chosen(), std::pair(Form(beside_), std::u16string()));
    // Without either folder there is no candidate left, so the path is empty as well.
    process_.executable.reset();
    process_.shellFolder.reset();
    EXPECT_EQ(Chosen(), std::pair(std::u16string(), std::u16string()));
}

// The candidates are Windows paths, with the system's separator between folder and name, also
// beside a program in a drive's root.
TEST(WindowsSettingsCandidates, AreTheSystemsOwnPaths) {
    FakeProcess process;
    process.executable = L"C:\\tavrel.scr";
    // The trailing separator must not be doubled when Tavrel is appended. The letter U+00C5 has to
    // come out as the two UTF-8 bytes C3 85.
    process.shellFolder = L"C:\\Users\\\u00C5sa\\AppData\\Roaming\\";
    EXPECT_EQ(app::SettingsCandidates(app::win32::EnvironmentOf(process.process())),
              (std::vector<std::string>{"C:\\Tavrel_Setting.ini",
                                        "C:\\Users\\\xC3\x85sa\\AppData\\Roaming\\Tavrel\\"
                                        "Tavrel_Setting.ini"}));
}

// Paths that depend on the current drive or folder tell nothing of where anything lies.
TEST(WindowsProcessFolders, RelativePathsAreLeftOut) {
    struct Case {
        std::optional<std::wstring> path;
        bool absolute;
    };
    for (const Case& c :
         {Case{L"D:\\Programs\\tavrel.scr", true}, Case{L"d:/Programs/tavrel.scr", true},
          Case{L"\\\\server\\share\\tavrel.scr", true},
          Case{L"\\\\?\\C:\\Programs\\tavrel.scr", true}, Case{L"D:tavrel.scr", false},
          Case{L"\\Programs\\tavrel.scr", false}, Case{L"Programs\\tavrel.scr", false},
          Case{L"", false}, Case{std::nullopt, false}}) {
        SCOPED_TRACE(screen::win32::Narrow(c.path.value_or(L"(none)")));
        FakeProcess process;
        process.executable = c.path;
        // The same path serves as program and as shell folder, so both lookups are held to one
        // rule.
        process.shellFolder = c.path;
        EXPECT_EQ(!app::win32::ExecutableFolder(process.process()).empty(), c.absolute);
        EXPECT_EQ(app::win32::SettingsFolders(process.process()).size(), c.absolute ? 1u : 0u);
    }
}

TEST(WindowsSystemProcess, ReadsThisProcess) {
    const Process process = app::win32::SystemProcess();
    const std::string folder = app::win32::ExecutableFolder(process);
    // The folder found must really hold the running test program, whose file name the build
    // supplies.
    EXPECT_TRUE(app::win32::IsRegularFile(app::JoinPath(folder, TAVREL_TEST_PROGRAM, '\\')))
        << folder;
    const std::optional<std::wstring> roaming = process.roamingAppData();
    ASSERT_TRUE(roaming.has_value());
    EXPECT_TRUE(fs::is_directory(*roaming));
    const std::vector<std::string> folders = app::win32::SettingsFolders(process);
    // The real process gives exactly one settings folder, taken from the shell's answer.
    EXPECT_EQ(folders, std::vector<std::string>{
                           app::JoinPath(screen::win32::Narrow(*roaming), "Tavrel", '\\')});

    const wchar_t* const name = L"TAVREL_SETTINGS_PLACES_TEST";
    // The name holds Cyrillic, Greek and accented Latin letters, so it survives only if the
    // variable is read as wide text. Setting the variable to null afterwards deletes it, and the
    // next lookup must then give no value.
    ASSERT_NE(::SetEnvironmentVariableW(name, kAppDataFolder.c_str()), 0);
    EXPECT_EQ(process.variable(name), kAppDataFolder);
    ::SetEnvironmentVariableW(name, nullptr);
    EXPECT_EQ(process.variable(name), std::nullopt);
}

}  // namespace
