// Where the program finds its settings file: beside the executable first, then in the user's and
// the system's XDG configuration folders.
//
// Every path here is the system's bytes (std::string), never converted to text on the way: a
// folder named in another encoding than UTF-8 is found all the same, and the chosen path reaches
// clsINI through ini::PathFromBytes, which it opens as exactly those bytes.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace app {

// What the search reads from the process, so that tests can give their own.
struct Environment {
    // Returns the variable's value, or nothing when it is not set.
    std::function<std::optional<std::string>(const std::string& name)> variable;
    // Returns the target of /proc/self/exe, or nothing when it cannot be read.
    std::function<std::optional<std::string>()> executableLink;
    // The name the program was started by (argv[0]); empty when there was none.
    std::string argv0;
};

// Returns the environment of this process: its variables, its /proc/self/exe and argv0 (which
// may be nullptr).
Environment SystemEnvironment(const char* argv0);

// Returns the folder that holds the executable, from /proc/self/exe or else from argv0 (resolved
// when it holds a slash, searched on the absolute entries of PATH when it holds none), or the
// empty text when neither tells. Never the current directory for want of a better one.
std::string ExecutableFolder(const Environment& environment);

// Returns the places to look for the settings file, in order: beside the executable (left out
// when executableFolder is empty), in $XDG_CONFIG_HOME/tavrel or else $HOME/.config/tavrel, then
// in the tavrel folder of each entry of $XDG_CONFIG_DIRS or else of /etc/xdg. Relative entries
// are left out.
std::vector<std::string> SettingsCandidates(const Environment& environment,
                                            std::string_view executableFolder);

// Returns the path of the settings file to load, in clsINI's form: the first candidate that is a
// regular file (links followed), else the one beside the executable, which does not exist, else
// the empty text when even the executable's folder is unknown (the load then fails as well).
std::u16string SettingsFilePath(const Environment& environment);

}  // namespace app
