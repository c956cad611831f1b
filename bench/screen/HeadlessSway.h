// A headless sway of the benchmark's own with one output of a given mode, drawn by pixman as on
// a machine without a GPU, so that the Wayland layer can be measured without a display. Its
// runtime folder, HOME and configuration live in a temporary folder of their own, and it runs no
// XWayland, so it takes no X display number. sway refuses to run as root: a root benchmark runs
// it as the user nobody (uid 65534) and connects to it all the same.
#pragma once

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace bench {

class HeadlessSway {
public:
    // Starts sway with HEADLESS-1 at width x height and refresh Hz, and points this process's
    // WAYLAND_DISPLAY and XDG_RUNTIME_DIR at it. Throws std::runtime_error when it does not
    // come up.
    HeadlessSway(int width, int height, int refresh) {
        char pattern[] = "/tmp/tavrel-bench-sway-XXXXXX";
        if (mkdtemp(pattern) == nullptr) {
            throw std::runtime_error("cannot make a folder for sway");
        }
        folder_ = pattern;
        try {
            Start(width, height, refresh);
        } catch (...) {
            Stop();
            throw;
        }
    }

    ~HeadlessSway() { Stop(); }

    HeadlessSway(const HeadlessSway&) = delete;
    HeadlessSway& operator=(const HeadlessSway&) = delete;

    // The compositor's process, whose CPU time a benchmark reads.
    pid_t pid() const { return pid_; }

private:
    static constexpr uid_t kNobody = 65534;

    // A folder that sway's user owns, with the given mode whatever the umask.
    std::string OwnFolder(const std::string& name, mode_t mode) const {
        const std::string path = folder_ + "/" + name;
        if (mkdir(path.c_str(), mode) != 0 || chmod(path.c_str(), mode) != 0 ||
            (geteuid() == 0 && chown(path.c_str(), kNobody, kNobody) != 0)) {
            throw std::runtime_error("cannot make " + path + " for sway");
        }
        return path;
    }

    void Start(int width, int height, int refresh) {
        // Sway's user must reach its folders inside this one.
        chmod(folder_.c_str(), 0755);
        runtime_ = OwnFolder("runtime", 0700);
        const std::string home = OwnFolder("home", 0755);
        const std::string config = folder_ + "/sway.config";
        {
            std::ofstream file(config);
            file << "xwayland disable\n"
                 << "output HEADLESS-1 mode " << width << "x" << height << "@" << refresh
                 << "Hz position 0 0 scale 1\n";
        }
        chmod(config.c_str(), 0644);
        const std::string log = folder_ + "/sway.log";

        // Nothing of the developer's own session reaches it: no display, bus or sway socket.
        const char* path = std::getenv("PATH");
        std::vector<std::string> env = {
            "PATH=" + std::string(path != nullptr ? path : "/usr/bin:/bin"),
            "HOME=" + home,
            "XDG_RUNTIME_DIR=" + runtime_,
            "XDG_CONFIG_HOME=" + home + "/.config",
            "XDG_CONFIG_DIRS=" + folder_ + "/xdg",
            "XDG_CACHE_HOME=" + home + "/.cache",
            "XDG_DATA_HOME=" + home + "/.local/share",
            "SWAYSOCK=" + runtime_ + "/sway-ipc.sock",
            "DBUS_SESSION_BUS_ADDRESS=unix:path=" + folder_ + "/no-bus",
            "WLR_BACKENDS=headless",
            "WLR_HEADLESS_OUTPUTS=1",
            "WLR_LIBINPUT_NO_DEVICES=1",
            "WLR_RENDERER=pixman",
        };
        std::vector<char*> envp;
        for (std::string& entry : env) {
            envp.push_back(entry.data());
        }
        envp.push_back(nullptr);
        std::string configArg = config;
        char sway[] = "sway";
        char configOption[] = "-c";
        char* argv[] = {sway, configOption, configArg.data(), nullptr};

        pid_ = fork();
        if (pid_ == 0) {
            // A group of its own, so that whatever it starts ends with it.
            setsid();
            const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int null = open("/dev/null", O_RDONLY);
            dup2(null, STDIN_FILENO);
            dup2(out, STDOUT_FILENO);
            dup2(out, STDERR_FILENO);
            if (geteuid() == 0 &&
                (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0)) {
                _exit(126);
            }
            execvpe("sway", argv, envp.data());
            _exit(127);
        }
        if (pid_ < 0) {
            throw std::runtime_error("cannot start sway");
        }

        // sway makes its socket once it runs; it takes the first free name in its own folder.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        std::string socket;
        while (socket.empty()) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                throw std::runtime_error("sway ended at its start: " + Tail(log));
            }
            if (std::chrono::steady_clock::now() > until) {
                throw std::runtime_error("sway made no socket in 20 s: " + Tail(log));
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            std::error_code error;
            for (const auto& entry : std::filesystem::directory_iterator(runtime_, error)) {
                const std::string name = entry.path().filename().string();
                if (name.starts_with("wayland-") && !name.ends_with(".lock")) {
                    socket = name;
                }
            }
        }
        setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
        setenv("WAYLAND_DISPLAY", socket.c_str(), 1);
    }

    static std::string Tail(const std::string& log) {
        std::ifstream file(log);
        std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        constexpr std::size_t kShown = 600;
        return text.size() > kShown ? text.substr(text.size() - kShown) : text;
    }

    void Stop() noexcept {
        if (pid_ > 0) {
            // SIGKILL when sway takes its time over SIGTERM.
            kill(-pid_, SIGTERM);
            bool ended = false;
            for (int i = 0; i < 150 && !ended; ++i) {
                ended = waitpid(pid_, nullptr, WNOHANG) == pid_;
                if (!ended) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                }
            }
            if (!ended) {
                kill(-pid_, SIGKILL);
                waitpid(pid_, nullptr, 0);
            }
            pid_ = -1;
        }
        unsetenv("WAYLAND_DISPLAY");
        std::error_code error;
        std::filesystem::remove_all(folder_, error);
    }

    std::string folder_;
    std::string runtime_;
    pid_t pid_ = -1;
};

}  // namespace bench
