#include "app/win32/ProcessEnvironment.h"

#include <windows.h>
// After windows.h, which it needs.
#include <shlobj.h>

#include "ini/PathBytes.h"
#include "screen/win32/WideText.h"

namespace app::win32 {

namespace {

constexpr char kSeparator = '\\';

bool IsSeparator(wchar_t c) {
    return c == L'\\' || c == L'/';
}

// A drive's root and what lies below it, or a share or device path (\\server\share, \\?\C:\).
// "C:name" and "\name" depend on the current drive and folder, which tell nothing.
bool IsAbsolute(std::wstring_view path) {
    const bool drive =
        path.size() >= 3 &&
        ((path[0] >= L'A' && path[0] <= L'Z') || (path[0] >= L'a' && path[0] <= L'z')) &&
        path[1] == L':' && IsSeparator(path[2]);
    return drive || (path.size() >= 3 && IsSeparator(path[0]) && IsSeparator(path[1]));
}

// The folder that holds the file that path names; a drive's root keeps its separator.
std::wstring Parent(std::wstring_view path) {
    const std::size_t separator = path.find_last_of(L"\\/");
    if (separator == std::wstring_view::npos) {
        return {};
    }
    const bool root = separator == 2 && path[1] == L':';
    return std::wstring(path.substr(0, root ? separator + 1 : separator));
}

// The system's name for the path's bytes, or nothing when they name no file.
std::optional<std::wstring> SystemName(const std::string& path) {
    const std::u16string name = ini::PathFromBytes(path);
    if (name.empty() || name.find(u'\0') != std::u16string::npos) {
        return std::nullopt;
    }
    return screen::win32::WideOf(name);
}

std::optional<std::wstring> ModuleFileName() {
    // The result fills the buffer when it is cut; the longest path has 32767 characters.
    for (DWORD size = MAX_PATH; size <= 65536; size *= 2) {
        std::wstring path(size, L'\0');
        const DWORD length = ::GetModuleFileNameW(nullptr, path.data(), size);
        if (length == 0) {
            return std::nullopt;
        }
        if (length < size) {
            path.resize(length);
            return path;
        }
    }
    return std::nullopt;
}

std::optional<std::wstring> KnownFolder(REFKNOWNFOLDERID folder) {
    PWSTR path = nullptr;
    const HRESULT result = ::SHGetKnownFolderPath(folder, KF_FLAG_DEFAULT, nullptr, &path);
    std::optional<std::wstring> found;
    if (SUCCEEDED(result) && path != nullptr) {
        found = std::wstring(path);
    }
    // Freed whatever the result.
    ::CoTaskMemFree(path);
    return found;
}

std::optional<std::wstring> Variable(const wchar_t* name) {
    for (int attempt = 0; attempt < 4; ++attempt) {
        ::SetLastError(ERROR_SUCCESS);
        const DWORD size = ::GetEnvironmentVariableW(name, nullptr, 0);
        if (size == 0) {
            if (::GetLastError() == ERROR_ENVVAR_NOT_FOUND) {
                return std::nullopt;
            }
            return std::wstring();
        }
        std::wstring value(size, L'\0');
        const DWORD length = ::GetEnvironmentVariableW(name, value.data(), size);
        // A longer value may have been set in between.
        if (length < size) {
            value.resize(length);
            return value;
        }
    }
    return std::nullopt;
}

}  // namespace

Process SystemProcess() {
    return {&ModuleFileName, [] { return KnownFolder(FOLDERID_RoamingAppData); }, &Variable};
}

std::string ExecutableFolder(const Process& process) {
    const std::optional<std::wstring> path = process.executablePath();
    if (!path || !IsAbsolute(*path)) {
        return {};
    }
    return screen::win32::Narrow(Parent(*path));
}

std::vector<std::string> SettingsFolders(const Process& process) {
    std::optional<std::wstring> folder = process.roamingAppData();
    if (!folder || !IsAbsolute(*folder)) {
        folder = process.variable(L"APPDATA");
    }
    if (!folder || !IsAbsolute(*folder)) {
        return {};
    }
    return {JoinPath(screen::win32::Narrow(*folder), "Tavrel", kSeparator)};
}

bool IsRegularFile(const std::string& path) {
    const std::optional<std::wstring> name = SystemName(path);
    if (!name) {
        return false;
    }
    // Opening follows links; asking for no access opens a file that another program holds.
    const HANDLE file =
        ::CreateFileW(name->c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    BY_HANDLE_FILE_INFORMATION information{};
    const bool regular = ::GetFileType(file) == FILE_TYPE_DISK &&
                         ::GetFileInformationByHandle(file, &information) != 0 &&
                         (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
    ::CloseHandle(file);
    return regular;
}

Environment EnvironmentOf(const Process& process) {
    return {ExecutableFolder(process), SettingsFolders(process), &IsRegularFile, kSeparator};
}

}  // namespace app::win32
