// The thread's window messages: every window of the layer lives on the one thread that runs the
// rain, and its messages run only here, between frames or while a frame waits.
#pragma once

#include <cstdint>

#include "screen/win32/Win32Api.h"

namespace screen::win32 {

// Runs every message that waits for the thread's windows, and returns when none is left.
void RunPendingMessages() noexcept;

// Waits until handle is signalled or the deadline (FramePacer::Now()'s clock) has passed,
// running the thread's messages as they come; returns whether handle was signalled.
bool WaitRunningMessages(HANDLE handle, std::int64_t deadline) noexcept;

}  // namespace screen::win32
