/*
 * Holds the process's connection to the X server and follows one watched window over it. Errors
 * that Xlib hands to global callbacks become return values through Checked, or mark the watched
 * window as gone. Watch picks the window and reads its first state; from then on Drain keeps that
 * state current from the event queue and passes the remaining events to the registered handlers.
 */
#include "screen/x11/XConnection.h"

#include <cstdlib>
#include <string>

#include <X11/Xutil.h>
#include <poll.h>

#include "screen/Reports.h"
#include "screen/core/ErrorCodes.h"
#include "screen/platform.h"
#include "screen/posix/StopSignals.h"
#include "screen/x11/DisplaySocket.h"
#include "screen/x11/FatalReport.h"

namespace screen::x11 {

namespace {

// Xlib calls its handlers with no way to pass context; the process has one connection.
XConnection* current = nullptr;
int firstCheckedError = 0;
bool checking = false;
void (*connectionLost)() = nullptr;

}  // namespace

void NameWindow(::Display* display, ::Window window) {
    static constexpr char kTitle[] = "Tavrel";
    XStoreName(display, window, kTitle);
    // The length leaves out the terminating zero: sizeof kTitle is 7, so 6 bytes are stored.
    XChangeProperty(display, window, XInternAtom(display, "_NET_WM_NAME", False),
                    XInternAtom(display, "UTF8_STRING", False), 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(kTitle), sizeof kTitle - 1);
    char instance[] = "tavrel";
    char name[] = "Tavrel";
    XClassHint hint{instance, name};
    XSetClassHint(display, window, &hint);
}

XConnection::XConnection() {
    display_ = XOpenDisplay(nullptr);
    if (display_ == nullptr) {
        const char* name = std::getenv("DISPLAY");
        // XOpenDisplay gives null whatever went wrong, so a separate probe tells a server that
        // refused this client from one that is not there.
        const bool refused = DisplayAcceptsConnections(name);
        throw ServerUnreachable(
            core::kFailed, refused ? reports::DisplayRefusedAt(name) : reports::NoDisplayAt(name),
            refused);
    }
    current = this;
    XSetErrorHandler(&XConnection::HandleError);
    XSetIOErrorHandler(&XConnection::HandleIoError);
}

XConnection::~XConnection() {
    // The handlers stay installed, and closing can still report errors of pending requests; with
    // current cleared they no longer reach this object.
    if (current == this) {
        current = nullptr;
    }
    XCloseDisplay(display_);
}

// Returning lets the program go on, where Xlib's default handler would end it. An error outside
// Checked is dropped unless it shows that the watched window is gone.
int XConnection::HandleError(::Display* /*display*/, XErrorEvent* error) {
    if (checking && firstCheckedError == 0) {
        firstCheckedError = error->error_code;
    }
    if (current != nullptr && current->watched_ != 0 && error->resourceid == current->watched_ &&
        (error->error_code == BadWindow || error->error_code == BadDrawable)) {
        current->state_.gone = true;
    }
    return 0;
}

int XConnection::HandleIoError(::Display* /*display*/) {
    if (connectionLost != nullptr) {
        connectionLost();
    }
    std::_Exit(1);
}

void XConnection::OnConnectionLost(void (*handler)()) noexcept {
    connectionLost = handler;
}

// The first XSync brings in the errors of earlier requests before checking starts; the second
// waits until the server has handled the new ones. Calls must not nest: an inner one resets the
// error and ends the checking of the outer.
int XConnection::Checked(const std::function<void()>& request) {
    XSync(display_, False);
    checking = true;
    firstCheckedError = 0;
    request();
    XSync(display_, False);
    checking = false;
    return firstCheckedError;
}

bool XConnection::Watch(::Window window, long extraEvents) {
    watched_ = window;
    state_ = {};
    nextViewablePoll_ = 0;
    XWindowAttributes attributes{};
    // Events are selected before the attributes are read, so a change in between is either in the
    // attributes or still comes as an event. watched_ is already set, so a BadWindow here marks
    // the window gone.
    const int error = Checked([&] {
        XSelectInput(display_, window,
                     StructureNotifyMask | VisibilityChangeMask | ExposureMask | extraEvents);
    });
    if (error != 0 || XGetWindowAttributes(display_, window, &attributes) == 0 || state_.gone) {
        state_.gone = true;
        return false;
    }
    state_.width = attributes.width;
    state_.height = attributes.height;
    state_.visible = attributes.map_state == IsViewable;
    return true;
}

const XConnection::WindowState& XConnection::Drain() {
    while (XPending(display_) > 0) {
        XEvent event;
        XNextEvent(display_, &event);
        // This is the window an event was reported to: a MapNotify that comes through the root's
        // SubstructureNotifyMask has the root here, even when the watched window was mapped, and
        // goes to the handlers.
        const bool ours = watched_ != 0 && event.xany.window == watched_;
        // A window shown again says so by one of these; the completion of a put, which names
        // the window too, says nothing of it.
        if (ours &&
            (event.type == MapNotify || event.type == VisibilityNotify || event.type == Expose)) {
            nextViewablePoll_ = 0;
        }
        if (ours && event.type == ConfigureNotify) {
            state_.width = event.xconfigure.width;
            state_.height = event.xconfigure.height;
        } else if (ours && event.type == DestroyNotify) {
            state_.gone = true;
        } else if (ours && event.type == UnmapNotify) {
            state_.visible = false;
        } else if (ours && event.type == MapNotify) {
            state_.visible = true;
        } else if (ours && event.type == VisibilityNotify) {
            // A partly covered window counts as both visible and covered, a fully covered one as
            // covered and not visible.
            state_.visible = event.xvisibility.state != VisibilityFullyObscured;
            state_.covered = event.xvisibility.state != VisibilityUnobscured;
        } else if (ours && event.type == Expose) {
            state_.exposed = true;
        } else {
            if (other_) {
                other_(event);
            }
            if (window_) {
                window_(event);
            }
        }
    }
    return state_;
}

// The answer costs a round trip, so it is kept for kViewablePollInterval unless Drain resets the
// time to 0. map_state also tells of an unmapped ancestor, for which the window itself gets no
// UnmapNotify.
bool XConnection::Viewable(std::int64_t now) {
    if (watched_ == 0 || state_.gone) {
        return false;
    }
    if (now >= nextViewablePoll_) {
        XWindowAttributes attributes{};
        viewable_ = XGetWindowAttributes(display_, watched_, &attributes) != 0 &&
                    attributes.map_state == IsViewable;
        nextViewablePoll_ = now + kViewablePollInterval;
    }
    return viewable_;
}

void XConnection::WaitForInput(int otherFd, std::int64_t deadline) const noexcept {
    // Events that Xlib has already read from the socket would not wake poll, so its queue is
    // checked first; XPending also sends the buffered requests.
    if (XPending(display_) > 0) {
        return;
    }
    const int timeout = posix::PollTimeout(deadline);
    if (timeout == 0) {
        return;
    }
    pollfd fds[2] = {{ConnectionNumber(display_), POLLIN, 0}, {otherFd, POLLIN, 0}};
    // An interruption by a signal returns too: the caller looks at what it means.
    poll(fds, otherFd >= 0 ? 2 : 1, timeout);
}

bool XConnection::ClaimScreenSaverSelection() {
    const std::string name = "_TAVREL_SCREEN_SAVER_S" + std::to_string(DefaultScreen(display_));
    const Atom selection = XInternAtom(display_, name.c_str(), False);
    // The selection is held only while this window exists, so the window is kept after the claim.
    // A second call finds it as the owner and returns false.
    if (selectionOwner_ == 0) {
        selectionOwner_ = XCreateWindow(display_, DefaultRootWindow(display_), -1, -1, 1, 1, 0,
                                        CopyFromParent, InputOnly, CopyFromParent, 0, nullptr);
    }
    // Between the look and the claim no other client may claim it.
    XGrabServer(display_);
    const bool free = XGetSelectionOwner(display_, selection) == 0;
    if (free) {
        XSetSelectionOwner(display_, selection, selectionOwner_, CurrentTime);
    }
    XUngrabServer(display_);
    XSync(display_, False);
    return free;
}

}  // namespace screen::x11
