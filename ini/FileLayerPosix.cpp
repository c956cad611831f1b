// The file layer on POSIX systems: paths are bytes, and a save keeps the former file's
// permissions, owner, group and links.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "ini/FileLayer.h"
#include "ini/PathBytes.h"

namespace ini {

namespace {

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    void Reset(int fd) {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        fd_ = fd;
    }
    // Closes now so that an error of the close (delayed write errors) can be reported.
    bool Close() {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

private:
    int fd_;
};

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// A new file beside the target that is removed again unless it was renamed into place.
class TemporaryFile {
public:
    TemporaryFile(const std::string& folder, mode_t mode) : fd_(-1), error_(0) {
        static std::atomic<unsigned> counter{0};
        for (int attempt = 0; attempt < 100 && !fd_.valid(); ++attempt) {
            const auto clock = static_cast<unsigned long long>(
                std::chrono::steady_clock::now().time_since_epoch().count());
            path_ = folder + "/.ini-save-" + std::to_string(::getpid()) + "-" +
                    std::to_string(counter++) + "-" + std::to_string(clock % 1000000007ULL);
            const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
            if (fd >= 0) {
                fd_.Reset(fd);
            } else if (errno != EEXIST) {
                break;
            }
        }
        if (!fd_.valid()) {
            error_ = errno;
            path_.clear();
        }
    }
    ~TemporaryFile() {
        if (!path_.empty()) {
            ::unlink(path_.c_str());
        }
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    FileDescriptor& descriptor() { return fd_; }
    // The errno of the failed creation or rename.
    int error() const { return error_; }
    bool RenameTo(const std::string& target) {
        if (::rename(path_.c_str(), target.c_str()) != 0) {
            error_ = errno;
            return false;
        }
        path_.clear();
        return true;
    }

private:
    FileDescriptor fd_;
    std::string path_;
    int error_;
};

// Whether writing over the target in place is worth trying after the new file could not be made
// or renamed with that errno. The folder's refusals (EACCES, EPERM, EROFS), a file mounted over
// another (EBUSY, EXDEV) and the like leave the target itself open to a write; a storage or a
// process that ran short would most likely fail that write too, which would then cut the file.
bool InPlaceMayWork(int error) {
    switch (error) {
        case ENOSPC:
        case EDQUOT:
        case EIO:
        case ENOMEM:
        case EMFILE:
        case ENFILE:
            return false;
        default:
            return true;
    }
}

enum class Replacement { kDone, kFailed, kRefused };

// Writes the bytes to a new file beside the target and renames it over the target; kRefused when
// that way is closed but writing in place may not be. former is the target's status, or null when
// there is none.
Replacement ReplaceThroughNewFile(const std::string& folder, const std::string& target,
                                  const struct stat* former, std::string_view bytes) {
    // A rename would replace the file under one of its names only, and the others would keep
    // the former text.
    if (former != nullptr && former->st_nlink > 1) {
        return Replacement::kRefused;
    }
    // Until it has the former file's permissions the new file is the saver's alone: one that
    // others may not read must not be opened by them in between.
    TemporaryFile temporary(folder, former != nullptr ? 0600 : 0666);
    FileDescriptor& file = temporary.descriptor();
    if (!file.valid()) {
        return InPlaceMayWork(temporary.error()) ? Replacement::kRefused : Replacement::kFailed;
    }
    if (former != nullptr) {
        // The new file takes the place of the old one, so it keeps the old one's owner and group,
        // or a save by root or by a member of the file's group would take it over. Only root may
        // give a file away, and a user namespace cannot name every id; where they cannot be
        // given, writing in place keeps them. The owner goes first, as its change clears the
        // set-id bits.
        struct stat created;
        if (::fstat(file.get(), &created) != 0) {
            return Replacement::kFailed;
        }
        if ((created.st_uid != former->st_uid || created.st_gid != former->st_gid) &&
            ::fchown(file.get(), former->st_uid, former->st_gid) != 0) {
            return Replacement::kRefused;
        }
        if (::fchmod(file.get(), former->st_mode & 07777) != 0) {
            return Replacement::kFailed;
        }
    }
    if (!WriteAll(file.get(), bytes) || ::fsync(file.get()) != 0 || !file.Close()) {
        return Replacement::kFailed;
    }
    if (temporary.RenameTo(target)) {
        return Replacement::kDone;
    }
    return InPlaceMayWork(temporary.error()) ? Replacement::kRefused : Replacement::kFailed;
}

// Writes the bytes over the existing target itself, which keeps its owner, permissions and any
// mount on it, but may be left cut by a write that fails part way.
bool WriteInPlace(const std::string& target, std::string_view bytes) {
    // Without O_CREAT only a file that is there is written; O_NONBLOCK refuses at once a FIFO put
    // in its place since the stat, where a plain open would wait for a reader.
    FileDescriptor file(::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    struct stat status;
    if (!file.valid() || ::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode)) {
        return false;
    }
    // The new bytes go over the old ones before the rest is cut off, so that the file never
    // stands empty between the two.
    return WriteAll(file.get(), bytes) &&
           ::ftruncate(file.get(), static_cast<off_t>(bytes.size())) == 0 &&
           ::fsync(file.get()) == 0 && file.Close();
}

// A link to a file is kept and the file it names is replaced; a dangling link is replaced itself.
std::string ResolveTarget(const std::string& path) {
    struct stat link;
    if (::lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) {
        return path;
    }
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (resolved == nullptr) {
        return path;
    }
    std::string result(resolved);
    std::free(resolved);
    return result;
}

}  // namespace

std::optional<std::string> ReadWholeFile(std::u16string_view name, std::size_t limit) {
    const std::optional<std::string> path = PathToBytes(name);
    if (!path) {
        return std::nullopt;
    }
    // Without O_NONBLOCK the open of a FIFO waits for a writer that may never come.
    FileDescriptor file(::open(path->c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (!file.valid()) {
        return std::nullopt;
    }
    // Devices and FIFOs may never end (/dev/zero behind a link), and a settings file is none.
    struct stat status;
    if (::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_size < 0 ||
        static_cast<std::uintmax_t>(status.st_size) > limit) {
        return std::nullopt;
    }
    const int flags = ::fcntl(file.get(), F_GETFL);
    if (flags < 0 || ::fcntl(file.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) {
        return std::nullopt;
    }
    // One byte more than the size tells at once whether the file grew since the stat; files that
    // report size 0 (those of /proc) grow the buffer as they are read, up to one byte past the
    // limit, which tells that they pass it.
    const std::size_t most = limit == SIZE_MAX ? limit : limit + 1;
    std::string bytes(std::min(static_cast<std::size_t>(status.st_size) + 1, most), '\0');
    std::size_t filled = 0;
    for (;;) {
        if (filled == bytes.size()) {
            if (filled == most) {
                return std::nullopt;
            }
            bytes.resize(bytes.size() > most / 2
                             ? most
                             : std::min(std::max<std::size_t>(bytes.size() * 2, 4096), most));
        }
        const ssize_t got = ::read(file.get(), bytes.data() + filled, bytes.size() - filled);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return std::nullopt;
        }
        if (got == 0) {
            break;
        }
        filled += static_cast<std::size_t>(got);
    }
    bytes.resize(filled);
    return bytes;
}

bool ReplaceWholeFile(std::u16string_view name, std::string_view bytes) {
    const std::optional<std::string> path = PathToBytes(name);
    if (!path || path->empty() || path->back() == '/') {
        return false;
    }
    const std::string target = ResolveTarget(*path);
    const std::size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string(".")
                               : slash == 0               ? std::string("/")
                                                          : target.substr(0, slash);
    struct stat status;
    const bool exists = ::stat(target.c_str(), &status) == 0;
    if (exists && !S_ISREG(status.st_mode)) {
        return false;
    }
    // The rename asks only the folder's permission; a file its owner made read-only must stay.
    // The effective ids decide, as they would for an open, so root may still replace it.
    if (exists && ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) {
        return false;
    }
    const Replacement replacement =
        ReplaceThroughNewFile(folder, target, exists ? &status : nullptr, bytes);
    if (replacement != Replacement::kRefused) {
        return replacement == Replacement::kDone;
    }
    // The folder forbids a new file there or the rename over the old one, while the file itself
    // may be writable: the user's file in a folder of root's, another's file in a sticky folder,
    // a file mounted over another. Writing in place gives the save the result it would have had.
    return exists && WriteInPlace(target, bytes);
}

}  // namespace ini
