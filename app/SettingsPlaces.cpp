/*
 * Builds the ordered list of candidate paths and picks the first that the environment's
 * isRegularFile accepts. The file system is reached only through that callback, and paths stay
 * bytes until SettingsFilePath converts its result for clsINI.
 */
#include "app/SettingsPlaces.h"

#include "ini/PathBytes.h"
#include "rain/EffectSettings.h"

namespace app {

namespace {

std::string SettingsFileName() {
    return ini::PathToBytes(rain::kSettingsFileName).value_or(std::string());
}

}  // namespace

std::string JoinPath(std::string_view folder, std::string_view name, char separator) {
    // Stops at one character so that the root survives: "/" and "a" give "/a", and "/x//" and "a"
    // give "/x/a". An empty folder would give "/a", a path from the root, which is why
    // executableFolder is tested for emptiness before it gets here.
    while (folder.size() > 1 && folder.back() == separator) {
        folder.remove_suffix(1);
    }
    std::string path(folder);
    if (path.empty() || path.back() != separator) {
        path += separator;
    }
    path += name;
    return path;
}

std::vector<std::string> SettingsCandidates(const Environment& environment) {
    const std::string name = SettingsFileName();
    std::vector<std::string> candidates;
    if (!environment.executableFolder.empty()) {
        candidates.push_back(JoinPath(environment.executableFolder, name, environment.separator));
    }
    for (const std::string& folder : environment.settingsFolders) {
        candidates.push_back(JoinPath(folder, name, environment.separator));
    }
    return candidates;
}

std::optional<std::string> FoundSettingsFile(const Environment& environment) {
    for (const std::string& candidate : SettingsCandidates(environment)) {
        if (environment.isRegularFile(candidate)) {
            return candidate;
        }
    }
    return std::nullopt;
}

std::u16string SettingsFilePath(const Environment& environment) {
    if (const std::optional<std::string> found = FoundSettingsFile(environment)) {
        return ini::PathFromBytes(*found);
    }
    // This path failed the search or was never a regular file; it still gives the load a definite
    // name.
    return environment.executableFolder.empty()
               ? std::u16string()
               : ini::PathFromBytes(JoinPath(environment.executableFolder, SettingsFileName(),
                                             environment.separator));
}

}  // namespace app
