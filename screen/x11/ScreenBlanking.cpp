#include "screen/x11/ScreenBlanking.h"

#include <X11/Xmd.h>
#include <X11/extensions/dpms.h>
#include <X11/extensions/scrnsaver.h>

namespace screen::x11 {

ScreenBlanking::ScreenBlanking(::Display* display) : display_(display) {
    int event = 0;
    int error = 0;
    saver_ = XScreenSaverQueryExtension(display_, &event, &error) != 0;
    dpms_ = DPMSQueryExtension(display_, &event, &error) != 0 && DPMSCapable(display_) != 0;
}

bool ScreenBlanking::Blanked(std::int64_t now) {
    if (!saver_ && !dpms_) {
        return false;
    }
    if (!asked_ || now >= nextPoll_) {
        asked_ = true;
        nextPoll_ = now + kPollInterval;
        blanked_ = Query();
    }
    return blanked_;
}

void ScreenBlanking::EndServerSaver(::Display* display) {
    int event = 0;
    int error = 0;
    XScreenSaverInfo info{};
    if (XScreenSaverQueryExtension(display, &event, &error) != 0 &&
        XScreenSaverQueryInfo(display, DefaultRootWindow(display), &info) != 0 &&
        info.state == ScreenSaverOn && info.kind != ScreenSaverExternal) {
        XForceScreenSaver(display, ScreenSaverReset);
        XFlush(display);
    }
}

bool ScreenBlanking::Query() {
    if (saver_) {
        XScreenSaverInfo info{};
        // An external saver shows a client's window, which may be the one drawn into here (a
        // daemon that registered its window with the server): that window's own visibility
        // says whether it is seen.
        if (XScreenSaverQueryInfo(display_, DefaultRootWindow(display_), &info) != 0 &&
            info.state == ScreenSaverOn && info.kind != ScreenSaverExternal) {
            return true;
        }
    }
    if (dpms_) {
        CARD16 level = DPMSModeOn;
        BOOL enabled = False;
        if (DPMSInfo(display_, &level, &enabled) != 0 && enabled && level != DPMSModeOn) {
            return true;
        }
    }
    return false;
}

}  // namespace screen::x11
