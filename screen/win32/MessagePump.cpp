#include "screen/win32/MessagePump.h"

#include "screen/core/FramePacer.h"

namespace screen::win32 {

void RunPendingMessages() noexcept {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        // Nothing here reads WM_CHAR, so keys need no translating; a WM_QUIT means nothing to
        // a loop that the rain ends.
        DispatchMessageW(&message);
    }
}

bool WaitRunningMessages(HANDLE handle, std::int64_t deadline) noexcept {
    for (;;) {
        const std::int64_t left = deadline - core::FramePacer::Now();
        // Rounded up, so that a wait that times out has reached the deadline.
        const DWORD milliseconds = left <= 0 ? 0 : static_cast<DWORD>((left + 999'999) / 1'000'000);
        const DWORD woken =
            MsgWaitForMultipleObjectsEx(1, &handle, milliseconds, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
        if (woken == WAIT_OBJECT_0) {
            return true;
        }
        if (woken != WAIT_OBJECT_0 + 1) {
            return false;
        }
        RunPendingMessages();
        if (left <= 0) {
            return false;
        }
    }
}

}  // namespace screen::win32
