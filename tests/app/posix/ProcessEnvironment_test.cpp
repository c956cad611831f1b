/*
 * Checks where a POSIX process looks for its settings file: beside the executable, then in the
 * user's XDG folder, then in the system's. A FakeProcess supplies the environment variables, the
 * executable's link and argv0, from which the code under test builds an Environment; the
 * candidates and the chosen file follow from that. Some tests compare paths as plain strings,
 * others build real trees with links, FIFOs and folders. Folder names that are not UTF-8 run
 * through them, so paths must survive as raw bytes. The last test reads the real process.
 */
#include "app/posix/ProcessEnvironment.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/SettingsPlaces.h"
#include "ini/PathBytes.h"
#include "tests/app/ChosenSettings.h"
#include "tests/fakes/TempDir.h"

namespace {

using app::Environment;
using app::posix::Process;

const std::string kName = "Tavrel_Setting.ini";
// "Программы" and "Конфиг" in Windows-1251: folder names that are not UTF-8.
const std::string kProgramsFolder = "\xCF\xF0\xEE\xE3\xF0\xE0\xEC\xEC\xFB";
const std::string kConfigFolder = "\xCA\xEE\xED\xF4\xE8\xE3";

// The defaults describe a process that reveals nothing: no variables, no link and an empty argv0.
struct FakeProcess {
    std::map<std::string, std::string> variables;
    std::optional<std::string> link;
    std::string argv0;

    // The callbacks capture copies, so a Process may outlive this object, and later changes to the
    // fields reach only a Process made afterwards.
    Process process() const {
        return {[variables = variables](const std::string& name) -> std::optional<std::string> {
                    const auto found = variables.find(name);
                    if (found == variables.end()) {
                        // An unset variable gives no value, while one set to nothing gives an
                        // empty string; the tables below rely on the difference.
                        return std::nullopt;
                    }
                    return found->second;
                },
                [link = link] { return link; }, argv0};
    }
};

// A failed ASSERT here returns from this helper only, so the calling test goes on.
void WriteFile(const std::string& path, std::string_view bytes, mode_t mode = 0644) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    // The stream is a temporary and closes at the end of this statement, so the bytes are written
    // before the mode changes.
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    // The mode is set explicitly because the one given at creation depends on the umask.
    ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path;
}

std::string RealPath(const std::string& path) {
    // With a null buffer realpath allocates the result itself, and the caller has to release it
    // with free. A path that cannot be resolved gives null, which becomes an empty string.
    const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr),
                                                               &std::free);
    return resolved ? std::string(resolved.get()) : std::string();
}

// The candidates for the settings file with the executable in folder.
std::vector<std::string> Candidates(const FakeProcess& process, const std::string& folder) {
    Environment environment = app::posix::EnvironmentOf(process.process());
    // The folder is set directly, so these cases do not depend on how the executable is found.
    environment.executableFolder = folder;
    return app::SettingsCandidates(environment);
}

// Works in another folder for the life of the object.
class CurrentFolder {
public:
    explicit CurrentFolder(const std::filesystem::path& folder)
        : former_(std::filesystem::current_path()) {
        std::filesystem::current_path(folder);
    }
    ~CurrentFolder() { std::filesystem::current_path(former_); }
    CurrentFolder(const CurrentFolder&) = delete;
    CurrentFolder& operator=(const CurrentFolder&) = delete;

private:
    std::filesystem::path former_;
};

TEST(SettingsCandidatesTest, BesideTheExecutableThenTheXdgFolders) {
    const std::string user = "/home/u/.config/tavrel/" + kName;
    const std::string system = "/etc/xdg/tavrel/" + kName;
    // An empty folder drops the candidate beside the executable. In XDG_CONFIG_DIRS only absolute
    // entries count: "/a:rel::/b/:./c" leaves /a and /b, and the trailing slash is not doubled. An
    // empty list falls back to /etc/xdg, but a list with only relative entries, such as "rel",
    // gives no system folder at all.
    const struct {
        std::map<std::string, std::string> variables;
        std::string folder;
        std::vector<std::string> expected;
    } cases[] = {
        {{{"HOME", "/home/u"}}, "/opt/t", {"/opt/t/" + kName, user, system}},
        {{{"HOME", "/home/u"}, {"XDG_CONFIG_HOME", "/cfg/"}},
         "/opt/t",
         {"/opt/t/" + kName, "/cfg/tavrel/" + kName, system}},
        // An empty or relative XDG_CONFIG_HOME is as if unset.
        {{{"HOME", "/home/u"}, {"XDG_CONFIG_HOME", ""}}, "/", {"/" + kName, user, system}},
        {{{"HOME", "/home/u"}, {"XDG_CONFIG_HOME", "cfg"}}, "", {user, system}},
        // Without a usable HOME there is no user folder at all.
        {{}, "/opt/t", {"/opt/t/" + kName, system}},
        {{{"HOME", ""}}, "", {system}},
        {{{"HOME", "home/u"}}, "", {system}},
        {{{"HOME", "/home/u"}, {"XDG_CONFIG_DIRS", "/a:rel::/b/:./c"}},
         "",
         {user, "/a/tavrel/" + kName, "/b/tavrel/" + kName}},
        {{{"HOME", "/home/u"}, {"XDG_CONFIG_DIRS", ""}}, "", {user, system}},
        {{{"HOME", "/home/u"}, {"XDG_CONFIG_DIRS", "rel"}}, "", {user}},
    };
    for (const auto& c : cases) {
        FakeProcess process;
        process.variables = c.variables;
        EXPECT_EQ(Candidates(process, c.folder), c.expected) << "folder " << c.folder;
    }
}

