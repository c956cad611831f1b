/*
 * Follows a window made elsewhere through the state that the connection keeps for it. Size,
 * visibility and loss are read from that one state after a Drain. DoEvents looks for a reason to
 * end before it looks for a new size, and a stop signal gives the window back before the process
 * exits.
 */
#include "screen/x11/HostWindow.h"

#include <cstdlib>

#include "screen/Reports.h"
#include "screen/core/ErrorCodes.h"
#include "screen/posix/StopSignals.h"

namespace screen::x11 {

HostWindow::HostWindow(XConnection& x, ::Window window, std::int32_t twipsPerPixel)
    : x_(x),
      window_(window != 0 ? window : DefaultRootWindow(x.display())),
      root_(window == 0),
      twipsPerPixel_(twipsPerPixel) {
    if (!x_.Watch(window_)) {
        throw DisplayError(core::kFailed, reports::WindowGone());
    }
    size_ = {x_.watched().width, x_.watched().height};
}

core::PixelSize HostWindow::ScreenSize() {
    const XConnection::WindowState& state = x_.Drain();
    return {state.width, state.height};
}

bool HostWindow::Visible() noexcept {
    const XConnection::WindowState& state = x_.Drain();
    return state.visible && !state.gone;
}

void HostWindow::EndIfAsked() {
    const XConnection::WindowState& state = x_.Drain();
    if (state.gone) {
        std::_Exit(0);
    }
    if (posix::StopRequested()) {
        EndProgram();
    }
}

void HostWindow::DoEvents(WindowEvents& events) {
    EndIfAsked();
    const core::PixelSize now{x_.watched().width, x_.watched().height};
    if (now != size_) {
        // Stored before the call, so a handler that asks for Width or Height gets the new size.
        size_ = now;
        events.Resize();
    }
}

void HostWindow::EndProgram() {
    GiveBack();
    std::_Exit(0);
}

void HostWindow::GiveBack() noexcept {
    if (root_) {
        // The root window's own background comes back; a daemon's window is the daemon's.
        XClearWindow(x_.display(), window_);
    }
    // XClearWindow only queues its request and _Exit flushes nothing, so without this wait the
    // clearing could be lost.
    XSync(x_.display(), False);
}

}  // namespace screen::x11
