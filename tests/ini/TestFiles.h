// Scratch folders and byte-exact file access for the settings tests.
#pragma once

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#endif

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace ini::testing {

// A folder of its own for each test, removed with everything in it afterwards.
class ScratchFolder {
public:
    ScratchFolder() {
        // A folder that was there already is never taken: another test may be using it.
        std::random_device entropy;
        for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
            auto candidate = std::filesystem::temp_directory_path() /
                             ("ini-test-" + std::to_string(entropy()) + std::to_string(entropy()));
            std::error_code error;
            if (std::filesystem::create_directory(candidate, error)) {
                path_ = std::move(candidate);
            }
        }
        if (path_.empty()) {
            ADD_FAILURE() << "cannot create a scratch folder";
            return;
        }
        // The folder is the test's alone, as a folder of mkdtemp's would be.
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all);
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    std::filesystem::path operator/(std::string_view name) const { return path_ / name; }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// The names in the folder, sorted, each as the bytes of its UTF-8 form on Windows and as its own
// bytes elsewhere.
inline std::vector<std::string> Listing(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::u8string name = entry.path().filename().u8string();
        names.emplace_back(name.begin(), name.end());
    }
    std::sort(names.begin(), names.end());
    return names;
}

#ifdef _WIN32
// What the system tells of the file that the path names now, or nothing when there is none.
inline std::optional<BY_HANDLE_FILE_INFORMATION> SystemStatus(const std::filesystem::path& path) {
    const HANDLE file = ::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return std::nullopt;
    }
    BY_HANDLE_FILE_INFORMATION status{};
    const bool known = ::GetFileInformationByHandle(file, &status);
    ::CloseHandle(file);
    return known ? std::optional(status) : std::nullopt;
}
#endif

// How many names the file has. libstdc++ on Windows always says 1, so there the system is asked.
inline std::uintmax_t HardLinkCount(const std::filesystem::path& path) {
#ifdef _WIN32
    const auto status = SystemStatus(path);
    return status ? status->nNumberOfLinks : 0;
#else
    return std::filesystem::hard_link_count(path);
#endif
}

inline void WriteBytes(const std::filesystem::path& path, std::string_view bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(file.good()) << path;
}

inline std::string ReadBytes(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The test texts are written as UTF-8 literals and compared as UTF-8 so that failures read well.
inline std::u16string U16(std::string_view utf8) {
    std::u16string text;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        char32_t code = length == 1 ? lead : lead & (0x3F >> (length - 1));
        for (int k = 1; k < length; ++k) {
            code = (code << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        }
        if (code >= 0x10000) {
            text += static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10));
            text += static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
        } else {
            text += static_cast<char16_t>(code);
        }
        i += static_cast<std::size_t>(length);
    }
    return text;
}

// The path as clsINI takes it: the system's own UTF-16 name on Windows, and elsewhere the 16-bit
// form of its bytes, which the tests keep to UTF-8.
inline std::u16string PathText(const std::filesystem::path& path) {
#ifdef _WIN32
    return path.u16string();
#else
    return U16(path.string());
#endif
}

inline std::string U8(std::u16string_view text) {
    std::string utf8;
    for (const char16_t unit : text) {
        if (unit < 0x80) {
            utf8 += static_cast<char>(unit);
        } else if (unit < 0x800) {
            utf8 += static_cast<char>(0xC0 | (unit >> 6));
            utf8 += static_cast<char>(0x80 | (unit & 0x3F));
        } else {  // the tests use no characters past the first plane here
            utf8 += static_cast<char>(0xE0 | (unit >> 12));
            utf8 += static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
            utf8 += static_cast<char>(0x80 | (unit & 0x3F));
        }
    }
    return utf8;
}

}  // namespace ini::testing