TEST(ExecutableFolderTest, ProcSelfExeComesFirst) {
    FakeProcess process;
    // Neither path has to exist for this: the link is taken at its word and only its last part is
    // cut off.
    process.link = "/opt/" + kProgramsFolder + "/tavrel";
    process.argv0 = "/usr/bin/tavrel";
    EXPECT_EQ(app::posix::ExecutableFolder(process.process()), "/opt/" + kProgramsFolder);
    // For a program in the root, the folder must stay "/" and not become empty, since empty means
    // that no folder is known.
    process.link = "/tavrel";
    EXPECT_EQ(app::posix::ExecutableFolder(process.process()), "/");
}

// Without /proc the folder comes from argv0, as the program was started; where that tells
// nothing, there is no folder, and the current directory is never taken for one.
TEST(ExecutableFolderTest, WithoutProcArgv0IsResolvedOrSearchedOnPath) {
    const fakes::TempDir temp;
    const std::string root = temp.path().string();
    // The temporary folder may itself lie behind a link, so the expected path is built on its
    // resolved form.
    const std::string real = RealPath(root) + "/" + kProgramsFolder + "/bin";
    WriteFile(root + "/" + kProgramsFolder + "/bin/tavrel", "#!/bin/sh\n", 0755);
    std::filesystem::create_directories(root + "/links");
    // The target is relative to the folder that holds the link, not to the current directory.
    std::filesystem::create_symlink("../" + kProgramsFolder + "/bin/tavrel",
                                    root + "/links/tavrel");
    WriteFile(root + "/plain/tavrel", "not executable", 0644);
    std::filesystem::create_directories(root + "/folder/tavrel");
    WriteFile(root + "/cwd/tavrel", "#!/bin/sh\n", 0755);
    // The entries are arranged so that each early one has to be passed over: a relative one, an
    // empty one, a missing folder, a file that is not executable and a folder named tavrel. The
    // entry links is the first real match, and its link resolves to the expected folder. The entry
    // cwd would match as well but comes later.
    const std::string search = "rel::" + root + "/none:" + root + "/plain:" + root +
                               "/folder:" + root + "/links:" + root + "/cwd";
    // A tavrel that can be run sits in the current directory, so wrongly trying an empty or
    // relative PATH entry would find it. Declared after the temporary folder, this object is
    // destroyed first, so the process has left the tree by the time that object goes.
    const CurrentFolder cwd(root + "/cwd");

    // An argv0 with a slash is resolved as a path, even against the current directory, as
    // "./tavrel" shows; a bare name is looked up on PATH. There ".:cwd:" yields nothing, because
    // none of its entries is absolute.
    const struct {
        std::optional<std::string> link;
        std::string argv0;
        std::optional<std::string> path;
        std::string expected;
    } cases[] = {
        {std::nullopt, root + "/links/tavrel", std::nullopt, real},
        {"tavrel", root + "/links/tavrel", std::nullopt, real},  // a link that is not absolute
        {std::nullopt, "./tavrel", std::nullopt, RealPath(root + "/cwd")},
        {std::nullopt, "tavrel", search, real},
        {std::nullopt, "tavrel", "", ""},
        {std::nullopt, "tavrel", std::nullopt, ""},
        {std::nullopt, "tavrel", ".:cwd:", ""},
        {std::nullopt, "tavrel", root + "/plain:" + root + "/folder", ""},
        {std::nullopt, "", search, ""},
        {std::nullopt, root + "/none/tavrel", std::nullopt, ""},
    };
    for (const auto& c : cases) {
        FakeProcess process;
        process.link = c.link;
        process.argv0 = c.argv0;
        // PATH is left unset when the case has none, which is a different case from an empty PATH.
        if (c.path) {
            process.variables["PATH"] = *c.path;
        }
        EXPECT_EQ(app::posix::ExecutableFolder(process.process()), c.expected)
            << "argv0 " << c.argv0 << ", PATH " << c.path.value_or("(unset)");
    }
}

