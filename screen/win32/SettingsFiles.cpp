/*
 * Makes the folder for the settings file and finds a reason when a save has failed. Both functions
 * go to the caller as a pair, take UTF-16 paths and answer in text. An empty optional from the
 * first means that the folder is there.
 */
#include "screen/win32/SettingsFiles.h"

#include "screen/win32/Win32Api.h"

#include <optional>
#include <string>

#include "screen/Reports.h"
#include "screen/win32/SystemError.h"
#include "screen/win32/WideText.h"

namespace screen::win32 {

namespace {

std::optional<std::string> MakeFolder(const std::u16string& folder) {
    const std::wstring path = WideOf(folder);
    // Each folder from the top down; those that are there already, and the drive, refuse
    // harmlessly.
    for (std::size_t at = path.find_first_of(L"\\/"); at != std::wstring::npos;
         at = path.find_first_of(L"\\/", at + 1)) {
        // The result is ignored, since the call for the whole path decides: for C:\a\b this tries
        // C: and C:\a, and the call below tries C:\a\b.
        CreateDirectoryW(path.substr(0, at).c_str(), nullptr);
    }
    if (CreateDirectoryW(path.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS) {
        // A plain file of the same name also gives ERROR_ALREADY_EXISTS, so only the directory
        // attribute counts as success.
        const DWORD attributes = GetFileAttributesW(path.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            return std::nullopt;
        }
        return SystemMessage(ERROR_ALREADY_EXISTS);
    }
    return SystemMessage(GetLastError());
}

std::string WhyNotSaved(const std::u16string& file) {
    const std::wstring path = WideOf(file);
    // Checked first, because a read-only file can sit in a folder that takes new files, which the
    // probe below would not show.
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
        return reports::SettingsFileReadOnly();
    }
    // A save puts a new file beside the former one: a folder that takes no new file refuses it.
    const std::size_t separator = path.find_last_of(L"\\/");
    // A bare file name has no separator, so its folder is the current one.
    const std::wstring folder = separator == std::wstring::npos ? L"." : path.substr(0, separator);
    const std::wstring probe = folder + L"\\~Tavrel_Setting." +
                               std::to_wstring(GetCurrentProcessId()) + L"." +
                               std::to_wstring(GetTickCount64()) + L".probe";
    // CREATE_NEW fails rather than touch a file of that name, and closing the handle deletes the
    // probe.
    const HANDLE created =
        CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                    FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (created == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        return error == ERROR_ACCESS_DENIED
                   ? reports::SettingsFolderNotWritable(SystemMessage(error))
                   : reports::SettingsFileNotWritable(SystemMessage(error));
    }
    CloseHandle(created);
    // Opened only to hear why not, changing nothing: another program may hold the file.
    const HANDLE opened =
        CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (opened == INVALID_HANDLE_VALUE) {
        return reports::SettingsFileNotWritable(SystemMessage(GetLastError()));
    }
    CloseHandle(opened);
    // Neither attempt was refused, so there is no system message to add.
    return reports::SettingsFileNotWritable("");
}

}  // namespace

app::SettingsFileAccess SettingsFileAccess() {
    return {MakeFolder, WhyNotSaved};
}

}  // namespace screen::win32
