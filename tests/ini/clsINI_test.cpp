#include "ini/clsINI.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sched.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "ini/PathBytes.h"
#include "tests/ini/TestFiles.h"

namespace {

using ini::testing::ReadBytes;
using ini::testing::ScratchFolder;
using ini::testing::U16;
using ini::testing::U8;
using ini::testing::WriteBytes;

const std::filesystem::path kGolden = TAVREL_INI_GOLDEN_DIR;

int Count(const std::u16string& text) {
    return std::stoi(U8(text));
}

// The whole document in one line: "[section]" for each section, then "name=value" for each
// parameter and "|line|" for each value line. The value of a parameter with the empty name cannot
// be read (the empty name asks for the count), so it shows as "=".
std::string Dump(const clsINI& ini) {
    std::string dump;
    const int named = Count(ini.РазделНазвание(0));
    for (int position = 0; position <= named; ++position) {
        const std::u16string section =
            position == 0 ? u"" : ini.РазделНазвание(static_cast<std::int16_t>(position));
        dump += (position == 0 ? "[" : " [") + U8(section) + "]";
        const int parameters = Count(ini.ПараметрНазвание(section, 0));
        for (int k = 1; k <= parameters; ++k) {
            const std::u16string name = ini.ПараметрНазвание(section, static_cast<std::int16_t>(k));
            dump += " " + U8(name) + "=" +
                    (name.empty() ? "" : U8(ini.ПараметрЗначение(section, name)));
        }
        const int values = Count(ini.ЗначениеПолучить(section, 0));
        for (int k = 1; k <= values; ++k) {
            dump += " |" + U8(ini.ЗначениеПолучить(section, static_cast<std::int16_t>(k))) + "|";
        }
    }
    return dump;
}

// The names in the folder, sorted.
std::vector<std::string> Listing(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

long PeakMemoryKiB() {
    struct rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// The memory the process has mapped for data, in KiB, or -1 when /proc does not tell.
long DataMemoryKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with("VmData:")) {
            return std::stol(line.substr(7));
        }
    }
    return -1;
}

