// An X server of the test's own, so that the tests need no display and can run side by side.
#pragma once

#include <csignal>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace x11test {

class XvfbServer {
public:
    // Starts Xvfb on a free display number (Xvfb picks it and reports it through -displayfd)
    // and points DISPLAY at it; options are passed on to Xvfb as they stand.
    explicit XvfbServer(const std::string& screen, const std::vector<std::string>& options = {}) {
        int fds[2];
        if (pipe(fds) != 0) {
            throw std::runtime_error("pipe failed");
        }
        pid_ = fork();
        if (pid_ == 0) {
            close(fds[0]);
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, STDOUT_FILENO);
            dup2(null, STDERR_FILENO);
            const std::string fd = std::to_string(fds[1]);
            std::vector<const char*> argv = {"Xvfb", "-displayfd",   fd.c_str(),  "-screen",
                                             "0",    screen.c_str(), "-nolisten", "tcp"};
            for (const std::string& option : options) {
                argv.push_back(option.c_str());
            }
            argv.push_back(nullptr);
            execvp("Xvfb", const_cast<char* const*>(argv.data()));
            _exit(127);
        }
        close(fds[1]);
        std::string number;
        char ch = 0;
        while (read(fds[0], &ch, 1) == 1 && ch != '\n') {
            number += ch;
        }
        close(fds[0]);
        if (pid_ < 0 || number.empty()) {
            throw std::runtime_error("Xvfb did not start");
        }
        display_ = ":" + number;
        setenv("DISPLAY", display_.c_str(), 1);
    }

    ~XvfbServer() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }

    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    const std::string& display() const { return display_; }
    // The server's process, whose CPU time a benchmark reads.
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    std::string display_;
};

}  // namespace x11test
