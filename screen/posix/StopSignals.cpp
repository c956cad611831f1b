/*
 * Turns stop signals into a flag and a readable pipe end. InstallStopSignals makes the pipe before
 * it registers Handle, so the handler finds the descriptors settled. StopRequested and
 * StopSignalFd expose the two results, while a function stored in now can end the process from
 * inside the handler.
 */
#include "screen/posix/StopSignals.h"

#include <atomic>
#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

namespace screen::posix {

namespace {

volatile std::sig_atomic_t requested = 0;
int pipeFds[2] = {-1, -1};
std::atomic<void (*)()> now{nullptr};

void Handle(int /*signal*/) {
    // Set first, because the handler called next may not return.
    requested = 1;
    if (auto* handler = now.load(); handler != nullptr) {
        handler();
    }
    if (pipeFds[1] >= 0) {
        // write may change errno under the code that the signal interrupted.
        const int saved = errno;
        const char byte = 1;
        [[maybe_unused]] const auto written = write(pipeFds[1], &byte, 1);
        errno = saved;
    }
}

}  // namespace

void InstallStopSignals() noexcept {
    if (pipeFds[0] >= 0) {
        return;
    }
    // Non-blocking, so a full pipe cannot stall the handler. If no pipe can be made, the flag
    // still works.
    if (pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0) {
        pipeFds[0] = pipeFds[1] = -1;
    }
    struct sigaction action {};
    action.sa_handler = &Handle;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        sigaction(signal, &action, nullptr);
    }
}

bool StopRequested() noexcept {
    return requested != 0;
}

int StopSignalFd() noexcept {
    return pipeFds[0];
}

void OnStopSignalNow(void (*handler)()) noexcept {
    now.store(handler);
}

namespace {

// Async-signal-safe.
void EndAtOnce() {
    _exit(0);
}

}  // namespace

void EndAtStopSignals() noexcept {
    // Stored before the flag is tested, so a signal arriving between the two steps still ends the
    // process.
    OnStopSignalNow(&EndAtOnce);
    if (StopRequested()) {
        EndAtOnce();
    }
}

int PollTimeout(std::int64_t deadline) noexcept {
    if (deadline < 0) {
        return -1;
    }
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const std::int64_t left = deadline - (std::int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec);
    // 1,500,000 ns left give 2 ms, and 1 ns gives 1.
    return left <= 0 ? 0 : static_cast<int>((left + 999'999) / 1'000'000);
}

StopSignalsHeld::StopSignalsHeld() noexcept {
    sigset_t stops;
    sigemptyset(&stops);
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        sigaddset(&stops, signal);
    }
    pthread_sigmask(SIG_BLOCK, &stops, &saved_);
}

StopSignalsHeld::~StopSignalsHeld() {
    // Restores the earlier mask instead of unblocking, so nested holds keep the signals blocked
    // until the outermost ends.
    pthread_sigmask(SIG_SETMASK, &saved_, nullptr);
}

}  // namespace screen::posix
