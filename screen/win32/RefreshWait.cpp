#include "screen/win32/RefreshWait.h"

#include <dwmapi.h>
#include <timeapi.h>

#include "screen/Reports.h"
#include "screen/core/ErrorCodes.h"
#include "screen/core/FramePacer.h"
#include "screen/win32/MessagePump.h"
#include "screen/win32/SystemError.h"

#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x2
#endif

namespace screen::win32 {

RefreshWait::RefreshWait() {
    // Windows 10 since 1803 keeps a high-resolution timer to its due time; before it, a timer
    // comes due on the system's clock tick, 15.6 ms unless the process asks for 1 ms.
    timer_ = CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION,
                                    TIMER_ALL_ACCESS);
    if (timer_ == nullptr) {
        timer_ = CreateWaitableTimerExW(nullptr, nullptr, 0, TIMER_ALL_ACCESS);
        if (timer_ == nullptr) {
            throw DisplayError(core::kFailed,
                               reports::Failed("making the frame timer", LastErrorMessage()));
        }
        coarse_ = timeBeginPeriod(1) == TIMERR_NOERROR;
    }
}

RefreshWait::~RefreshWait() {
    if (coarse_) {
        timeEndPeriod(1);
    }
    CloseHandle(timer_);
}

void RefreshWait::Until(std::int64_t deadline, bool seen) noexcept {
    BOOL composition = FALSE;
    composed_ = false;
    if (seen && SUCCEEDED(DwmIsCompositionEnabled(&composition)) && composition) {
        const std::int64_t start = core::FramePacer::Now();
        // A compositor with nothing new to show may return at once; the timer paces that frame.
        composed_ = SUCCEEDED(DwmFlush()) && core::FramePacer::Now() - start >= kQuickReturn;
    }
    const std::int64_t left = deadline - core::FramePacer::Now();
    if (composed_ || left <= 0) {
        RunPendingMessages();
        return;
    }
    LARGE_INTEGER due;
    // Negative: relative to now, in units of 100 ns.
    due.QuadPart = -((left + 99) / 100);
    // Should the timer refuse, the wait's own timeout paces the frame, at the system tick.
    SetWaitableTimer(timer_, &due, 0, nullptr, nullptr, FALSE);
    WaitRunningMessages(timer_, deadline + 1'000'000);
}

}  // namespace screen::win32
