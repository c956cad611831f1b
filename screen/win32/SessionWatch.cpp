/*
 * Keeps three facts about a window's session, whether its display is on, whether it is locked and
 * whether it is disconnected, and combines them into one answer. Watch registers the window for
 * the notifications, Take turns those that arrive into stored states, and seen reads the states
 * without asking the system. Stop withdraws the registrations and leaves the states as they were.
 */
#include "screen/win32/SessionWatch.h"

#include <cstring>

#include <wtsapi32.h>

namespace screen::win32 {

namespace {

// The display states of both display GUIDs: 0 off, 1 on, 2 dimmed.
constexpr DWORD kDisplayOff = 0;

}  // namespace

// The window stays remembered after Stop, so a later call registers nothing.
void SessionWatch::Watch(HWND window) noexcept {
    if (window_ != nullptr) {
        return;
    }
    window_ = window;
    consoleDisplay_ = RegisterPowerSettingNotification(window, &GUID_CONSOLE_DISPLAY_STATE,
                                                       DEVICE_NOTIFY_WINDOW_HANDLE);
    sessionDisplay_ = RegisterPowerSettingNotification(window, &GUID_SESSION_DISPLAY_STATUS,
                                                       DEVICE_NOTIFY_WINDOW_HANDLE);
    // Windows 7 knows only this one, with 0 off and 1 on.
    if (consoleDisplay_ == nullptr) {
        monitorPower_ = RegisterPowerSettingNotification(window, &GUID_MONITOR_POWER_ON,
                                                         DEVICE_NOTIFY_WINDOW_HANDLE);
    }
    sessionNotified_ = WTSRegisterSessionNotification(window, NOTIFY_FOR_THIS_SESSION) != FALSE;
}

void SessionWatch::Stop() noexcept {
    for (HPOWERNOTIFY* notify : {&consoleDisplay_, &sessionDisplay_, &monitorPower_}) {
        if (*notify != nullptr) {
            UnregisterPowerSettingNotification(*notify);
            *notify = nullptr;
        }
    }
    if (sessionNotified_) {
        WTSUnRegisterSessionNotification(window_);
        sessionNotified_ = false;
    }
}

bool SessionWatch::Take(UINT message, WPARAM wParam, LPARAM lParam) noexcept {
    if (message == WM_WTSSESSION_CHANGE) {
        // The lock and the connection are kept apart: a locked session that is cut off and then
        // reconnected stays unseen until it is unlocked.
        switch (wParam) {
            case WTS_SESSION_LOCK:
                locked_ = true;
                break;
            case WTS_SESSION_UNLOCK:
                locked_ = false;
                break;
            case WTS_CONSOLE_DISCONNECT:
            case WTS_REMOTE_DISCONNECT:
                disconnected_ = true;
                break;
            case WTS_CONSOLE_CONNECT:
            case WTS_REMOTE_CONNECT:
                disconnected_ = false;
                break;
            default:
                break;
        }
        return true;
    }
    if (message != WM_POWERBROADCAST || wParam != PBT_POWERSETTINGCHANGE || lParam == 0) {
        return false;
    }
    const auto& setting = *reinterpret_cast<const POWERBROADCAST_SETTING*>(lParam);
    // A payload too short to hold a state is consumed without changing anything.
    if (setting.DataLength < sizeof(DWORD)) {
        return true;
    }
    DWORD state = 0;
    std::memcpy(&state, setting.Data, sizeof state);
    const bool on = state != kDisplayOff;
    if (IsEqualGUID(setting.PowerSetting, GUID_SESSION_DISPLAY_STATUS)) {
        sessionDisplayOn_ = on;
    } else if (IsEqualGUID(setting.PowerSetting, GUID_CONSOLE_DISPLAY_STATE) ||
               IsEqualGUID(setting.PowerSetting, GUID_MONITOR_POWER_ON)) {
        consoleDisplayOn_ = on;
    }
    return true;
}

// The session's display outranks the console's, and a display not yet reported counts as on:
// session off with console on gives false; neither reported gives true unless the session is
// locked or disconnected.
bool SessionWatch::seen() const noexcept {
    const bool displayOn = sessionDisplayOn_.value_or(consoleDisplayOn_.value_or(true));
    return displayOn && !locked_ && !disconnected_;
}

}  // namespace screen::win32
