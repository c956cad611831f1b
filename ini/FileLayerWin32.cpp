// The file layer on Windows: the wide file API, with paths as the UTF-16 names they are.
#include "ini/FileLayer.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <utility>

#include "ini/FileLayerWin32.h"

namespace ini {

namespace {

// What the seam makes the saves of this thread meet; nothing, unless a test sets it.
thread_local win32::SaveFaults saveFaults;

class Handle {
public:
    explicit Handle(HANDLE handle) : handle_(handle) {}
    ~Handle() {
        if (valid()) {
            ::CloseHandle(handle_);
        }
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;

    HANDLE get() const { return handle_; }
    bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
    // Closes now, so that a write the system held back and then failed is reported.
    bool Close() {
        const HANDLE handle = handle_;
        handle_ = INVALID_HANDLE_VALUE;
        return ::CloseHandle(handle) != 0;
    }

private:
    HANDLE handle_;
};

// The system's name for the path, or nothing for a path that names no file: U+0000 would end the
// name early, so that it named another file.
std::optional<std::wstring> SystemName(std::u16string_view path) {
    if (path.empty() || path.find(u'\0') != std::u16string_view::npos) {
        return std::nullopt;
    }
    return std::wstring(path.begin(), path.end());
}

bool IsSeparator(wchar_t c) {
    return c == L'\\' || c == L'/';
}

// Where the name of the file begins: past the last separator, or past the drive of "C:name".
std::size_t NameStart(const std::wstring& path) {
    const std::size_t separator = path.find_last_of(L"\\/");
    if (separator != std::wstring::npos) {
        return separator + 1;
    }
    return path.size() >= 2 && path[1] == L':' ? 2 : 0;
}

// Only files on a disk are settings files: a pipe or a console may keep a read waiting for
// ever, and a device such as NUL holds nothing.
bool IsDiskFile(HANDLE file) {
    return ::GetFileType(file) == FILE_TYPE_DISK;
}

bool WriteAll(HANDLE file, std::string_view bytes) {
    // Far below DWORD's range, and a whole settings file at once.
    constexpr std::size_t kLargestWrite = std::size_t{1} << 30;
    std::size_t written = 0;
    while (written < bytes.size()) {
        std::size_t length = std::min(bytes.size() - written, kLargestWrite);
        if (saveFaults.writeLimit) {
            const std::size_t room =
                *saveFaults.writeLimit > written ? *saveFaults.writeLimit - written : 0;
            if (room == 0) {
                ::SetLastError(ERROR_DISK_FULL);
                return false;
            }
            length = std::min(length, room);
        }
        DWORD done = 0;
        if (!::WriteFile(file, bytes.data() + written, static_cast<DWORD>(length), &done,
                         nullptr)) {
            return false;
        }
        // A file on a disk takes every byte or fails; a write that takes none would loop for
        // ever.
        if (done == 0) {
            ::SetLastError(ERROR_WRITE_FAULT);
            return false;
        }
        written += done;
    }
    return true;
}

// The path that the open file has at its end, links followed, or nothing when the system cannot
// tell it (some network file systems).
std::optional<std::wstring> FinalPath(HANDLE file) {
    std::wstring path(MAX_PATH, L'\0');
    for (int attempt = 0; attempt < 3; ++attempt) {
        const DWORD length = ::GetFinalPathNameByHandleW(
            file, path.data(), static_cast<DWORD>(path.size()), FILE_NAME_NORMALIZED);
        if (length == 0) {
            return std::nullopt;
        }
        // A buffer too short is told the length it needs, the final U+0000 included.
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(length);
    }
    return std::nullopt;
}

// A new file beside the target, deleted again unless it was moved over the target.
class NewFile {
public:
    NewFile(const std::wstring& target, DWORD attributes)
        : file_(CreateBeside(target, attributes, name_)) {}
    ~NewFile() {
        if (file_.valid()) {
            file_.Close();
        }
        if (!name_.empty()) {
            ::DeleteFileW(name_.c_str());
        }
    }
    NewFile(const NewFile&) = delete;
    NewFile& operator=(const NewFile&) = delete;

    bool valid() const { return file_.valid(); }
    HANDLE handle() const { return file_.get(); }
    bool Close() { return file_.Close(); }

