// Where the program finds its settings file: beside the executable first, then in the folders
// that the system keeps settings in, the user's before those of every user.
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

// What the search needs of the system it runs on. main fills it for its platform (on POSIX
// systems from the process and the XDG folders, see app/posix); tests give their own.
struct Environment {
    // The folder that holds the executable; empty when the system does not tell.
    std::string executableFolder;
    // The folders for the program's settings after the executable's, in the order searched.
    std::vector<std::string> settingsFolders;
    // Whether the path names a regular file, links followed.
    std::function<bool(const std::string& path)> isRegularFile;
    // What the system puts between a folder and a name in it: a slash, or a backslash on
    // Windows, so that the candidates look like the system's own paths.
    char separator = '/';
};

// The folder and the name joined by one separator, whatever separators the folder ends with.
std::string JoinPath(std::string_view folder, std::string_view name, char separator = '/');

// Returns the places to look for the settings file, in order: beside the executable (left out
// when its folder is unknown), then in each settings folder.
std::vector<std::string> SettingsCandidates(const Environment& environment);

// Returns the first candidate that is a regular file, or nothing.
std::optional<std::string> FoundSettingsFile(const Environment& environment);

// Returns the path of the settings file to load, in clsINI's form: the first candidate that is a
// regular file, else the one beside the executable, which does not exist, else the empty text
// when even the executable's folder is unknown (the load then fails as well).
std::u16string SettingsFilePath(const Environment& environment);

}  // namespace app
