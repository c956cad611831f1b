// The monitors of the X screen that DISPLAY names, as RandR lays them out on its root window,
// and the events that say the layout changed (a new mode, a monitor plugged in or turned off).
#pragma once

#include <X11/Xlib.h>

#include "screen/core/Placement.h"

namespace screen::x11 {

// A rectangle in the root window's coordinates.
using ScreenBox = core::ScreenBox;

class Monitors {
public:
    // Asks for RandR's change events on the root window of the display's default screen, where
    // the server has RandR.
    explicit Monitors(::Display* display);

    // The bounding box of every active monitor; the whole root window where RandR names none.
    ScreenBox Box() const;
    // Refreshes a second of the first active monitor's mode, rounded; 0 where RandR does not
    // say (a virtual server's modes often give no timings).
    int RefreshRate() const;
    // Whether the event says that the layout may have changed. It also brings Xlib's own idea
    // of the screen's size up to date.
    bool Changed(XEvent& event) const;

private:
    ::Display* display_;
    ::Window root_;
    int eventBase_ = -1;
    bool monitors_ = false;  // RandR 1.5 lists monitors; older servers only CRTCs
};

}  // namespace screen::x11
