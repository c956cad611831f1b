// Who can see the session's screen, from the notifications that Windows sends a window: the
// display's power state, the session's own display where Windows reports it, the lock and the
// connection. Fed here as the messages Windows would send.
#include "screen/win32/SessionWatch.h"

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include <wtsapi32.h>

namespace {

using screen::win32::SessionWatch;

// A PBT_POWERSETTINGCHANGE message's setting, with its DWORD of data.
class PowerSetting {
public:
    PowerSetting(const GUID& guid, DWORD value)
        : bytes_(offsetof(POWERBROADCAST_SETTING, Data) + sizeof value) {
        auto& setting = *reinterpret_cast<POWERBROADCAST_SETTING*>(bytes_.data());
        setting.PowerSetting = guid;
        setting.DataLength = sizeof value;
        std::memcpy(setting.Data, &value, sizeof value);
    }
    LPARAM lParam() { return reinterpret_cast<LPARAM>(bytes_.data()); }

private:
    alignas(POWERBROADCAST_SETTING) std::vector<unsigned char> bytes_;
};

bool Power(SessionWatch& watch, const GUID& guid, DWORD value) {
    PowerSetting setting(guid, value);
    return watch.Take(WM_POWERBROADCAST, PBT_POWERSETTINGCHANGE, setting.lParam());
}

bool Session(SessionWatch& watch, WPARAM change) {
    return watch.Take(WM_WTSSESSION_CHANGE, change, 0);
}

constexpr DWORD kOff = 0;
constexpr DWORD kOn = 1;
constexpr DWORD kDimmed = 2;

TEST(SessionWatch, TheConsoleDisplayOffHidesTheScreenAndDimmedDoesNot) {
    SessionWatch watch;
    EXPECT_TRUE(watch.seen()) << "a session that nothing was told of yet is seen";
    EXPECT_TRUE(Power(watch, GUID_CONSOLE_DISPLAY_STATE, kOff));
    EXPECT_FALSE(watch.seen());
    Power(watch, GUID_CONSOLE_DISPLAY_STATE, kDimmed);
    EXPECT_TRUE(watch.seen());
    Power(watch, GUID_CONSOLE_DISPLAY_STATE, kOff);
    Power(watch, GUID_CONSOLE_DISPLAY_STATE, kOn);
    EXPECT_TRUE(watch.seen());
    // Windows 7's notification of the monitor's power.
    Power(watch, GUID_MONITOR_POWER_ON, kOff);
    EXPECT_FALSE(watch.seen());
}

TEST(SessionWatch, TheSessionsOwnDisplayCountsOverTheConsoles) {
    SessionWatch remote;
    // A remote session: the console's monitor is off, the session's display is on.
    Power(remote, GUID_CONSOLE_DISPLAY_STATE, kOff);
    Power(remote, GUID_SESSION_DISPLAY_STATUS, kOn);
    EXPECT_TRUE(remote.seen());
    Power(remote, GUID_CONSOLE_DISPLAY_STATE, kOn);
    Power(remote, GUID_SESSION_DISPLAY_STATUS, kOff);
    EXPECT_FALSE(remote.seen());
    // Once the session's state is known, the console's changes no longer decide.
    Power(remote, GUID_CONSOLE_DISPLAY_STATE, kOn);
    EXPECT_FALSE(remote.seen());
}

TEST(SessionWatch, ALockedOrDisconnectedSessionIsNotSeenUntilItIsBack) {
    struct Case {
        WPARAM away;
        WPARAM back;
    };
    for (const Case& c : {Case{WTS_SESSION_LOCK, WTS_SESSION_UNLOCK},
                          Case{WTS_CONSOLE_DISCONNECT, WTS_CONSOLE_CONNECT},
                          Case{WTS_REMOTE_DISCONNECT, WTS_REMOTE_CONNECT}}) {
        SCOPED_TRACE(c.away);
        SessionWatch watch;
        EXPECT_TRUE(Session(watch, c.away));
        EXPECT_FALSE(watch.seen());
        // A change that has nothing to do with it leaves it hidden.
        Session(watch, WTS_SESSION_LOGON);
        EXPECT_FALSE(watch.seen());
        Session(watch, c.back);
        EXPECT_TRUE(watch.seen());
    }
    // Locked and the display off: both must come back.
    SessionWatch both;
    Session(both, WTS_SESSION_LOCK);
    Power(both, GUID_CONSOLE_DISPLAY_STATE, kOff);
    Session(both, WTS_SESSION_UNLOCK);
    EXPECT_FALSE(both.seen());
    Power(both, GUID_CONSOLE_DISPLAY_STATE, kOn);
    EXPECT_TRUE(both.seen());
}

TEST(SessionWatch, OtherMessagesAndOtherPowerSettingsChangeNothing) {
    SessionWatch watch;
    // A laptop on battery reports 1, a full battery 100: neither is the display.
    Power(watch, GUID_ACDC_POWER_SOURCE, kOff);
    Power(watch, GUID_BATTERY_PERCENTAGE_REMAINING, kOff);
    EXPECT_TRUE(watch.seen());
    EXPECT_FALSE(watch.Take(WM_POWERBROADCAST, PBT_APMRESUMEAUTOMATIC, 0));
    EXPECT_FALSE(watch.Take(WM_KEYDOWN, VK_SPACE, 0));
    EXPECT_FALSE(watch.Take(WM_POWERBROADCAST, PBT_POWERSETTINGCHANGE, 0));
    EXPECT_TRUE(watch.seen());
}

}  // namespace
