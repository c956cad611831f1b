// The settings search's environment on POSIX systems: the executable's folder from /proc/self/exe
// or else from argv0, the settings folders of the XDG base directories, and stat for the files.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/SettingsPlaces.h"

namespace app::posix {

// What the environment is made from, read from the process, so that tests can give their own.
struct Process {
    // Returns the variable's value, or nothing when it is not set.
    std::function<std::optional<std::string>(const std::string& name)> variable;
    // Returns the target of /proc/self/exe, or nothing when it cannot be read.
    std::function<std::optional<std::string>()> executableLink;
    // The name the program was started by (argv[0]); empty when there was none.
    std::string argv0;
};

// Returns this process: its variables, its /proc/self/exe and argv0 (which may be nullptr).
Process SystemProcess(const char* argv0);

// Returns the folder that holds the executable, from /proc/self/exe or else from argv0 (resolved
// when it holds a slash, searched on the absolute entries of PATH when it holds none), or the
// empty text when neither tells. Never the current directory for want of a better one.
std::string ExecutableFolder(const Process& process);

// Returns $XDG_CONFIG_HOME/tavrel or else $HOME/.config/tavrel, then the tavrel folder of each
// entry of $XDG_CONFIG_DIRS or else of /etc/xdg. Relative entries are left out.
std::vector<std::string> SettingsFolders(const Process& process);

// Whether path names a regular file, links followed.
bool IsRegularFile(const std::string& path);

// The environment of the settings search for process.
Environment EnvironmentOf(const Process& process);

}  // namespace app::posix
