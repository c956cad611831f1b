#include "ini/TextFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "ini/Windows1251.h"

namespace ini {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

std::u16string DecodeWindows1251(std::string_view bytes) {
    std::u16string text(bytes.size(), u'\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        text[i] = Windows1251ToUnicode(static_cast<std::uint8_t>(bytes[i]));
    }
    return text;
}

bool IsContinuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// Decodes strict UTF-8 into text; returns false at the first sequence that is not.
bool DecodeUtf8(std::string_view bytes, std::u16string& text, bool& sawHighByte) {
    text.resize(bytes.size());  // never longer: each char16_t takes at least one byte
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* const end = p + bytes.size();
    char16_t* out = text.data();
    sawHighByte = false;
    while (p < end) {
        // Runs of ASCII dominate settings files; test them eight bytes at a time.
        while (end - p >= 8) {
            std::uint64_t word;
            std::memcpy(&word, p, sizeof word);
            if ((word & 0x8080808080808080ULL) != 0) {
                break;
            }
            for (int i = 0; i < 8; ++i) {
                out[i] = p[i];
            }
            p += 8;
            out += 8;
        }
        if (p == end) {
            break;
        }
        const unsigned lead = *p;
        if (lead < 0x80) {
            *out++ = static_cast<char16_t>(lead);
            ++p;
            continue;
        }
        sawHighByte = true;
        const std::ptrdiff_t left = end - p;
        if (lead < 0xC2) {  // a continuation byte alone, or an overlong two-byte form
            return false;
        }
        if (lead < 0xE0) {
            if (left < 2 || !IsContinuation(p[1])) {
                return false;
            }
            *out++ = static_cast<char16_t>(((lead & 0x1F) << 6) | (p[1] & 0x3F));
            p += 2;
            continue;
        }
        if (lead < 0xF0) {
            // E0 must not encode below U+0800; ED must not encode surrogates.
            const unsigned low = lead == 0xE0 ? 0xA0 : 0x80;
            const unsigned high = lead == 0xED ? 0x9F : 0xBF;
            if (left < 3 || p[1] < low || p[1] > high || !IsContinuation(p[2])) {
                return false;
            }
            *out++ =
                static_cast<char16_t>(((lead & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F));
            p += 3;
            continue;
        }
        if (lead < 0xF5) {
            // F0 must not encode below U+10000; F4 must not pass U+10FFFF.
            const unsigned low = lead == 0xF0 ? 0x90 : 0x80;
            const unsigned high = lead == 0xF4 ? 0x8F : 0xBF;
            if (left < 4 || p[1] < low || p[1] > high || !IsContinuation(p[2]) ||
                !IsContinuation(p[3])) {
                return false;
            }
            const std::uint32_t code = (((lead & 0x07) << 18) | ((p[1] & 0x3F) << 12) |
                                        ((p[2] & 0x3F) << 6) | (p[3] & 0x3F)) -
                                       0x10000;
            *out++ = static_cast<char16_t>(0xD800 + (code >> 10));
            *out++ = static_cast<char16_t>(0xDC00 + (code & 0x3FF));
            p += 4;
            continue;
        }
        return false;
    }
    text.resize(static_cast<std::size_t>(out - text.data()));
    return true;
}

bool IsSurrogatePair(std::u16string_view text, std::size_t i) {
    return text[i] >= 0xD800 && text[i] < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
           text[i + 1] <= 0xDFFF;
}

void AppendUtf8(std::string& out, std::u16string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const std::uint32_t unit = text[i];
        if (unit < 0x80) {
            out += static_cast<char>(unit);
        } else if (unit < 0x800) {
            out += static_cast<char>(0xC0 | (unit >> 6));
            out += static_cast<char>(0x80 | (unit & 0x3F));
        } else if (unit < 0xD800 || unit > 0xDFFF) {
            out += static_cast<char>(0xE0 | (unit >> 12));
            out += static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (unit & 0x3F));
        } else if (IsSurrogatePair(text, i)) {
            const std::uint32_t code = 0x10000 + ((unit - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            out += static_cast<char>(0xF0 | (code >> 18));
            out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
            ++i;
        } else {
            out += '?';
        }
    }
}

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
    TemporaryFile(const std::string& folder, mode_t mode) : fd_(-1) {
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
    bool RenameTo(const std::string& target) {
        if (::rename(path_.c_str(), target.c_str()) != 0) {
            return false;
        }
        path_.clear();
        return true;
    }

private:
    FileDescriptor fd_;
    std::string path_;
};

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

std::optional<std::string> PathToUtf8(std::u16string_view path) {
    if (path.find(u'\0') != std::u16string_view::npos) {
        return std::nullopt;
    }
    std::string utf8;
    utf8.reserve(path.size());
    AppendUtf8(utf8, path);
    return utf8;
}

std::optional<std::string> ReadWholeFile(const std::string& path) {
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!file.valid()) {
        return std::nullopt;
    }
    struct stat status;
    if (::fstat(file.get(), &status) != 0 || S_ISDIR(status.st_mode)) {
        return std::nullopt;
    }
    // One byte more than the size tells at once whether the file grew since the stat.
    std::string bytes(S_ISREG(status.st_mode) ? static_cast<std::size_t>(status.st_size) + 1 : 4096,
                      '\0');
    std::size_t filled = 0;
    for (;;) {
        if (filled == bytes.size()) {
            bytes.resize(bytes.size() * 2);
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

DecodedText DecodeFileText(std::string_view bytes) {
    DecodedText decoded;
    bool sawHighByte = false;
    if (DecodeUtf8(bytes, decoded.text, sawHighByte)) {
        if (!sawHighByte) {
            return decoded;  // plain ASCII reads the same in both encodings
        }
        decoded.encoding = Encoding::kUtf8;
        if (bytes.starts_with(kByteOrderMark)) {
            decoded.text.erase(0, 1);
            decoded.encoding = Encoding::kUtf8WithMark;
        }
        return decoded;
    }
    decoded.text = DecodeWindows1251(bytes);
    decoded.encoding = Encoding::kWindows1251;
    return decoded;
}

std::string EncodeFileText(std::u16string_view text, Encoding encoding) {
    std::string bytes;
    if (encoding == Encoding::kWindows1251) {
        bytes.resize(text.size());
        std::size_t out = 0;
        for (std::size_t i = 0; i < text.size(); ++i) {
            // A character past the first plane is one character, so it becomes one '?'.
            if (IsSurrogatePair(text, i)) {
                ++i;
            }
            bytes[out++] = static_cast<char>(UnicodeToWindows1251(text[i]));
        }
        bytes.resize(out);
        return bytes;
    }
    bytes.reserve(text.size() + text.size() / 2 + kByteOrderMark.size());
    // A text that itself begins with U+FEFF would lose it on the next read, which takes a leading
    // mark for the encoding's; a mark of its own before it keeps it.
    if (encoding == Encoding::kUtf8WithMark || text.starts_with(u'\uFEFF')) {
        bytes += kByteOrderMark;
    }
    AppendUtf8(bytes, text);
    return bytes;
}

bool ReplaceFile(const std::string& path, std::string_view bytes) {
    if (path.empty() || path.back() == '/') {
        return false;
    }
    const std::string target = ResolveTarget(path);
    const std::size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string(".")
                               : slash == 0               ? std::string("/")
                                                          : target.substr(0, slash);
    struct stat status;
    const bool exists = ::stat(target.c_str(), &status) == 0;
    if (exists && !S_ISREG(status.st_mode)) {
        return false;
    }
    TemporaryFile temporary(folder, 0666);
    FileDescriptor& file = temporary.descriptor();
    if (!file.valid()) {
        return false;
    }
    // The new file takes the place of the old one, so it keeps the old one's permissions.
    if (exists && ::fchmod(file.get(), status.st_mode & 07777) != 0) {
        return false;
    }
    if (!WriteAll(file.get(), bytes) || ::fsync(file.get()) != 0 || !file.Close()) {
        return false;
    }
    return temporary.RenameTo(target);
}

}  // namespace ini