// Runs body in a child process and returns its exit status, or 128 + the signal that ended it.
// A load that blocks or eats memory then fails the test instead of stopping or starving the whole
// run: the child is killed after 10 s and may map at most 1 GiB more than it has.
int RunInChild(const std::function<int()>& body) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::alarm(10);
        const long data = DataMemoryKiB();
        if (data >= 0) {
            const rlim_t most = (static_cast<rlim_t>(data) << 10) + (rlim_t{1} << 30);
            const struct rlimit limit = {most, most};
            ::setrlimit(RLIMIT_DATA, &limit);
        }
        ::_exit(body());
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid) {
        return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Drops every id of the process to the user's; returns false when the system refuses.
bool BecomeUser(const passwd& user) {
    return ::setgroups(0, nullptr) == 0 && ::setgid(user.pw_gid) == 0 && ::setuid(user.pw_uid) == 0;
}

bool WriteProcFile(const char* path, const std::string& text) {
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    return ::close(fd) == 0 && written;
}

// Gives the process mounts of its own, which vanish with it and are never seen outside. A process
// without the right to that enters a user namespace of its own first, where its ids stay its own.
bool EnterOwnMountNamespace() {
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    if (::unshare(CLONE_NEWNS) != 0) {
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0 ||
            !WriteProcFile("/proc/self/setgroups", "deny") ||
            !WriteProcFile("/proc/self/uid_map",
                           std::to_string(uid) + " " + std::to_string(uid) + " 1") ||
            !WriteProcFile("/proc/self/gid_map",
                           std::to_string(gid) + " " + std::to_string(gid) + " 1")) {
            return false;
        }
    }
    // A shared root would carry the test's mounts back into the namespace it came from.
    return ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

class IniTest : public ::testing::Test {
protected:
    bool Load(std::string_view bytes) {
        WriteBytes(file_, bytes);
        return ini_.ЗагрузитьФайл(Path(file_));
    }
    // Saves to a file of its own and returns its bytes.
    std::string Saved() {
        const auto saved = folder_ / "saved.ini";
        EXPECT_TRUE(ini_.СохранитьФайл(Path(saved)));
        return ReadBytes(saved);
    }
    static std::u16string Path(const std::filesystem::path& path) { return U16(path.string()); }

    ScratchFolder folder_;
    std::filesystem::path file_ = folder_ / "settings.ini";
    clsINI ini_;
};

// --- The two documents whose files are kept as golden files ----------------------------------

class WorkedExampleTest : public IniTest {
protected:
    void SetUp() override { ASSERT_TRUE(Load(ReadBytes(kGolden / "worked_example.ini"))); }
};

TEST_F(WorkedExampleTest, FilesEveryLineAsTheGrammarSays) {
    EXPECT_EQ(Dump(ini_),
              "[] Затухание Max=25 || [Colours] Head=200 Head=200 Tail=a=b | [x]| [Empty]");
    EXPECT_EQ(ini_.ПутьКФайлу(), Path(file_));
}

TEST_F(WorkedExampleTest, LookupsMatchNamesExactly) {
    const struct {
        std::u16string section, name, expected;
    } cases[] = {
        {u"", u"Затухание Max", u"25"}, {u"Colours", u"Head", u"200"},
        {u"Colours", u"", u"3"},        {u"Empty", u"", u"0"},
        {u"colours", u"Head", u""},     {u"Missing", u"", u""},
        {u"", u"Затухание max", u""},   {u"Colours", u" Head", u""},
        {u"Colours", u"Tail", u"a=b"},  {u"", u"", u"1"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ini_.ПараметрЗначение(c.section, c.name), c.expected)
            << U8(c.section) << " / " << U8(c.name);
    }
}

TEST_F(WorkedExampleTest, SavesTheGoldenBytesAndReadsThemBack) {
    const std::string expected = ReadBytes(kGolden / "worked_example.saved.ini");
    EXPECT_EQ(Saved(), expected);

    ASSERT_TRUE(ini_.ЗагрузитьФайл(Path(folder_ / "saved.ini")));
    EXPECT_EQ(Dump(ini_),
              "[] Затухание Max=25 || [Colours] Head=200 Head=200 Tail=a=b | [x]| [Empty]");
    EXPECT_EQ(Saved(), expected);
}

TEST_F(IniTest, LeadingAndFinalEmptyLinesAreNotSaved) {
    ASSERT_TRUE(Load(ReadBytes(kGolden / "leading_and_trailing_empty.ini")));
    EXPECT_EQ(Dump(ini_), "[] || || |x| [A] ||");
    const std::string saved = Saved();
    EXPECT_EQ(saved, ReadBytes(kGolden / "leading_and_trailing_empty.saved.ini"));

    ASSERT_TRUE(Load(saved));
    EXPECT_EQ(Dump(ini_), "[] |x| [A]");
}

// --- Reading -----------------------------------------------------------------------------------

TEST_F(IniTest, ClassifiesAndFilesLines) {
    const struct {
        std::string file, dump;
    } cases[] = {
        {"", "[]"},
        {"[A] \r\n [A]\r\n[\r\n[]", "[] |[A] | | [A]| |[|"},
        {"[A]\r\nk=1\r\n[]\r\nk=2", "[] k=2 [A] k=1"},
        {"[a=b]\r\n[[x]]\r\n[ ]", "[] [a=b] [[x]] [ ]"},
        {"=x\r\ne=\r\na = b = c\r\n\tk = v\r\nk=\tv\t", "[] = e= a=b = c \tk=v k=\tv\t"},
        {"  v  \r\n;c\r\n;c=1", "[] ;c=1 |  v  | |;c|"},
        {"[A]\r\nk=1\r\n[B]\r\nj=0\r\n[A]\r\nk=2\r\nv", "[] [A] k=2 k=2 |v| [B] j=0"},
        {"k=1\r\nj=5\r\nk=2\r\nk=3", "[] k=3 j=5 k=3 k=3"},
        // Every line end of the three systems ends a line; one at the very end starts none.
        {"a=1\nb=2\n", "[] a=1 b=2"},
        {"a=1\rb=2\r", "[] a=1 b=2"},
        {"a=1\r\n\r\nb=2\n\n\rx", "[] a=1 b=2 || || || |x|"},
        {"x\r\n\r\n", "[] |x| ||"},
        {"\n", "[] ||"},
        {"\n\r", "[] || ||"},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(Load(c.file)) << c.file;
        EXPECT_EQ(Dump(ini_), c.dump) << c.file;
    }
}

TEST_F(IniTest, ParameterWithEmptyNameKeepsItsValue) {
    ASSERT_TRUE(Load("=x\r\n[A]"));
    EXPECT_EQ(ini_.ПараметрНазвание(u"", 1), u"");
    EXPECT_EQ(Saved(), " = x\r\n[A]");
}

// A parameter named "[..." with a value "...]" is saved so that it is not read back as a header,
// which would move the lines after it into a section of that name.
TEST_F(IniTest, ParametersThatLookLikeHeadersReadBackAsParameters) {
    const struct {
        std::string file, saved;
    } cases[] = {
        {" [k=v]\r\nafter=1", " [k = v]\r\nafter = 1"},
        {"[S]\r\n[k = v] \r\nafter=1", "[S]\r\n [k = v]\r\nafter = 1"},
        {" [=]", " [ = ]"},
        {"[k=v", "[k = v"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(Load(c.file)) << c.file;
        const std::string dump = Dump(ini_);
        EXPECT_EQ(Saved(), c.saved) << c.file;
        ASSERT_TRUE(ini_.ЗагрузитьФайл(Path(folder_ / "saved.ini")));
        EXPECT_EQ(Dump(ini_), dump) << c.file;
    }
}

TEST_F(IniTest, RepeatedNamesTakeTheLastValueInLongSections) {
    // Enough parameters that duplicates are found through the load's name index.
    std::string file = "[S]\r\n";
    for (int i = 0; i < 100; ++i) {
        file += "k" + std::to_string(i % 40) + "=" + std::to_string(i) + "\r\n";
    }
    ASSERT_TRUE(Load(file));
    ASSERT_EQ(ini_.ПараметрНазвание(u"S", 0), u"100");
    for (int k = 1; k <= 100; ++k) {
        const int i = k - 1;
        const int last = i % 40 + (i % 40 < 20 ? 80 : 40);
        EXPECT_EQ(
            ini_.ПараметрЗначение(u"S", ini_.ПараметрНазвание(u"S", static_cast<std::int16_t>(k))),
            U16(std::to_string(last)));
    }
}

TEST_F(IniTest, EachLoadStartsFromAnEmptyDocument) {
    ASSERT_TRUE(Load("k=1\r\n[A]\r\nj=2"));
    ini_.ПараметрЗначение(u"", u"k", u"edited");
    ASSERT_TRUE(ini_.ЗановоЗагрузитьФайл());
    EXPECT_EQ(Dump(ini_), "[] k=1 [A] j=2");

    ASSERT_TRUE(Load("[B]"));
    EXPECT_EQ(Dump(ini_), "[] [B]");

    const std::u16string missing = Path(folder_ / "missing.ini");
    EXPECT_FALSE(ini_.ЗагрузитьФайл(missing));
    EXPECT_EQ(ini_.ПутьКФайлу(), missing);
    EXPECT_EQ(Dump(ini_), "[]");
    WriteBytes(folder_ / "missing.ini", "k=now");
    EXPECT_TRUE(ini_.ЗановоЗагрузитьФайл());
    EXPECT_EQ(Dump(ini_), "[] k=now");
}

TEST_F(IniTest, UnreadablePathsLoadAnEmptyDocument) {
    WriteBytes(folder_ / "a", "k=1");
    const std::u16string paths[] = {u"", Path(folder_.path()), Path(folder_ / "a") + u'\0' + u"b",
                                    Path(folder_ / "a/b")};
    for (const std::u16string& path : paths) {
        ASSERT_TRUE(Load("k=old"));
        EXPECT_FALSE(ini_.ЗагрузитьФайл(path)) << U8(path);
        EXPECT_EQ(ini_.ПутьКФайлу(), path);
        EXPECT_EQ(Dump(ini_), "[]") << U8(path);
    }
}

// None of these may block the load, or have it read without end or beyond the memory limit.
TEST_F(IniTest, FilesThatAreNotRegularOrTooLargeLoadAnEmptyDocument) {
    const auto fifo = folder_ / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const char* name : {"zero", "urandom", "null"}) {
        std::filesystem::create_symlink(std::string("/dev/") + name, folder_ / name);
    }
    const auto large = folder_ / "large.ini";
    {
        const int fd = ::open(large.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        const bool sized = ::ftruncate(fd, (off_t{16} << 20) + 1) == 0;  // sparse: no disk used
        ::close(fd);
        ASSERT_TRUE(sized);
    }
    for (const char* name : {"fifo", "zero", "urandom", "null", "large.ini"}) {
        const std::u16string path = Path(folder_ / name);
        ASSERT_TRUE(Load("k=old"));
        const int status = RunInChild([&] {
            const long before = PeakMemoryKiB();
            if (ini_.ЗагрузитьФайл(path) || Dump(ini_) != "[]") {
                return 1;
            }
            return PeakMemoryKiB() - before > 64 * 1024 ? 2 : 0;
        });
        // 1: loaded or kept lines; 2: read much of it; 142 (SIGALRM): blocked.
        EXPECT_EQ(status, 0) << name;
    }
}

TEST_F(IniTest, FolderNamedInWindows1251LoadsAndSaves) {
    // "Настройки" and "копия" in Windows-1251, as a disk shared with Windows may hold them.
    const std::string folder = folder_.path().string() + "/\xCD\xE0\xF1\xF2\xF0\xEE\xE9\xEA\xE8";
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    WriteBytes(folder + "/settings.ini", "k=1");
    const std::u16string path = ini::PathFromBytes(folder + "/settings.ini");
    ASSERT_TRUE(ini_.ЗагрузитьФайл(path));
    EXPECT_EQ(ini_.ПутьКФайлу(), path);
    EXPECT_EQ(Dump(ini_), "[] k=1");

    ini_.ПараметрЗначение(u"", u"k", u"2");
    ASSERT_TRUE(ini_.СохранитьФайл());
    EXPECT_EQ(ReadBytes(folder + "/settings.ini"), "k = 2");
    const std::string copy = folder + "/\xEA\xEE\xEF\xE8\xFF.ini";
    ASSERT_TRUE(ini_.СохранитьФайл(ini::PathFromBytes(copy)));
    EXPECT_EQ(ReadBytes(copy), "k = 2");
    EXPECT_EQ(Listing(folder),
              (std::vector<std::string>{"settings.ini", "\xEA\xEE\xEF\xE8\xFF.ini"}));
}

// A lone surrogate once became '?' and so named another file; now it names none.
TEST_F(IniTest, PathsThatStandForNoBytesNameNoFile) {
    WriteBytes(folder_ / "a?", "k=question");
    WriteBytes(folder_ / "a\xC3\xA9", "k=acute");
    const std::u16string folder = Path(folder_.path());
    const std::u16string paths[] = {folder + u"/a\xD800", folder + u"/a\xDFFF",
                                    folder + u"/a\xDC3F", folder + u"/a\xDCC3\xDCA9"};
    ASSERT_TRUE(Load("k=old"));
    const auto before = Listing(folder_.path());
    for (const std::u16string& path : paths) {
        ASSERT_TRUE(Load("k=old"));
        EXPECT_FALSE(ini_.ЗагрузитьФайл(path)) << path.size();
        EXPECT_EQ(ini_.ПутьКФайлу(), path);
        EXPECT_EQ(Dump(ini_), "[]");
        EXPECT_FALSE(ini_.СохранитьФайл(path));
    }
    EXPECT_EQ(Listing(folder_.path()), before);
    EXPECT_EQ(ReadBytes(folder_ / "a?"), "k=question");
    EXPECT_EQ(ReadBytes(folder_ / "a\xC3\xA9"), "k=acute");
}

TEST_F(IniTest, NeverLoadedObjectHasNoDocument) {
    EXPECT_EQ(ini_.ПутьКФайлу(), u"");
    EXPECT_FALSE(ini_.СохранитьФайл(Path(file_)));
    EXPECT_FALSE(std::filesystem::exists(file_));
    EXPECT_FALSE(ini_.ПараметрУдалить(u"", u"k"));
    EXPECT_FALSE(ini_.РазделУдалить(u"A"));

    const std::vector<std::function<void()>> throwing = {
        [&] { ini_.ПараметрЗначение(u"", u"k"); },
        [&] { ini_.ПараметрНазвание(u"", 0); },
        [&] { ini_.ПараметрЗначение(u"", u"k", u"v"); },
        [&] { ini_.ПараметрПереименовать(u"", u"k", u"j"); },
        [&] { ini_.ПараметрДобавить(u"", u"k"); },
        [&] { ini_.РазделНазвание(0); },
        [&] { ini_.РазделПереименовать(u"", u"A"); },
        [&] { ini_.РазделДобавить(u"A"); },
        [&] { ini_.ЗначениеПолучить(u"", 0); },
        [&] { ini_.ЗначениеПоменять(u"", 1, u"v"); },
        [&] { ini_.ЗначениеУдалить(u"", 1); },
        [&] { ini_.ЗначениеДобавить(u"", u"v"); },
    };
    for (std::size_t i = 0; i < throwing.size(); ++i) {
        EXPECT_THROW(throwing[i](), std::out_of_range) << "operation " << i;
    }

    // A reload before any load still creates the empty document.
    EXPECT_FALSE(ini_.ЗановоЗагрузитьФайл());
    EXPECT_EQ(ini_.ПараметрЗначение(u"", u""), u"0");
}

TEST_F(IniTest, CopiesAreIndependentAndOutliveTheOriginal) {
    auto original = std::make_unique<clsINI>();
    WriteBytes(file_, "k=1\r\n[A]\r\nv");
    ASSERT_TRUE(original->ЗагрузитьФайл(Path(file_)));
    clsINI copy = *original;
    original->ПараметрЗначение(u"", u"k", u"2");
    original.reset();
    EXPECT_EQ(Dump(copy), "[] k=1 [A] |v|");

    clsINI assigned;
    assigned = copy;
    clsINI moved = std::move(copy);
    EXPECT_EQ(Dump(assigned), Dump(moved));
}

// --- Encodings -----------------------------------------------------------------------------------

TEST_F(IniTest, ReadsUtf8AndWritesItBack) {
    const std::string file = "Затухание Max = 30\r\n[Цвет]\r\nГолова=зелёная";
    ASSERT_TRUE(Load(file));
    EXPECT_EQ(ini_.ПараметрЗначение(u"", u"Затухание Max"), u"30");
    EXPECT_EQ(ini_.ПараметрЗначение(u"Цвет", u"Голова"), u"зелёная");
    ini_.ПараметрЗначение(u"Цвет", u"Голова", u"中");
    EXPECT_EQ(Saved(), "Затухание Max = 30\r\n[Цвет]\r\nГолова = 中");
}

TEST_F(IniTest, ByteOrderMarkIsNotPartOfTheFirstLineAndIsWrittenAgain) {
    ASSERT_TRUE(Load("\xEF\xBB\xBF[A]\nk=ä"));
    EXPECT_EQ(Dump(ini_), "[] [A] k=ä");
    EXPECT_EQ(Saved(), "\xEF\xBB\xBF[A]\r\nk = ä");
    ASSERT_TRUE(Load("\xEF\xBB\xBF"));
    EXPECT_EQ(Saved(), "");
}

TEST_F(IniTest, OtherFilesAreWindows1251ByteForByte) {
    // Invalid UTF-8 (an overlong form); every byte, 0x98 included, must come back unchanged. The
    // second line holds every other byte and no "=", so it is kept as a value line.
    std::string file = "k=\xC0\x80\x98\xC7\r\n";
    for (int byte = 1; byte < 256; ++byte) {
        if (byte != '\r' && byte != '\n' && byte != '=') {
            file += static_cast<char>(byte);
        }
    }
    ASSERT_TRUE(Load(file));
    EXPECT_EQ(ini_.ПараметрЗначение(u"", u"k"), u"\u0410\u0402\u0098\u0417");
    std::string expected = file;
    expected.replace(0, 2, "k = ");
    EXPECT_EQ(Saved(), expected);
}

TEST_F(IniTest, DocumentOfAnUnreadFileIsWrittenInWindows1251) {
    ASSERT_FALSE(ini_.ЗагрузитьФайл(Path(folder_ / "missing.ini")));
    ASSERT_TRUE(ini_.ПараметрДобавить(u"", u"Ж"));
    ini_.ПараметрЗначение(u"", u"Ж", u"€中");
    EXPECT_EQ(Saved(), "\xC6 = \x88?");
}

// --- Saving --------------------------------------------------------------------------------------

TEST_F(IniTest, EditAndSaveGiveExactBytes) {
    ASSERT_TRUE(Load("a = 1\r\nfree\r\n[S]\r\nb=2\r\n[T]\r\nc=3"));
    ini_.ПараметрЗначение(u"", u"a", u" 10 ");
    ASSERT_TRUE(ini_.ПараметрДобавить(u"S", u"new"));
    ASSERT_TRUE(ini_.ПараметрПереименовать(u"S", u"b", u"bee"));
    ASSERT_TRUE(ini_.ЗначениеДобавить(u"S", u"x=y"));
    ASSERT_TRUE(ini_.РазделУдалить(u"T"));
    ASSERT_TRUE(ini_.РазделДобавить(u"U"));
    ASSERT_TRUE(ini_.ЗначениеПоменять(u"", 1, u"changed"));
    EXPECT_EQ(Saved(), "a =  10 \r\nchanged\r\n[S]\r\nbee = 2\r\nnew = \r\nx=y\r\n[U]");

    // What edits alone can make changes shape when read back.
    ASSERT_TRUE(ini_.ЗагрузитьФайл(Path(folder_ / "saved.ini")));
    EXPECT_EQ(Dump(ini_), "[] a=10 |changed| [S] bee=2 new= x=y [U]");
}

TEST_F(IniTest, SavesSmallDocumentsExactly) {
    ASSERT_TRUE(Load(""));
    EXPECT_EQ(Saved(), "");
    ASSERT_TRUE(ini_.РазделДобавить(u"A"));
    EXPECT_EQ(Saved(), "[A]");
    ASSERT_TRUE(ini_.РазделПереименовать(u"", u"Top"));
    ASSERT_TRUE(ini_.ЗначениеДобавить(u"Top", u"v"));
    EXPECT_EQ(Saved(), "v\r\n[A]");  // the unnamed section's name lives in memory only
}

TEST_F(IniTest, SaveGoesToTheLoadedPathUnlessGivenAnother) {
    ASSERT_TRUE(Load("a longer file than the saved one\r\n[A]"));
    const auto other = folder_ / "other.ini";
    ASSERT_TRUE(ini_.СохранитьФайл(Path(other)));
    EXPECT_EQ(ini_.ПутьКФайлу(), Path(file_));
    ASSERT_TRUE(ini_.ЗначениеПоменять(u"", 1, u"short"));
    ASSERT_TRUE(ini_.СохранитьФайл());
    EXPECT_EQ(ReadBytes(file_), "short\r\n[A]");
    ASSERT_TRUE(ini_.ЗначениеПоменять(u"", 1, u"the longest line of all of them"));
    ASSERT_TRUE(ini_.СохранитьФайл(u""));
    EXPECT_EQ(ReadBytes(file_), "the longest line of all of them\r\n[A]");
    EXPECT_EQ(ReadBytes(other), "a longer file than the saved one\r\n[A]");
}

// The new file that takes the old one's place takes its owner and group too, so that root saving
// a user's file leaves it the user's. Another user can give the file only a group of their own.
TEST_F(IniTest, ReplacedFileKeepsItsOwnerPermissionsAndLinks) {
    ASSERT_TRUE(Load("k=1"));
    uid_t owner = ::geteuid();
    gid_t group = ::getegid();
    if (owner == 0) {
        const passwd* nobody = ::getpwnam("nobody");
        ASSERT_NE(nobody, nullptr);
        owner = nobody->pw_uid;
        group = nobody->pw_gid;
    } else {
        gid_t groups[64];
        const int count = ::getgroups(64, groups);
        for (int i = 0; i < count; ++i) {
            if (groups[i] != group) {
                group = groups[i];
                break;
            }
        }
    }
    ASSERT_EQ(::chown(file_.c_str(), owner, group), 0);
    ASSERT_EQ(::chmod(file_.c_str(), 0640), 0);
    const auto link = folder_ / "link.ini";
    std::filesystem::create_symlink(file_, link);
    ASSERT_TRUE(ini_.СохранитьФайл(Path(link)));
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(ReadBytes(file_), "k = 1");
    struct stat status {};
    ASSERT_EQ(::stat(file_.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0640u);
    EXPECT_EQ(status.st_uid, owner);
    EXPECT_EQ(status.st_gid, group);
}

// Every name of a file with hard links shows the saved text: a rename would replace only one.
TEST_F(IniTest, SaveReachesEveryHardLinkOfTheFile) {
    ASSERT_TRUE(Load("k=1"));
    const auto other = folder_ / "other name.ini";
    std::filesystem::create_hard_link(file_, other);
    ini_.ПараметрЗначение(u"", u"k", u"2");
    ASSERT_TRUE(ini_.СохранитьФайл());
    EXPECT_EQ(ReadBytes(file_), "k = 2");
    EXPECT_EQ(ReadBytes(other), "k = 2");
    EXPECT_EQ(std::filesystem::hard_link_count(file_), 2u);
}

// A file that only its owner may read never stands readable by others while it is saved: a
// reader who opened the new file then would keep reading whatever is written into it. The new
// files are watched as they appear; a loose watch may miss the moment, never invent it.
TEST_F(IniTest, SaveOfAPrivateFileNeverShowsItToOthers) {
    ASSERT_TRUE(Load("password=1"));
    ASSERT_EQ(::chmod(file_.c_str(), 0600), 0);
    const int watch = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, folder_.path().c_str(), IN_CREATE), 0);
    std::atomic<bool> saving{true};
    std::atomic<int> seen{0};
    std::atomic<int> exposed{0};
    std::thread watcher([&] {
        alignas(inotify_event) char buffer[4096];
        while (saving) {
            const ssize_t got = ::read(watch, buffer, sizeof buffer);
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                struct stat status {};
                if (event->len > 0 &&
                    ::stat((folder_.path() / event->name).c_str(), &status) == 0) {
                    ++seen;
                    if ((status.st_mode & 077) != 0) {
                        ++exposed;
                    }
                }
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
    });
    for (int i = 0; i < 300; ++i) {
        ini_.ПараметрЗначение(u"", u"password",
                              std::u16string(u"secret ") + char16_t(u'0' + i % 10));
        ASSERT_TRUE(ini_.СохранитьФайл());
    }
    saving = false;
    watcher.join();
    ::close(watch);
    std::printf("new files caught while they existed: %d of 300\n", seen.load());
    EXPECT_EQ(exposed, 0);
    struct stat status {};
    ASSERT_EQ(::stat(file_.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
}

// A failed save reports false and leaves the folder exactly as it was: the former file whole and
// no temporary file.
TEST_F(IniTest, FailedSaveLeavesEverythingAsItWas) {
    ASSERT_TRUE(Load("k=former"));
    ini_.ПараметрЗначение(u"", u"k", std::u16string(1000, u'x'));
    WriteBytes(folder_ / "plain", "not a folder");
    std::filesystem::create_directory(folder_ / "folder");
    const std::u16string targets[] = {Path(folder_ / "no/such/folder.ini"),
                                      Path(folder_ / "plain/x.ini"), Path(folder_ / "folder"),
                                      Path(folder_.path()) + u"/"};
    const auto before = Listing(folder_.path());
    for (const std::u16string& target : targets) {
        EXPECT_FALSE(ini_.СохранитьФайл(target)) << U8(target);
    }

    // A write that fails half-way: the file size limit stops it after 100 bytes.
    struct rlimit old {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    small.rlim_cur = 100;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool saved = ini_.СохранитьФайл();
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(saved);

    EXPECT_EQ(Listing(folder_.path()), before);
    EXPECT_EQ(ReadBytes(file_), "k=former");
}

// The rename would need only the folder's permission; the file's own mode must count too. Root
// may write any file, so the refusal is tried as nobody, in nobody's own folder.
TEST_F(IniTest, SaveRefusesAFileTheCallerMayNotWrite) {
    ASSERT_TRUE(Load("k=former"));
    ini_.ПараметрЗначение(u"", u"k", u"new");
    ASSERT_EQ(::chmod(file_.c_str(), 0444), 0);
    const auto before = Listing(folder_.path());
    if (::geteuid() == 0) {
        const passwd* nobody = ::getpwnam("nobody");
        ASSERT_NE(nobody, nullptr);
        const uid_t uid = nobody->pw_uid;
        const gid_t gid = nobody->pw_gid;
        ASSERT_EQ(::chown(folder_.path().c_str(), uid, gid), 0);
        ASSERT_EQ(::chown(file_.c_str(), uid, gid), 0);
        const int status = RunInChild([&] {
            if (!BecomeUser(*nobody)) {
                return 10;
            }
            if (::access(folder_.path().c_str(), W_OK | X_OK) != 0) {
                return 11;
            }
            if (ini_.СохранитьФайл()) {
                return 1;
            }
            return ini_.СохранитьФайл(Path(folder_ / "new.ini")) ? 0 : 2;
        });
        ASSERT_NE(status, 10) << "cannot become nobody";
        ASSERT_NE(status, 11) << "nobody cannot reach " << folder_.path()
                              << "; set TMPDIR to a folder that all users may pass";
        // 1: the read-only file was replaced; 2: nobody could not write even a new file there.
        EXPECT_EQ(status, 0);
        EXPECT_EQ(ReadBytes(folder_ / "new.ini"), "k = new");
        std::filesystem::remove(folder_ / "new.ini");
    } else {
        if (::access(file_.c_str(), W_OK) == 0) {
            GTEST_SKIP() << "this user may write a file of mode 0444";
        }
        EXPECT_FALSE(ini_.СохранитьФайл());
    }
    EXPECT_EQ(ReadBytes(file_), "k=former");
    EXPECT_EQ(Listing(folder_.path()), before);
    struct stat status {};
    ASSERT_EQ(::stat(file_.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0444u);
    if (::geteuid() == 0) {
        EXPECT_TRUE(ini_.СохранитьФайл());
        EXPECT_EQ(ReadBytes(file_), "k = new");
    }
}

// A folder may forbid a new file beside the old one, or the rename over it, while the file itself
// may be written: then the save writes the file in place, with the same result as elsewhere. Root
// may write in any folder, so as root the saver is nobody; as another user only the folder the
// user made read-only can be tried.
TEST_F(IniTest, SaveWritesTheFileInPlaceWhereItsFolderForbidsAReplacement) {
    ASSERT_TRUE(Load("k=former"));
    ini_.ПараметрЗначение(u"", u"k", u"new");
    const bool root = ::geteuid() == 0;
    const passwd* nobody = ::getpwnam("nobody");
    ASSERT_TRUE(!root || nobody != nullptr);
    ASSERT_EQ(::chmod(folder_.path().c_str(), 0755), 0);
    const struct {
        const char* what;
        mode_t folderMode;  // the folder belongs to the test, the saver is nobody when it is root
        mode_t fileMode;
        bool saverOwnsFile;
    } cases[] = {
        {"a folder of another user", 0755, 0644, true},
        {"a folder made read-only", 0555, 0600, true},
        {"a sticky folder, the file of another user", 01777, 0666, false},
        // The rename would work, but the new file could not be given the owner back.
        {"the file of another user, written through the saver's group", 0777, 0664, false},
    };
    for (const auto& c : cases) {
        if (!root && ((c.folderMode & S_IWUSR) != 0 || !c.saverOwnsFile)) {
            continue;  // the user's own folder, or a file of another that only root can make
        }
        SCOPED_TRACE(c.what);
        const auto folder = folder_ / std::to_string(&c - cases);
        const auto file = folder / "s.ini";
        ASSERT_TRUE(std::filesystem::create_directory(folder));
        WriteBytes(file, "k=former, longer than the new text");
        if (root) {
            ASSERT_EQ(::chown(file.c_str(), c.saverOwnsFile ? nobody->pw_uid : 0, nobody->pw_gid),
                      0);
        }
        struct stat before {};
        ASSERT_EQ(::chmod(file.c_str(), c.fileMode), 0);
        ASSERT_EQ(::stat(file.c_str(), &before), 0);
        ASSERT_EQ(::chmod(folder.c_str(), c.folderMode), 0);
        const int status = RunInChild([&] {
            if (root && !BecomeUser(*nobody)) {
                return 10;
            }
            if (::access(file.c_str(), W_OK) != 0) {
                return 11;
            }
            // Where the folder forbids new files, none is made in place either.
            if ((c.folderMode & S_IWOTH) == 0 && ini_.СохранитьФайл(Path(folder / "new.ini"))) {
                return 1;
            }
            // A write that fails half-way is reported here too.
            struct rlimit old {};
            ::getrlimit(RLIMIT_FSIZE, &old);
            std::signal(SIGXFSZ, SIG_IGN);
            struct rlimit small = old;
            small.rlim_cur = 3;
            if (::setrlimit(RLIMIT_FSIZE, &small) != 0 || ini_.СохранитьФайл(Path(file)) ||
                ::setrlimit(RLIMIT_FSIZE, &old) != 0) {
                return 2;
            }
            return ini_.СохранитьФайл(Path(file)) ? 0 : 3;
        });
        ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
        ASSERT_NE(status, 10) << "cannot become nobody";
        ASSERT_NE(status, 11) << "the saver cannot reach " << file
                              << "; set TMPDIR to a folder that all users may pass";
        // 1: a new file was made; 2: the failed write was not reported; 3: the save failed.
        EXPECT_EQ(status, 0);
        EXPECT_EQ(ReadBytes(file), "k = new");
        EXPECT_EQ(Listing(folder), std::vector<std::string>{"s.ini"});
        struct stat after {};
        ASSERT_EQ(::stat(file.c_str(), &after), 0);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_uid, before.st_uid);
        EXPECT_EQ(after.st_gid, before.st_gid);
    }
}

// A file mounted over another, the way a container is given its settings, cannot be renamed over;
// the save writes it in place, so the file mounted there gets the text and the one beneath it
// keeps its own. The mount lives in a child's own namespace and ends with it.
TEST_F(IniTest, SaveWritesAFileMountedOverAnotherInPlace) {
    ASSERT_TRUE(Load("k=beneath the mount"));
    ini_.ПараметрЗначение(u"", u"k", u"new");
    const auto mounted = folder_ / "mounted.ini";
    WriteBytes(mounted, "k=former");
    ASSERT_EQ(::chmod(mounted.c_str(), 0640), 0);
    const auto before = Listing(folder_.path());
    const int status = RunInChild([&] {
        if (!EnterOwnMountNamespace() ||
            ::mount(mounted.c_str(), file_.c_str(), nullptr, MS_BIND, nullptr) != 0) {
            return 10;
        }
        if (ReadBytes(file_) != "k=former") {
            return 11;
        }
        return ini_.СохранитьФайл() ? 0 : 1;
    });
    if (status == 10) {
        GTEST_SKIP() << "this process may not mount a file of its own";
    }
    ASSERT_NE(status, 11) << "the mount did not show the mounted file";
    EXPECT_EQ(status, 0);
    EXPECT_EQ(ReadBytes(mounted), "k = new");
    EXPECT_EQ(ReadBytes(file_), "k=beneath the mount");
    EXPECT_EQ(Listing(folder_.path()), before);
    struct stat after {};
    ASSERT_EQ(::stat(mounted.c_str(), &after), 0);
    EXPECT_EQ(after.st_mode & 07777, 0640u);
}

TEST_F(IniTest, SaveToAnEmptyPathFails) {
    ASSERT_FALSE(ini_.ЗагрузитьФайл(u""));
    EXPECT_FALSE(ini_.СохранитьФайл());
    EXPECT_TRUE(ini_.СохранитьФайл(Path(file_)));
}

// --- Parameters ----------------------------------------------------------------------------------

TEST_F(WorkedExampleTest, ParameterNamesByPosition) {
    EXPECT_EQ(ini_.ПараметрНазвание(u"Colours", 0), u"3");
    EXPECT_EQ(ini_.ПараметрНазвание(u"Colours", 3), u"Tail");
    EXPECT_EQ(ini_.ПараметрНазвание(u"", 1), u"Затухание Max");
    EXPECT_EQ(ini_.ПараметрНазвание(u"Empty", 0), u"0");
    EXPECT_EQ(ini_.ПараметрНазвание(u"Missing", 0), u"");
    EXPECT_EQ(ini_.ПараметрНазвание(u"colours", 1), u"");
    EXPECT_THROW(ini_.ПараметрНазвание(u"Colours", 4), std::out_of_range);
    EXPECT_THROW(ini_.ПараметрНазвание(u"Colours", -1), std::out_of_range);
    EXPECT_THROW(ini_.ПараметрНазвание(u"Empty", 1), std::out_of_range);
}

TEST_F(WorkedExampleTest, WritingAValueChangesTheFirstOfItsNameOnly) {
    ini_.ПараметрЗначение(u"Colours", u"Head", u"7");
    ini_.ПараметрЗначение(u"Colours", u"Missing", u"7");
    ini_.ПараметрЗначение(u"Nowhere", u"Head", u"7");
    ini_.ПараметрЗначение(u"Colours", u"", u"7");
    std::string expected = ReadBytes(kGolden / "worked_example.saved.ini");
    expected.replace(expected.find("Head = 200"), 10, "Head = 7");
    EXPECT_EQ(Saved(), expected);
}

TEST_F(WorkedExampleTest, RenamingAParameterRefusesTakenNames) {
    EXPECT_FALSE(ini_.ПараметрПереименовать(u"Colours", u"Tail", u"Head"));
    EXPECT_FALSE(ini_.ПараметрПереименовать(u"Colours", u"Tail", u"Tail"));
    EXPECT_FALSE(ini_.ПараметрПереименовать(u"Colours", u"Missing", u"New"));
    EXPECT_FALSE(ini_.ПараметрПереименовать(u"Missing", u"Head", u"New"));
    EXPECT_TRUE(ini_.ПараметрПереименовать(u"Colours", u"Head", u"Top"));
    EXPECT_TRUE(ini_.ПараметрПереименовать(u"Colours", u"Tail", u"tail"));
    EXPECT_TRUE(ini_.ПараметрПереименовать(u"Colours", u"tail", u"Затухание Max"));
    EXPECT_EQ(Dump(ini_),
              "[] Затухание Max=25 || [Colours] Top=200 Head=200 Затухание Max=a=b | [x]| "
              "[Empty]");
}

TEST_F(WorkedExampleTest, DeletingAParameterRemovesEveryOneOfItsName) {
    EXPECT_TRUE(ini_.ПараметрУдалить(u"Colours", u"Head"));
    EXPECT_EQ(ini_.ПараметрНазвание(u"Colours", 0), u"1");
    EXPECT_EQ(ini_.ПараметрНазвание(u"Colours", 1), u"Tail");
    EXPECT_FALSE(ini_.ПараметрУдалить(u"Colours", u"Head"));
    EXPECT_FALSE(ini_.ПараметрУдалить(u"Empty", u"x"));
    EXPECT_FALSE(ini_.ПараметрУдалить(u"Missing", u"Tail"));
    EXPECT_TRUE(ini_.ПараметрУдалить(u"", u"Затухание Max"));
    EXPECT_EQ(Dump(ini_), "[] || [Colours] Tail=a=b | [x]| [Empty]");
}

TEST_F(IniTest, DeletingAParameterMovesTheLaterOnesUp) {
    ASSERT_TRUE(Load("a=1\r\nb=2\r\nc=3"));
    ASSERT_TRUE(ini_.ПараметрУдалить(u"", u"b"));
    EXPECT_EQ(ini_.ПараметрНазвание(u"", 2), u"c");
    EXPECT_EQ(ini_.ПараметрЗначение(u"", u""), u"2");
}

TEST_F(WorkedExampleTest, AddingAParameterRefusesItsNameTwice) {
    EXPECT_TRUE(ini_.ПараметрДобавить(u"Empty", u"New"));
    EXPECT_EQ(ini_.ПараметрНазвание(u"Empty", 1), u"New");
    EXPECT_EQ(ini_.ПараметрЗначение(u"Empty", u"New"), u"");
    EXPECT_FALSE(ini_.ПараметрДобавить(u"Colours", u"Tail"));
    EXPECT_TRUE(ini_.ПараметрДобавить(u"Colours", u"tail"));
    EXPECT_FALSE(ini_.ПараметрДобавить(u"Missing", u"x"));
    EXPECT_EQ(ini_.РазделНазвание(0), u"2");
    EXPECT_TRUE(ini_.ПараметрДобавить(u"Empty", u"spaced "));
    EXPECT_EQ(ini_.ПараметрЗначение(u"Empty", u"spaced"), u"");
    ini_.ПараметрЗначение(u"Empty", u"spaced ", u"v");
    EXPECT_EQ(ini_.ПараметрЗначение(u"Empty", u"spaced "), u"v");
}

// --- Sections ------------------------------------------------------------------------------------

TEST_F(WorkedExampleTest, SectionNamesByPosition) {
    EXPECT_EQ(ini_.РазделНазвание(0), u"2");
    EXPECT_EQ(ini_.РазделНазвание(1), u"Colours");
    EXPECT_EQ(ini_.РазделНазвание(2), u"Empty");
    EXPECT_THROW(ini_.РазделНазвание(3), std::out_of_range);
    EXPECT_THROW(ini_.РазделНазвание(-1), std::out_of_range);
}

TEST_F(WorkedExampleTest, AddingAndRenamingSectionsRefuseTakenNames) {
    EXPECT_FALSE(ini_.РазделДобавить(u"Empty"));
    EXPECT_FALSE(ini_.РазделДобавить(u""));
    EXPECT_TRUE(ini_.РазделДобавить(u"New"));
    EXPECT_TRUE(ini_.РазделДобавить(u"empty"));
    EXPECT_FALSE(ini_.РазделПереименовать(u"Colours", u"Empty"));
    EXPECT_FALSE(ini_.РазделПереименовать(u"Colours", u"Colours"));
    EXPECT_FALSE(ini_.РазделПереименовать(u"Missing", u"X"));
    EXPECT_TRUE(ini_.РазделПереименовать(u"Colours", u"Paint"));
    EXPECT_EQ(Dump(ini_),
              "[] Затухание Max=25 || [Paint] Head=200 Head=200 Tail=a=b | [x]| [Empty] [New] "
              "[empty]");
}

TEST_F(WorkedExampleTest, RenamedUnnamedSectionStaysAtPositionZero) {
    EXPECT_TRUE(ini_.РазделПереименовать(u"", u"Top"));
    EXPECT_EQ(ini_.ПараметрЗначение(u"Top", u"Затухание Max"), u"25");
    EXPECT_EQ(ini_.ПараметрЗначение(u"", u""), u"");
    EXPECT_EQ(ini_.РазделНазвание(0), u"2");
    EXPECT_FALSE(ini_.РазделУдалить(u"Top"));
    EXPECT_TRUE(ini_.РазделДобавить(u""));
    EXPECT_EQ(ini_.РазделНазвание(3), u"");
    EXPECT_TRUE(ini_.ЗначениеДобавить(u"", u"late"));
    EXPECT_EQ(Saved(), ReadBytes(kGolden / "worked_example.saved.ini") + "\r\n[]\r\nlate");
}

TEST_F(WorkedExampleTest, DeletingASectionDropsAllItHolds) {
    EXPECT_TRUE(ini_.РазделУдалить(u"Colours"));
    EXPECT_EQ(Dump(ini_), "[] Затухание Max=25 || [Empty]");
    EXPECT_FALSE(ini_.РазделУдалить(u"Colours"));
    EXPECT_FALSE(ini_.РазделУдалить(u""));
}

// --- Value lines ---------------------------------------------------------------------------------

TEST_F(WorkedExampleTest, ValueLinesByPosition) {
    EXPECT_EQ(ini_.ЗначениеПолучить(u"", 0), u"1");
    EXPECT_EQ(ini_.ЗначениеПолучить(u"", 1), u"");
    EXPECT_EQ(ini_.ЗначениеПолучить(u"Colours", 1), u" [x]");
    EXPECT_EQ(ini_.ЗначениеПолучить(u"Empty", 0), u"0");
    EXPECT_EQ(ini_.ЗначениеПолучить(u"Missing", 0), u"");
    EXPECT_EQ(ini_.ЗначениеПолучить(u"Missing", 1), u"");
    EXPECT_THROW(ini_.ЗначениеПолучить(u"Colours", 2), std::out_of_range);
    EXPECT_THROW(ini_.ЗначениеПолучить(u"Colours", -1), std::out_of_range);
    EXPECT_THROW(ini_.ЗначениеПолучить(u"Empty", 1), std::out_of_range);
}

TEST_F(WorkedExampleTest, ChangingAValueLineNeedsItsPosition) {
    EXPECT_TRUE(ini_.ЗначениеПоменять(u"Colours", 1, u"y"));
    EXPECT_EQ(ini_.ЗначениеПолучить(u"Colours", 1), u"y");
    EXPECT_THROW(ini_.ЗначениеПоменять(u"Colours", 2, u"z"), std::out_of_range);
    EXPECT_THROW(ini_.ЗначениеПоменять(u"Colours", 0, u"z"), std::out_of_range);
    EXPECT_THROW(ini_.ЗначениеПоменять(u"Colours", -1, u"z"), std::out_of_range);
    EXPECT_FALSE(ini_.ЗначениеПоменять(u"Missing", 1, u"z"));
    EXPECT_EQ(Dump(ini_),
              "[] Затухание Max=25 || [Colours] Head=200 Head=200 Tail=a=b |y| [Empty]");
}

TEST_F(WorkedExampleTest, AddingAndDeletingValueLines) {
    EXPECT_TRUE(ini_.ЗначениеДобавить(u"Empty", u"a"));
    EXPECT_TRUE(ini_.ЗначениеДобавить(u"Empty", u"a"));
    EXPECT_TRUE(ini_.ЗначениеДобавить(u"Empty", u"c"));
    EXPECT_FALSE(ini_.ЗначениеДобавить(u"Missing", u"a"));
    EXPECT_TRUE(ini_.ЗначениеУдалить(u"Empty", 2));
    EXPECT_EQ(ini_.ЗначениеПолучить(u"Empty", 0), u"2");
    EXPECT_EQ(ini_.ЗначениеПолучить(u"Empty", 2), u"c");

    EXPECT_TRUE(ini_.ЗначениеУдалить(u"Colours", 1));
    EXPECT_EQ(ini_.ЗначениеПолучить(u"Colours", 0), u"0");
    EXPECT_THROW(ini_.ЗначениеУдалить(u"Colours", 1), std::out_of_range);
    EXPECT_THROW(ini_.ЗначениеУдалить(u"Empty", 0), std::out_of_range);
    EXPECT_THROW(ini_.ЗначениеУдалить(u"Empty", 3), std::out_of_range);
    EXPECT_FALSE(ini_.ЗначениеУдалить(u"Missing", 1));
    EXPECT_EQ(Dump(ini_),
              "[] Затухание Max=25 || [Colours] Head=200 Head=200 Tail=a=b [Empty] |a| |c|");
}

// --- The 16-bit bound ----------------------------------------------------------------------------

std::string Lines(int count, const std::string& prefix, const std::string& suffix = "") {
    std::string lines;
    for (int i = 1; i <= count; ++i) {
        lines += prefix + std::to_string(i) + suffix + "\r\n";
    }
    return lines;
}

TEST_F(IniTest, FullListsWorkAndRefuseOneMore) {
    ASSERT_TRUE(
        Load(Lines(32766, "[s", "]") + "[full]\r\n" + Lines(32767, "p", "=v") + Lines(32767, "v")));
    EXPECT_EQ(ini_.РазделНазвание(0), u"32767");
    EXPECT_EQ(ini_.РазделНазвание(32767), u"full");
    EXPECT_EQ(ini_.ПараметрНазвание(u"full", 32767), u"p32767");
    EXPECT_EQ(ini_.ЗначениеПолучить(u"full", 32767), u"v32767");

    EXPECT_THROW(ini_.РазделДобавить(u"more"), std::overflow_error);
    EXPECT_THROW(ini_.ПараметрДобавить(u"full", u"more"), std::overflow_error);
    EXPECT_THROW(ini_.ЗначениеДобавить(u"full", u"more"), std::overflow_error);
    EXPECT_FALSE(ini_.РазделДобавить(u"full"));  // a refused name is no add at all

    const std::string saved = Saved();
    ASSERT_TRUE(Load(saved));
    EXPECT_EQ(Saved(), saved);

    EXPECT_TRUE(ini_.ЗначениеУдалить(u"full", 32767));
    EXPECT_TRUE(ini_.ПараметрУдалить(u"full", u"p1"));
    EXPECT_TRUE(ini_.РазделУдалить(u"s1"));
    EXPECT_TRUE(ini_.РазделДобавить(u"more"));
    EXPECT_EQ(ini_.РазделНазвание(32767), u"more");
}

TEST_F(IniTest, LoadStopsAtTheLineThatWouldPassTheBound) {
    const struct {
        std::string file;
        std::function<void(const clsINI&)> check;
    } cases[] = {
        {Lines(32768, "[s", "]") + "late=1",
         [](const clsINI& ini) {
             EXPECT_EQ(ini.РазделНазвание(0), u"32767");
             EXPECT_EQ(ini.ПараметрЗначение(u"s32767", u""), u"0");
         }},
        {Lines(32768, "p", "=v") + "[A]",
         [](const clsINI& ini) {
             EXPECT_EQ(ini.ПараметрЗначение(u"", u""), u"32767");
             EXPECT_EQ(ini.РазделНазвание(0), u"0");
         }},
        {"[A]\r\n" + Lines(32768, "v"),
         [](const clsINI& ini) { EXPECT_EQ(ini.ЗначениеПолучить(u"A", 0), u"32767"); }},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(Load(c.file));
        c.check(ini_);
    }
}

}  // namespace
