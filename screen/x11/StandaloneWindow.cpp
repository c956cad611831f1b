#include "screen/x11/StandaloneWindow.h"

#include <bit>
#include <cstdlib>
#include <vector>

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include "screen/Reports.h"
#include "screen/Rounding.h"
#include "screen/core/ErrorCodes.h"
#include "screen/posix/StopSignals.h"
#include "screen/x11/ScreenBlanking.h"

namespace screen::x11 {

namespace {

// A DirectColor visual sends each channel through a table: the window gets one of its own that
// gives every value back as it is, so that the rain's green shows as green.
Colormap IdentityColormap(::Display* display, ::Window root) {
    Visual* visual = DefaultVisual(display, DefaultScreen(display));
    if (visual->c_class != DirectColor) {
        return None;
    }
    const Colormap colormap = XCreateColormap(display, root, visual, AllocAll);
    const int entries = visual->map_entries;
    std::vector<XColor> ramp(static_cast<std::size_t>(entries));
    for (int i = 0; i < entries; ++i) {
        XColor& colour = ramp[static_cast<std::size_t>(i)];
        for (const unsigned long mask : {visual->red_mask, visual->green_mask, visual->blue_mask}) {
            colour.pixel |= (static_cast<unsigned long>(i) << std::countr_zero(mask)) & mask;
        }
        colour.red = colour.green = colour.blue =
            static_cast<unsigned short>(entries > 1 ? i * 65535 / (entries - 1) : 0);
        colour.flags = DoRed | DoGreen | DoBlue;
    }
    XStoreColors(display, colormap, ramp.data(), entries);
    return colormap;
}

// The screen saver hides the pointer: a cursor of one transparent pixel.
Cursor BlankCursor(::Display* display, ::Window root) {
    const char none = 0;
    const Pixmap pixmap = XCreateBitmapFromData(display, root, &none, 1, 1);
    XColor black{};
    const Cursor cursor = XCreatePixmapCursor(display, pixmap, pixmap, &black, &black, 0, 0);
    XFreePixmap(display, pixmap);
    return cursor;
}

// Throws DisplayError when the server refuses the window.
::Window CreateRainWindow(XConnection& x, const ScreenBox& box, Colormap colormap, Cursor cursor) {
    ::Display* display = x.display();
    const int screen = DefaultScreen(display);
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    attributes.background_pixel = BlackPixel(display, screen);
    attributes.cursor = cursor;
    attributes.colormap = colormap;
    const unsigned long fields =
        CWOverrideRedirect | CWBackPixel | CWCursor | (colormap != None ? CWColormap : 0);
    ::Window window = 0;
    const int error = x.Checked([&] {
        window = XCreateWindow(display, RootWindow(display, screen), box.x, box.y,
                               static_cast<unsigned>(box.width), static_cast<unsigned>(box.height),
                               0, CopyFromParent, InputOutput, CopyFromParent, fields, &attributes);
    });
    if (error != 0 || window == 0) {
        char reason[160] = {};
        XGetErrorText(display, error, reason, sizeof reason);
        throw DisplayError(core::kFailed, reports::NoWindow(reason));
    }
    return window;
}

}  // namespace

StandaloneWindow::StandaloneWindow(XConnection& x, std::int32_t twipsPerPixel)
    : x_(x),
      monitors_(x.display()),
      box_(monitors_.Box()),
      twipsPerPixel_(twipsPerPixel),
      colormap_(IdentityColormap(x.display(), DefaultRootWindow(x.display()))),
      blank_(BlankCursor(x.display(), DefaultRootWindow(x.display()))),
      window_(CreateRainWindow(x, box_, colormap_, blank_)),
      grabs_(x.display(), window_) {
    ::Display* display = x_.display();
    NameWindow(display, window_);
    // Nothing asks an override-redirect window to close, but a user's tool may, and the answer
    // is the same as to a key.
    protocols_ = XInternAtom(display, "WM_PROTOCOLS", False);
    deleteWindow_ = XInternAtom(display, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(display, window_, &deleteWindow_, 1);
    // Windows mapped or restacked at the top level: anything that may now stand over the rain,
    // also under a compositor, which reports no window as covered.
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    x_.OnWindowEvents([this](XEvent& event) { Take(event); });
    if (!x_.Watch(window_, KeyPressMask | FocusChangeMask)) {
        throw DisplayError(core::kFailed, reports::WindowGone());
    }
}

StandaloneWindow::~StandaloneWindow() {
    GiveBack();
    x_.OnWindowEvents({});
    ::Display* display = x_.display();
    XSelectInput(display, DefaultRootWindow(display), NoEventMask);
    if (!x_.watched().gone) {
        XDestroyWindow(display, window_);
    }
    XFreeCursor(display, blank_);
    if (colormap_ != None) {
        XFreeColormap(display, colormap_);
    }
    XFlush(display);
}

void StandaloneWindow::Take(XEvent& event) {
    grabs_.Notice(event);
    if (event.type == KeyPress) {
        pending_.Key(KeyCodeOf(event.xkey), ShiftOf(event.xkey));
    } else if (event.type == ClientMessage && event.xclient.window == window_ &&
               event.xclient.message_type == protocols_ && event.xclient.format == 32 &&
               static_cast<Atom>(event.xclient.data.l[0]) == deleteWindow_) {
        pending_.Close();
    } else if ((event.type == MapNotify && event.xmap.window != window_) ||
               (event.type == ConfigureNotify && event.xconfigure.window != window_)) {
        restack_ = true;
    } else if (monitors_.Changed(event)) {
        refit_ = true;
    }
}

void StandaloneWindow::SetWidth(float width) {
    Resize(width, Height());
}

void StandaloneWindow::SetHeight(float height) {
    Resize(Width(), height);
}

// Writing back the size that was read changes nothing, so it must not resize the window.
void StandaloneWindow::Resize(float widthTwips, float heightTwips) {
    const int w = RoundToInt32(widthTwips / Twips(1));
    const int h = RoundToInt32(heightTwips / Twips(1));
    Place({box_.x, box_.y, w, h});
}

void StandaloneWindow::Place(const ScreenBox& box) noexcept {
    if (box.width <= 0 || box.height <= 0 || box == box_) {
        return;
    }
    box_ = box;
    XMoveResizeWindow(x_.display(), window_, box.x, box.y, static_cast<unsigned>(box.width),
                      static_cast<unsigned>(box.height));
}

void StandaloneWindow::Refit(WindowEvents& events) {
    refit_ = false;
    const ScreenBox box = monitors_.Box();
    if (box == box_ || box.width <= 0 || box.height <= 0) {
        return;
    }
    Place(box);
    events.Resize();
}

void StandaloneWindow::TakeScreen() {
    ScreenBlanking::EndServerSaver(x_.display());
    exclusive_ = true;
    // The screen saver hides the pointer whatever the counter says; ShowCursor(true) on the way
    // out shows it again.
    ApplyPointer(false);
    if (shown_) {
        Raise();
        grabs_.Take(blank_);
    }
}

void StandaloneWindow::LeaveScreen() {
    if (!exclusive_) {
        return;
    }
    grabs_.Release();
    XUnmapWindow(x_.display(), window_);
    XFlush(x_.display());
    shown_ = false;
    exclusive_ = false;
}

void StandaloneWindow::ApplyPointer(bool visible) noexcept {
    if (visible && !exclusive_) {
        XUndefineCursor(x_.display(), window_);
    } else {
        XDefineCursor(x_.display(), window_, blank_);
    }
}

bool StandaloneWindow::Visible() noexcept {
    const XConnection::WindowState& state = x_.Drain();
    return shown_ && state.visible && !state.gone;
}

void StandaloneWindow::Show() {
    XMapRaised(x_.display(), window_);
    shown_ = true;
    // Requests run in order on one connection: the window is viewable for the grabs, and the
    // first frame put after this is not lost on an unmapped window.
    if (exclusive_) {
        grabs_.Take(blank_);
    }
    XFlush(x_.display());
}

void StandaloneWindow::DoEvents(WindowEvents& events) {
    // A window that another client destroyed is no request that could be refused: the program
    // has nothing left to show, and must let the next start on this display take it.
    if (posix::StopRequested() || x_.Drain().gone) {
        EndProgram();
    }
    if (refit_) {
        Refit(events);
    }
    if (shown_ && exclusive_) {
        if (!grabs_.keyboard() || !grabs_.pointer()) {
            grabs_.Take(blank_);
        }
        if (restack_ || x_.watched().covered) {
            Raise();
        }
    }
    restack_ = false;
    pending_.Deliver(events);
}

void StandaloneWindow::EndProgram() {
    // The X server drops the window when the connection goes; what must not be lost is a
    // request still in Xlib's buffer.
    GiveBack();
    std::_Exit(0);
}

void StandaloneWindow::GiveBack() noexcept {
    ::Display* display = x_.display();
    if (x_.watched().gone) {
        // Every request that names the window would fail now. The server let go of the grabs
        // when the window stopped being viewable: the ungrabs only make sure.
        XUngrabKeyboard(display, CurrentTime);
        XUngrabPointer(display, CurrentTime);
    } else {
        grabs_.Release();
        if (shown_) {
            XUnmapWindow(display, window_);
        }
    }
    shown_ = false;
    exclusive_ = false;
    XSync(display, False);
}

bool StandaloneWindow::Raise() noexcept {
    if (x_.watched().gone) {
        return false;
    }
    XRaiseWindow(x_.display(), window_);
    XFlush(x_.display());
    return true;
}

}  // namespace screen::x11
