// SIGTERM, SIGINT and SIGHUP, the ways that idle tools and screen-saver daemons end a screen
// saver, turned into a request that the frame loop sees at once: a flag, and a pipe that makes
// any wait for the X server or the next refresh return.
#pragma once

#include <csignal>
#include <cstdint>

namespace screen::posix {

// Installs the handlers; calling it again changes nothing.
void InstallStopSignals() noexcept;
bool StopRequested() noexcept;
// Becomes readable when a stop is requested; -1 before InstallStopSignals.
int StopSignalFd() noexcept;
// While it is set, a stop signal calls it inside the handler after recording the request: for
// a program that has nothing left to tell the X server at the end, so that a signal ends it
// even in a wait that no loop of ours watches. It must be async-signal-safe and end the process.
void OnStopSignalNow(void (*handler)()) noexcept;

// For a program that leaves nothing to give back at the end (the display server drops what a
// connection made when it closes): from now on a stop signal ends it with 0 inside the handler,
// whatever it waits for, and one that came already ends it at once.
void EndAtStopSignals() noexcept;

// The timeout of a poll that is to end at deadline (nanoseconds on CLOCK_MONOTONIC): -1 for
// no deadline, 0 once it has passed, otherwise the milliseconds left, rounded up so that the
// wait does not end a little early and spin.
int PollTimeout(std::int64_t deadline) noexcept;

// Holds the stop signals back while it lives, for a step that must not be cut short: they are
// delivered when it ends.
class StopSignalsHeld {
public:
    StopSignalsHeld() noexcept;
    ~StopSignalsHeld();
    StopSignalsHeld(const StopSignalsHeld&) = delete;
    StopSignalsHeld& operator=(const StopSignalsHeld&) = delete;

private:
    sigset_t saved_;
};

}  // namespace screen::posix
