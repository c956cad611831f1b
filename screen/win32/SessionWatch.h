// Whether anybody can see the session's screen: the display is on (or only dimmed), and the
// session is neither locked nor cut off from its console or remote connection. Windows tells a
// window that asks for it: power-setting notifications for the display, which report the state
// once at once on registering, and session notifications for the lock and the connection, which
// report only changes, so a session counts as unlocked until told otherwise.
#pragma once

#include <optional>

#include "screen/win32/Win32Api.h"

namespace screen::win32 {

class SessionWatch {
public:
    SessionWatch() = default;
    ~SessionWatch() { Stop(); }
    SessionWatch(const SessionWatch&) = delete;
    SessionWatch& operator=(const SessionWatch&) = delete;

    // Asks for window's notifications, once. A system that offers some of them not (older
    // Windows, Wine) leaves those states as they start, seen. The display's state may arrive
    // before this returns.
    void Watch(HWND window) noexcept;
    // No more notifications: before the window goes.
    void Stop() noexcept;
    // Takes a message of the window; returns true when it was one of the notifications.
    bool Take(UINT message, WPARAM wParam, LPARAM lParam) noexcept;
    bool seen() const noexcept;

private:
    HWND window_ = nullptr;
    HPOWERNOTIFY consoleDisplay_ = nullptr;
    HPOWERNOTIFY sessionDisplay_ = nullptr;
    HPOWERNOTIFY monitorPower_ = nullptr;
    bool sessionNotified_ = false;
    // The session's own display state, where the system reports it, counts over the console's
    // (a remote session's screen is not the console's monitor).
    std::optional<bool> sessionDisplayOn_;
    std::optional<bool> consoleDisplayOn_;
    bool locked_ = false;
    bool disconnected_ = false;
};

}  // namespace screen::win32
