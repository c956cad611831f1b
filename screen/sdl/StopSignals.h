// SIGTERM, SIGINT and SIGHUP, the ways that idle tools and screen-saver daemons end a screen
// saver, turned into a request that the frame loop sees at once: a flag, and a pipe that makes
// any wait for the X server or the next refresh return.
#pragma once

namespace screen::sdl {

// Installs the handlers; calling it again changes nothing.
void InstallStopSignals() noexcept;
bool StopRequested() noexcept;
// Becomes readable when a stop is requested; -1 before InstallStopSignals.
int StopSignalFd() noexcept;
// While it is set, a stop signal calls it inside the handler instead of only recording the
// request: for waits that no loop of ours watches, such as a message box. It must be
// async-signal-safe and end the process.
void OnStopSignalNow(void (*handler)()) noexcept;

}  // namespace screen::sdl
