/*
 * Fills an Environment from the running process. SystemProcess wraps the environment variables,
 * the /proc/self/exe link and argv0 in a Process, and the other functions ask only that Process
 * for them, though the file system is still queried directly. ExecutableFolder prefers the link
 * and falls back on argv0, searched in PATH when it has no slash; SettingsFolders lists the user's
 * folder before the system's. Relative paths from variables are passed over, since their meaning
 * would change with the current directory.
 */
#include "app/posix/ProcessEnvironment.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>

namespace app::posix {

namespace {

bool IsAbsolute(std::string_view path) {
    return !path.empty() && path.front() == '/';
}

// The root keeps its slash: "/a" gives "/", while "/usr/bin/a" gives "/usr/bin". A path without a
// slash gives the empty text, which callers read as unknown.
std::string Parent(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string_view::npos) {
        return {};
    }
    return std::string(slash == 0 ? path.substr(0, 1) : path.substr(0, slash));
}

std::optional<std::string> RealPath(const std::string& path) {
    // Given a null buffer, realpath allocates the result with malloc, so it must be released with
    // free and not delete.
    const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr),
                                                               &std::free);
    if (!resolved) {
        return std::nullopt;
    }
    return std::string(resolved.get());
}

// Empty entries are kept: "a::b" gives "a", "" and "b", and an empty list gives one empty entry.
// Callers drop them through IsAbsolute.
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

// A variable set to nothing counts as unset, so callers fall back in both cases.
std::optional<std::string> NonEmpty(const Process& process, const std::string& name) {
    std::optional<std::string> value = process.variable(name);
    if (value && value->empty()) {
        return std::nullopt;
    }
    return value;
}

// The file a shell would start for a name without a slash. Empty and relative entries mean the
// current directory to a shell, which tells nothing about where the program lives.
std::optional<std::string> SearchPath(const Process& process, const std::string& name) {
    const std::optional<std::string> path = NonEmpty(process, "PATH");
    if (!path) {
        return std::nullopt;
    }
    for (const std::string& entry : Split(*path)) {
        if (!IsAbsolute(entry)) {
            continue;
        }
        const std::string candidate = JoinPath(entry, name);
        // The execute permission alone is not enough, because a directory that can be searched has
        // it too.
        if (IsRegularFile(candidate) && ::access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
    }
    return std::nullopt;
}

}  // namespace

bool IsRegularFile(const std::string& path) {
    struct stat status;
    return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

Process SystemProcess(const char* argv0) {
    Process process;
    process.variable = [](const std::string& name) -> std::optional<std::string> {
        const char* value = std::getenv(name.c_str());
        if (value == nullptr) {
            return std::nullopt;
        }
        return std::string(value);
    };
    process.executableLink = []() -> std::optional<std::string> {
        // readlink says nothing of the full length: a result that fills the buffer may be cut.
        for (std::size_t size = 256; size <= (std::size_t{1} << 20); size *= 2) {
            std::string target(size, '\0');
            const ssize_t length = ::readlink("/proc/self/exe", target.data(), target.size());
            if (length < 0) {
                return std::nullopt;
            }
            if (static_cast<std::size_t>(length) < target.size()) {
                // readlink writes no terminating zero; its returned length is the only mark of
                // where the target ends.
                target.resize(static_cast<std::size_t>(length));
                return target;
            }
        }
        return std::nullopt;
    };
    // A null argv0 can't be made into a std::string, and the empty text makes ExecutableFolder
    // give up on this fallback.
    process.argv0 = argv0 == nullptr ? "" : argv0;
    return process;
}

std::string ExecutableFolder(const Process& process) {
    if (const std::optional<std::string> link = process.executableLink();
        link && IsAbsolute(*link)) {
        return Parent(*link);
    }
    const std::string& argv0 = process.argv0;
    if (argv0.empty()) {
        return {};
    }
    // An argv0 with a slash may be relative, and RealPath then resolves it against the current
    // directory, so this must run before the program changes directory.
    const std::optional<std::string> started =
        argv0.find('/') != std::string::npos ? argv0 : SearchPath(process, argv0);
    if (!started) {
        return {};
    }
    const std::optional<std::string> resolved = RealPath(*started);
    // Links are resolved first, so a link in one folder to a program in another yields the
    // program's own folder.
    return resolved ? Parent(*resolved) : std::string();
}

std::vector<std::string> SettingsFolders(const Process& process) {
    std::vector<std::string> folders;
    if (const std::optional<std::string> home = NonEmpty(process, "XDG_CONFIG_HOME");
        home && IsAbsolute(*home)) {
        // HOME is consulted only when XDG_CONFIG_HOME is unset, empty or relative, so at most one
        // user folder is listed, and it comes first.
        folders.push_back(JoinPath(*home, "tavrel"));
    } else if (const std::optional<std::string> user = NonEmpty(process, "HOME");
               user && IsAbsolute(*user)) {
        folders.push_back(JoinPath(JoinPath(*user, ".config"), "tavrel"));
    }
    // The default replaces only an unset or empty variable; a list holding nothing but relative
    // entries adds no system folder.
    const std::string system = NonEmpty(process, "XDG_CONFIG_DIRS").value_or("/etc/xdg");
    for (const std::string& folder : Split(system)) {
        if (IsAbsolute(folder)) {
            folders.push_back(JoinPath(folder, "tavrel"));
        }
    }
    return folders;
}

Environment EnvironmentOf(const Process& process) {
    // The separator is left at its default slash.
    return {ExecutableFolder(process), SettingsFolders(process), &IsRegularFile};
}

}  // namespace app::posix
