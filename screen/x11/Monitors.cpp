/*
 * Asks RandR for the layout and the refresh rate, and settles once, in the constructor, what the
 * server offers. Box and RefreshRate query the server on each call and keep nothing, so a caller
 * asks them again after Changed returns true. Without RandR, Box falls back to the root window and
 * the others report nothing.
 */
#include "screen/x11/Monitors.h"

#include <algorithm>
#include <cmath>

#include <X11/extensions/Xrandr.h>

namespace screen::x11 {

namespace {

// An empty first box gives way to the second, so a union can start from nothing and the origin is
// not pulled in. Monitors of 1920x1080 at (0, 0) and 1280x1024 at (1920, 0) give 3200x1080 at (0,
// 0).
ScreenBox Union(const ScreenBox& a, const ScreenBox& b) {
    if (a.width <= 0 || a.height <= 0) {
        return b;
    }
    const int left = std::min(a.x, b.x);
    const int top = std::min(a.y, b.y);
    const int right = std::max(a.x + a.width, b.x + b.width);
    const int bottom = std::max(a.y + a.height, b.y + b.height);
    return {left, top, right - left, bottom - top};
}

}  // namespace

Monitors::Monitors(::Display* display)
    : display_(display), root_(RootWindow(display, DefaultScreen(display))) {
    int errorBase = 0;
    int major = 0;
    int minor = 0;
    if (XRRQueryExtension(display_, &eventBase_, &errorBase) &&
        XRRQueryVersion(display_, &major, &minor)) {
        monitors_ = major > 1 || (major == 1 && minor >= 5);
        XRRSelectInput(
            display_, root_,
            RRScreenChangeNotifyMask | RRCrtcChangeNotifyMask | RROutputChangeNotifyMask);
    } else {
        // The query may have filled this in before the version check failed; -1 marks RandR as
        // unusable for the other methods.
        eventBase_ = -1;
    }
}

ScreenBox Monitors::Box() const {
    ScreenBox box;
    if (monitors_) {
        int count = 0;
        if (XRRMonitorInfo* list = XRRGetMonitors(display_, root_, True, &count); list != nullptr) {
            for (int i = 0; i < count; ++i) {
                box = Union(box, {list[i].x, list[i].y, list[i].width, list[i].height});
            }
            XRRFreeMonitors(list);
        }
    }
    if (box.width <= 0 || box.height <= 0) {
        XWindowAttributes root{};
        XGetWindowAttributes(display_, root_, &root);
        box = {0, 0, root.width, root.height};
    }
    return box;
}

int Monitors::RefreshRate() const {
    if (eventBase_ < 0) {
        return 0;
    }
    XRRScreenResources* resources = XRRGetScreenResourcesCurrent(display_, root_);
    if (resources == nullptr) {
        return 0;
    }
    int rate = 0;
    for (int c = 0; c < resources->ncrtc && rate == 0; ++c) {
        XRRCrtcInfo* crtc = XRRGetCrtcInfo(display_, resources, resources->crtcs[c]);
        if (crtc == nullptr) {
            continue;
        }
        for (int m = 0; m < resources->nmode && crtc->mode != None; ++m) {
            const XRRModeInfo& mode = resources->modes[m];
            // The pixel clock over the pixels of a whole frame, blanking included: 148500000 /
            // (2200 * 1125) is 60. A mode without timings has a total of 0, which must not be
            // divided by.
            const double dots = static_cast<double>(mode.hTotal) * mode.vTotal;
            const double hertz = dots > 0 ? static_cast<double>(mode.dotClock) / dots : 0;
            // Halves to even, as every rounding here; a mode beyond any monitor's says nothing.
            if (mode.id == crtc->mode && hertz >= 1 && hertz <= 1000) {
                rate = static_cast<int>(std::nearbyint(hertz));
            }
        }
        XRRFreeCrtcInfo(crtc);
    }
    XRRFreeScreenResources(resources);
    return rate;
}

bool Monitors::Changed(XEvent& event) const {
    if (eventBase_ < 0) {
        return false;
    }
    if (event.type == eventBase_ + RRScreenChangeNotify) {
        XRRUpdateConfiguration(&event);
        return true;
    }
    // Changes of a CRTC or an output arrive as this one event type.
    return event.type == eventBase_ + RRNotify;
}

}  // namespace screen::x11
