// The settings search's environment on Windows: the executable's folder, then the Tavrel folder
// of the user's roaming application data (%APPDATA%\Tavrel).
//
// Windows names files in UTF-16; the search takes paths as bytes, so they are UTF-8 here, which
// ini::PathFromBytes turns back into exactly the system's names, whatever their letters.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/SettingsPlaces.h"

namespace app::win32 {

// What the environment is made from, read from the process, so that tests can give their own.
struct Process {
    // The executable's full path, or nothing when the system does not tell.
    std::function<std::optional<std::wstring>()> executablePath;
    // The user's roaming application-data folder as the shell knows it, or nothing.
    std::function<std::optional<std::wstring>()> roamingAppData;
    // The environment variable's value, or nothing when it is not set.
    std::function<std::optional<std::wstring>(const wchar_t* name)> variable;
};

// Returns this process: its module's file name, the shell's known folder and its variables.
Process SystemProcess();

// Returns the folder that holds the executable, or the empty text when the system does not tell.
std::string ExecutableFolder(const Process& process);

// Returns the Tavrel folder of the roaming application data that the shell names, else of the
// APPDATA variable; none when neither names an absolute folder.
std::vector<std::string> SettingsFolders(const Process& process);

// Whether the UTF-8 path names a file on a disk, links followed: not a folder or a device.
bool IsRegularFile(const std::string& path);

// The environment of the settings search for process.
Environment EnvironmentOf(const Process& process);

}  // namespace app::win32