class SettingsFilePathTest : public ::testing::Test {
protected:
    // The program and configuration folders have names that are not UTF-8. Only the program folder
    // is created here; the tests make the others as they need them.
    SettingsFilePathTest() {
        process_.link = programs_ + "/tavrel";
        process_.variables = {{"HOME", root_ + "/home"},
                              {"XDG_CONFIG_HOME", config_},
                              {"XDG_CONFIG_DIRS", root_ + "/sys1:" + root_ + "/sys2"}};
        std::filesystem::create_directories(programs_);
    }

    // The environment is built anew on each call, so a test may change process_ or the files
    // between two calls. The first half of the result is the chosen path; the second is the value
    // read from it, empty when nothing could be loaded.
    std::pair<std::u16string, std::u16string> Chosen() const {
        return tests::ChosenSettings(app::posix::EnvironmentOf(process_.process()));
    }

    // The order matters: members are initialised from top to bottom, and each path is built from
    // the ones above it.
    const fakes::TempDir temp_;
    const std::string root_ = temp_.path().string();
    const std::string programs_ = root_ + "/" + kProgramsFolder;
    const std::string config_ = root_ + "/" + kConfigFolder;
    FakeProcess process_;
};

TEST_F(SettingsFilePathTest, FileBesideTheExecutableComesFirst) {
    // Each file in these tests holds a different number, so the value shows which file was read.
    WriteFile(programs_ + "/" + kName, "Затухание Max = 1");
    WriteFile(config_ + "/tavrel/" + kName, "Затухание Max = 2");
    EXPECT_EQ(Chosen(),
              std::pair(ini::PathFromBytes(programs_ + "/" + kName), std::u16string(u"1")));
}

TEST_F(SettingsFilePathTest, ThenTheUserFolderNamedInWindows1251) {
    WriteFile(config_ + "/tavrel/" + kName, "Затухание Max = 2");
    WriteFile(root_ + "/sys1/tavrel/" + kName, "Затухание Max = 3");
    EXPECT_EQ(Chosen(),
              std::pair(ini::PathFromBytes(config_ + "/tavrel/" + kName), std::u16string(u"2")));
}

// A FIFO would block the load and a folder cannot be read; a link to a file is that file.
TEST_F(SettingsFilePathTest, OnlyRegularFilesCount) {
    // Going down the search order, the places hold a FIFO, a folder, a link to nothing and a link
    // to a real file. Only the last may be chosen, and it is reported under the link's own path,
    // not its target's.
    ASSERT_EQ(::mkfifo((programs_ + "/" + kName).c_str(), 0600), 0);
    std::filesystem::create_directories(config_ + "/tavrel/" + kName);
    std::filesystem::create_directories(root_ + "/sys1/tavrel");
    std::filesystem::create_symlink(root_ + "/missing", root_ + "/sys1/tavrel/" + kName);
    WriteFile(root_ + "/elsewhere.ini", "Затухание Max = 4");
    std::filesystem::create_directories(root_ + "/sys2/tavrel");
    std::filesystem::create_symlink(root_ + "/elsewhere.ini", root_ + "/sys2/tavrel/" + kName);
    EXPECT_EQ(Chosen(),
              std::pair(ini::PathFromBytes(root_ + "/sys2/tavrel/" + kName), std::u16string(u"4")));
}

TEST_F(SettingsFilePathTest, WithoutAnyFileThePathBesideTheExecutableFailsToLoad) {
    EXPECT_EQ(Chosen(), std::pair(ini::PathFromBytes(programs_ + "/" + kName), std::u16string()));
    // With neither a link nor an argv0 there is no executable folder, so not even a fallback path
    // is left.
    process_.link.reset();
    process_.argv0.clear();
    EXPECT_EQ(Chosen(), std::pair(std::u16string(), std::u16string()));
    // Without the executable's folder the other places are still searched.
    WriteFile(root_ + "/sys2/tavrel/" + kName, "Затухание Max = 5");
    EXPECT_EQ(Chosen().second, u"5");
}

TEST(SystemProcessTest, ReadsThisProcess) {
    const Process process = app::posix::SystemProcess("tavrel");
    EXPECT_EQ(process.argv0, "tavrel");
    // A null argv0 has to become an empty string, because a std::string cannot be built from a
    // null pointer.
    EXPECT_EQ(app::posix::SystemProcess(nullptr).argv0, "");
    const std::optional<std::string> link = process.executableLink();
    ASSERT_TRUE(link.has_value());
    EXPECT_EQ(*link, std::filesystem::read_symlink("/proc/self/exe").string());
    // The single byte CA is not valid UTF-8, so it comes back equal only if values pass through
    // unconverted. The Process was made before the variable was set, so the lookup must happen at
    // the time of the call.
    ASSERT_EQ(::setenv("TAVREL_SETTINGS_PLACES_TEST", "\xCA", 1), 0);
    EXPECT_EQ(process.variable("TAVREL_SETTINGS_PLACES_TEST"), "\xCA");
    ::unsetenv("TAVREL_SETTINGS_PLACES_TEST");
    EXPECT_EQ(process.variable("TAVREL_SETTINGS_PLACES_TEST"), std::nullopt);
}

}  // namespace
