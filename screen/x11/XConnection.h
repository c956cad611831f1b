// The layer's own connection to the X server, and the one X error handler of the process.
//
// The program's own window is made on this connection, frames are put into it or into a window
// that another program handed over, and the events of those windows (keys, size, visibility,
// destruction, the completion of a shared-memory put) come back on it. Xlib's default error
// handler ends the program on any error: the handler here records errors instead, so that a window
// that another program destroyed is an event like any other and not the end of the process.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>

#include <X11/Xlib.h>

namespace screen::x11 {

// Names a window of Tavrel's own "Tavrel", in Latin-1 and in UTF-8 for window managers and
// tools that read either, with the class "tavrel", "Tavrel".
void NameWindow(::Display* display, ::Window window);

class XConnection {
public:
    // Opens the display that DISPLAY names and installs the error handlers. Throws
    // ServerUnreachable when no X server answers or the server refuses the connection.
    XConnection();
    // Closes the connection; the server then drops everything the connection made.
    ~XConnection();
    XConnection(const XConnection&) = delete;
    XConnection& operator=(const XConnection&) = delete;

    ::Display* display() const noexcept { return display_; }
    int fd() const noexcept { return ConnectionNumber(display_); }

    // What a watched window has reported since the last call of Drain.
    struct WindowState {
        int width = 0;
        int height = 0;
        bool gone = false;     // destroyed, or an error named it
        bool visible = true;   // mapped and not fully covered
        bool covered = false;  // another window stands over some or all of it
        bool exposed = false;  // some of it lost what it showed; cleared by whoever redraws it
    };

    // Asks for the window's structure, visibility and exposure events and reads its size.
    // Returns false when the window does not exist. Only one window is watched at a time.
    bool Watch(::Window window, long extraEvents = 0);
    const WindowState& watched() const noexcept { return state_; }
    // Whether the watched window was exposed since the last call.
    bool TakeExposure() noexcept { return std::exchange(state_.exposed, false); }
    // Whether the watched window and every window it lies in are mapped. No event tells the
    // window that a window it lies in was unmapped (a dialog that holds a preview is minimised),
    // so this asks the server, at most once per kViewablePollInterval unless an event of the
    // window's came in between; in between the last answer stands. now is on CLOCK_MONOTONIC.
    bool Viewable(std::int64_t now);
    static constexpr std::int64_t kViewablePollInterval = 250'000'000;
    ::Window watchedWindow() const noexcept { return watched_; }

    // Reads every event that has arrived without waiting, updates the watched window's state
    // and hands every other event to the handlers set by OnOtherEvents and OnWindowEvents, in
    // that order. Returns the state.
    const WindowState& Drain();
    // For the presenter: the completions of its puts.
    void OnOtherEvents(std::function<void(const XEvent&)> handler) { other_ = std::move(handler); }
    // For the program's own window: its input, and the changes of the screen around it.
    void OnWindowEvents(std::function<void(XEvent&)> handler) { window_ = std::move(handler); }

    // Waits until the connection has something to read, fd has something to read, or the
    // deadline on CLOCK_MONOTONIC (nanoseconds) has passed; a deadline of -1 waits without end.
    void WaitForInput(int otherFd, std::int64_t deadline) const noexcept;

    // Runs request and then a round trip, and returns the code of the first X error that the
    // request caused (0 when there was none).
    int Checked(const std::function<void()>& request);

    // Claims the screen saver's selection of this display, so that a second screen saver on it
    // can see the first. Returns false when another client holds it already.
    bool ClaimScreenSaverSelection();

    // Sets what ends the process when the server goes away: Xlib gives no way back from that.
    static void OnConnectionLost(void (*handler)()) noexcept;

private:
    static int HandleError(::Display* display, XErrorEvent* error);
    static int HandleIoError(::Display* display);

    ::Display* display_ = nullptr;
    ::Window watched_ = 0;
    ::Window selectionOwner_ = 0;
    WindowState state_;
    bool viewable_ = true;
    std::int64_t nextViewablePoll_ = 0;
    std::function<void(const XEvent&)> other_;
    std::function<void(XEvent&)> window_;
};

}  // namespace screen::x11
