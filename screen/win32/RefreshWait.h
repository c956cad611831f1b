// What paces the frames to the display's refresh. While desktop composition is on, the
// compositor shows a window's pixels at its next pass, and DwmFlush waits for that pass. Without
// it (Windows 7's basic theme; Wine, which composes nothing and whose DwmFlush returns at once),
// a waitable timer waits for the instant that the frame pacer gives at the monitor's rate.
#pragma once

#include <cstdint>

#include "screen/win32/Win32Api.h"

namespace screen::win32 {

class RefreshWait {
public:
    // Throws DisplayError when the system has no timer to give.
    RefreshWait();
    ~RefreshWait();
    RefreshWait(const RefreshWait&) = delete;
    RefreshWait& operator=(const RefreshWait&) = delete;

    // Waits for the refresh that shows the next frame, running the thread's messages meanwhile.
    // deadline (FramePacer::Now()'s clock) is when it comes by the monitor's rate; a frame that
    // nobody sees waits for it on the timer, since the compositor need not run for the frame.
    void Until(std::int64_t deadline, bool seen) noexcept;

    // Whether the last wait was the compositor's.
    bool composed() const noexcept { return composed_; }

private:
    // A DwmFlush that returns sooner than this waited for no pass of the compositor.
    static constexpr std::int64_t kQuickReturn = 500'000;

    HANDLE timer_ = nullptr;
    bool coarse_ = false;
    bool composed_ = false;
};

}  // namespace screen::win32