    // Moves the closed file over the target in one step: the target shows either its former
    // bytes or all of the new ones, and the move itself is on disk before this returns.
    bool MoveOver(const std::wstring& target) {
        if (saveFaults.failReplace) {
            ::SetLastError(ERROR_SHARING_VIOLATION);
            return false;
        }
        if (!::MoveFileExW(name_.c_str(), target.c_str(),
                           MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
            return false;
        }
        name_.clear();
        return true;
    }

private:
    // Creates the file under a name of its own, which it puts in name: another process may save
    // beside the same file, and under Wine process ids repeat across server restarts.
    static HANDLE CreateBeside(const std::wstring& target, DWORD attributes, std::wstring& name) {
        static std::atomic<std::uint32_t> counter{0};
        const std::size_t nameStart = NameStart(target);
        const std::wstring stem =
            target.substr(0, nameStart) + L"~" + target.substr(nameStart) + L".";
        for (int attempt = 0; attempt < 100; ++attempt) {
            const std::uint64_t unique = (std::uint64_t{::GetCurrentProcessId()} << 32) ^
                                         (::GetTickCount64() << 12) ^ counter++;
            std::wstring candidate = stem + std::to_wstring(unique) + L".tmp";
            const HANDLE file = ::CreateFileW(candidate.c_str(), GENERIC_WRITE, 0, nullptr,
                                              CREATE_NEW, attributes, nullptr);
            if (file != INVALID_HANDLE_VALUE) {
                name = std::move(candidate);
                return file;
            }
            if (::GetLastError() != ERROR_FILE_EXISTS) {
                break;
            }
        }
        return INVALID_HANDLE_VALUE;
    }

    // Set while the file exists under it; first, as file_'s creation fills it.
    std::wstring name_;
    Handle file_;
};

bool ReplaceThroughNewFile(const std::wstring& target, DWORD attributes, std::string_view bytes) {
    NewFile file(target, attributes);
    return file.valid() && WriteAll(file.handle(), bytes) && ::FlushFileBuffers(file.handle()) &&
           file.Close() && file.MoveOver(target);
}

// Writes the bytes over the target itself, which every one of its names then shows, but which a
// write that fails part way leaves cut.
bool WriteInPlace(const std::wstring& target, std::string_view bytes) {
    Handle file(::CreateFileW(target.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    // The new bytes go over the old ones before the rest is cut off, so that the file never
    // stands empty between the two.
    return file.valid() && IsDiskFile(file.get()) && WriteAll(file.get(), bytes) &&
           ::SetEndOfFile(file.get()) && ::FlushFileBuffers(file.get()) && file.Close();
}

}  // namespace

namespace win32 {

SaveFaults SetSaveFaults(const SaveFaults& faults) {
    return std::exchange(saveFaults, faults);
}

}  // namespace win32

std::optional<std::string> ReadWholeFile(std::u16string_view path, std::size_t limit) {
    const std::optional<std::wstring> name = SystemName(path);
    if (!name) {
        return std::nullopt;
    }
    // A folder needs FILE_FLAG_BACKUP_SEMANTICS to be opened, so it fails here.
    Handle file(::CreateFileW(name->c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    LARGE_INTEGER size{};
    if (!file.valid() || !IsDiskFile(file.get()) || !::GetFileSizeEx(file.get(), &size) ||
        size.QuadPart < 0 || static_cast<std::uint64_t>(size.QuadPart) > limit) {
        return std::nullopt;
    }
    // The size's bytes and one more, in reads of at most a step: a read that is not cut short
    // means that the file grew since its size was read, and such a file is read on to its end,
    // and refused as soon as it passes the limit.
    constexpr std::size_t kStep = std::size_t{16} << 20;
    std::string bytes;
    std::size_t wanted = std::min(static_cast<std::size_t>(size.QuadPart), kStep) + 1;
    for (;;) {
        const std::size_t filled = bytes.size();
        bytes.resize(filled + wanted);
        DWORD got = 0;
        if (!::ReadFile(file.get(), bytes.data() + filled, static_cast<DWORD>(wanted), &got,
                        nullptr)) {
            return std::nullopt;
        }
        bytes.resize(filled + got);
        if (bytes.size() > limit) {
            return std::nullopt;
        }
        // A read of a file on a disk stops short only at its end.
        if (got < wanted) {
            return bytes;
        }
        wanted = std::min(kStep, limit - bytes.size()) + 1;
    }
}

bool ReplaceWholeFile(std::u16string_view path, std::string_view bytes) {
    const std::optional<std::wstring> name = SystemName(path);
    if (!name || IsSeparator(name->back())) {
        return false;
    }
    std::wstring target = *name;
    DWORD attributes = FILE_ATTRIBUTE_NORMAL;
    bool severalNames = false;
    {
        // Opened only to learn what the target is: FILE_FLAG_BACKUP_SEMANTICS opens a folder too,
        // which is then refused, and the handle shares everything so that no other program is
        // stopped by it.
        Handle former(::CreateFileW(target.c_str(), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
        if (former.valid()) {
            BY_HANDLE_FILE_INFORMATION status{};
            if (!::GetFileInformationByHandle(former.get(), &status) || !IsDiskFile(former.get()) ||
                (status.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
                return false;
            }
            // The move asks only the folder's permission, and under Wine as root even an open
            // for writing succeeds: a file made read-only must stay as it is all the same.
            if ((status.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0) {
                return false;
            }
            const DWORD kept = status.dwFileAttributes &
                               (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED);
            attributes = kept != 0 ? kept : FILE_ATTRIBUTE_NORMAL;
            severalNames = status.nNumberOfLinks > 1;
            // The move would replace a link with a plain file and leave the file it names as it
            // was; the file at the link's end is the one to replace.
            target = FinalPath(former.get()).value_or(target);
        } else if (::GetLastError() != ERROR_FILE_NOT_FOUND) {
            return false;
        }
    }
    // A move would give the new text to one of the names only, the others keeping the former.
    if (severalNames) {
        return WriteInPlace(target, bytes);
    }
    return ReplaceThroughNewFile(target, attributes, bytes);
}

}  // namespace ini
