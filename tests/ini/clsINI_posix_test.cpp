// The settings document where only POSIX systems can show it: files that are not regular, byte
// paths, owners, permissions, links, mounts and other users.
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

#include <atomic>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "ini/PathBytes.h"
#include "ini/clsINI.h"
#include "tests/ini/IniTest.h"
#include "tests/ini/TestFiles.h"

namespace {

using namespace ini::testing;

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

}  // namespace
