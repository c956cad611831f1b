#include "screen/sdl/FatalReport.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <SDL.h>
#include <sys/wait.h>
#include <unistd.h>

#include "screen/sdl/StopSignals.h"

namespace screen::sdl {

namespace {

volatile std::sig_atomic_t boxGroup = 0;

// Runs inside the signal handler: only async-signal-safe calls.
void EndWithTheBox() {
    if (boxGroup > 0) {
        kill(-static_cast<pid_t>(boxGroup), SIGKILL);
    }
    _exit(1);
}

}  // namespace

void ReportFatalError(std::string_view sentence, bool showBox) noexcept {
    std::fwrite(sentence.data(), 1, sentence.size(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
    if (!showBox || std::getenv("DISPLAY") == nullptr) {
        return;
    }
    InstallStopSignals();
    if (StopRequested()) {
        std::_Exit(1);
    }
    const std::string text(sentence);
    // The box runs in a process group of its own (SDL forks once more inside it), so that a
    // stop signal can take all of it away; waiting here stays interruptible.
    const pid_t child = fork();
    if (child < 0) {
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Tavrel", text.c_str(), nullptr);
        return;
    }
    if (child == 0) {
        setpgid(0, 0);
        const int shown =
            SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Tavrel", text.c_str(), nullptr);
        _exit(shown == 0 ? 0 : 1);
    }
    setpgid(child, child);
    boxGroup = child;
    OnStopSignalNow(&EndWithTheBox);
    if (StopRequested()) {
        EndWithTheBox();
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    OnStopSignalNow(nullptr);
    boxGroup = 0;
}

}  // namespace screen::sdl
