#include "app/SettingsPlaces.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>

#include "ini/PathBytes.h"
#include "rain/EffectSettings.h"

namespace app {

namespace {

bool IsAbsolute(std::string_view path) {
    return !path.empty() && path.front() == '/';
}

// The folder and the name joined by one slash, whatever slashes the folder ends with.
std::string Join(std::string_view folder, std::string_view name) {
    while (folder.size() > 1 && folder.back() == '/') {
        folder.remove_suffix(1);
    }
    std::string path(folder);
    if (path.empty() || path.back() != '/') {
        path += '/';
    }
    path += name;
    return path;
}

std::string Parent(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string_view::npos) {
        return {};
    }
    return std::string(slash == 0 ? path.substr(0, 1) : path.substr(0, slash));
}

std::optional<std::string> RealPath(const std::string& path) {
    const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr),
                                                               &std::free);
    if (!resolved) {
        return std::nullopt;
    }
    return std::string(resolved.get());
}

std::vector<std::string> Split(std::string_view list) {
    std::vector<std::string> entries;
    for (;;) {
        const std::size_t colon = list.find(':');
        entries.emplace_back(list.substr(0, colon));
        if (colon == std::string_view::npos) {
            return entries;
        }
        list.remove_prefix(colon + 1);
    }
}

std::optional<std::string> NonEmpty(const Environment& environment, const std::string& name) {
    std::optional<std::string> value = environment.variable(name);
    if (value && value->empty()) {
        return std::nullopt;
    }
    return value;
}

bool IsRegularFile(const std::string& path) {
    struct stat status;
    return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

// The file a shell would start for a name without a slash. Empty and relative entries mean the
// current directory to a shell, which tells nothing about where the program lives.
std::optional<std::string> SearchPath(const Environment& environment, const std::string& name) {
    const std::optional<std::string> path = NonEmpty(environment, "PATH");
    if (!path) {
        return std::nullopt;
    }
    for (const std::string& entry : Split(*path)) {
        if (!IsAbsolute(entry)) {
            continue;
        }
        const std::string candidate = Join(entry, name);
        if (IsRegularFile(candidate) && ::access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
    }
    return std::nullopt;
}

std::string SettingsFileName() {
    return ini::PathToBytes(rain::kSettingsFileName).value_or(std::string());
}

}  // namespace

Environment SystemEnvironment(const char* argv0) {
    Environment environment;
    environment.variable = [](const std::string& name) -> std::optional<std::string> {
        const char* value = std::getenv(name.c_str());
        if (value == nullptr) {
            return std::nullopt;
        }
        return std::string(value);
    };
    environment.executableLink = []() -> std::optional<std::string> {
        // readlink says nothing of the full length: a result that fills the buffer may be cut.
        for (std::size_t size = 256; size <= (std::size_t{1} << 20); size *= 2) {
            std::string target(size, '\0');
            const ssize_t length = ::readlink("/proc/self/exe", target.data(), target.size());
            if (length < 0) {
                return std::nullopt;
            }
            if (static_cast<std::size_t>(length) < target.size()) {
                target.resize(static_cast<std::size_t>(length));
                return target;
            }
        }
        return std::nullopt;
    };
    environment.argv0 = argv0 == nullptr ? "" : argv0;
    return environment;
}

std::string ExecutableFolder(const Environment& environment) {
    if (const std::optional<std::string> link = environment.executableLink();
        link && IsAbsolute(*link)) {
        return Parent(*link);
    }
    const std::string& argv0 = environment.argv0;
    if (argv0.empty()) {
        return {};
    }
    const std::optional<std::string> started =
        argv0.find('/') != std::string::npos ? argv0 : SearchPath(environment, argv0);
    if (!started) {
        return {};
    }
    const std::optional<std::string> resolved = RealPath(*started);
    return resolved ? Parent(*resolved) : std::string();
}

std::vector<std::string> SettingsCandidates(const Environment& environment,
                                            std::string_view executableFolder) {
    const std::string name = SettingsFileName();
    std::vector<std::string> candidates;
    if (!executableFolder.empty()) {
        candidates.push_back(Join(executableFolder, name));
    }
    if (const std::optional<std::string> home = NonEmpty(environment, "XDG_CONFIG_HOME");
        home && IsAbsolute(*home)) {
        candidates.push_back(Join(Join(*home, "tavrel"), name));
    } else if (const std::optional<std::string> user = NonEmpty(environment, "HOME");
               user && IsAbsolute(*user)) {
        candidates.push_back(Join(Join(Join(*user, ".config"), "tavrel"), name));
    }
    const std::string folders = NonEmpty(environment, "XDG_CONFIG_DIRS").value_or("/etc/xdg");
    for (const std::string& folder : Split(folders)) {
        if (IsAbsolute(folder)) {
            candidates.push_back(Join(Join(folder, "tavrel"), name));
        }
    }
    return candidates;
}

std::u16string SettingsFilePath(const Environment& environment) {
    const std::string folder = ExecutableFolder(environment);
    const std::vector<std::string> candidates = SettingsCandidates(environment, folder);
    for (const std::string& candidate : candidates) {
        if (IsRegularFile(candidate)) {
            return ini::PathFromBytes(candidate);
        }
    }
    return folder.empty() ? std::u16string() : ini::PathFromBytes(candidates.front());
}

}  // namespace app
