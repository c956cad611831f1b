/*
 * Shows one sentence in a window on a display connection of its own and blocks until it is
 * dismissed. The text is turned into 16-bit characters and wrapped, and the constructor of Box
 * computes the whole layout from the result. Show then makes and maps the window, and Run handles
 * its events, drawing only when the server reports an exposure. The layout is never computed
 * again, so the window is kept at one size.
 */
#include "screen/x11/MessageBox.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <poll.h>

#include "ini/Utf8.h"
#include "screen/posix/StopSignals.h"
#include "screen/x11/XConnection.h"

namespace screen::x11 {

namespace {

constexpr int kMargin = 16;
constexpr int kTextWidth = 460;
constexpr int kButtonWidth = 80;

// The box is the last thing the program shows: an error on its connection leaves it as it is,
// and a server that goes away ends the program, which has reported its error already.
int IgnoreError(::Display*, XErrorEvent*) {
    return 0;
}
int EndAtIoError(::Display*) {
    std::_Exit(1);
}

// The report in the font's 16-bit characters: a character the font cannot hold (past the
// first plane, or past Latin-1 in a font without Unicode) and a byte that is no UTF-8 show as
// "?".
std::vector<XChar2b> Characters(std::string_view text, bool unicodeFont) {
    std::vector<XChar2b> characters;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    for (std::size_t i = 0; i < text.size();) {
        char32_t code = 0;
        const int length =
            ini::DecodeUtf8Sequence(bytes + i, static_cast<std::ptrdiff_t>(text.size() - i), code);
        // A sequence that does not decode still moves on by one byte, so the loop always ends and
        // decoding starts afresh at the next byte.
        i += length > 0 ? static_cast<std::size_t>(length) : 1;
        if (length == 0 || code > (unicodeFont ? 0xFFFFu : 0xFFu)) {
            code = U'?';
        }
        // The high byte goes first: U+2019 becomes 0x20, 0x19. In a font without Unicode the high
        // byte is always 0.
        characters.push_back(
            {static_cast<unsigned char>(code >> 8), static_cast<unsigned char>(code & 0xFF)});
    }
    return characters;
}

// Breaks the text at spaces into lines no wider than the text column.
std::vector<std::vector<XChar2b>> Wrap(const std::vector<XChar2b>& text, XFontStruct* font) {
    // There is always a last line to extend, and an empty text gives one empty line.
    std::vector<std::vector<XChar2b>> lines(1);
    std::size_t word = 0;
    while (word < text.size()) {
        std::size_t end = word;
        while (end < text.size() && !(text[end].byte1 == 0 && text[end].byte2 == ' ')) {
            ++end;
        }
        // The word is tried on a copy, so the line stays as it was when the word turns out not to
        // fit. With characters 6 pixels wide, 76 of them (456) fit the column and a 77th (462)
        // does not.
        std::vector<XChar2b> candidate = lines.back();
        if (!candidate.empty()) {
            candidate.push_back({0, ' '});
        }
        candidate.insert(candidate.end(), text.begin() + static_cast<long>(word),
                         text.begin() + static_cast<long>(end));
        // A word is never broken. One that is wider than the column gets a line to itself, and the
        // box grows to hold it, since its width comes from the measured lines.
        if (!lines.back().empty() &&
            XTextWidth16(font, candidate.data(), static_cast<int>(candidate.size())) > kTextWidth) {
            lines.emplace_back(text.begin() + static_cast<long>(word),
                               text.begin() + static_cast<long>(end));
        } else {
            lines.back() = std::move(candidate);
        }
        // Steps over the space. After the last word this is one past the size, which ends the loop
        // as well.
        word = end + 1;
    }
    return lines;
}

// Owns its window and graphics context, which the destructor frees, so it cannot be copied. The
// display and the font are borrowed and the display must stay open until the box is destroyed.
class Box {
public:
    Box(::Display* display, XFontStruct* font, std::string_view text)
        : display_(display),
          font_(font),
          lines_(Wrap(Characters(text, font->max_byte1 > 0), font)),
          lineHeight_(font->ascent + font->descent + 2) {
        for (const auto& line : lines_) {
            textWidth_ = std::max(textWidth_,
                                  XTextWidth16(font_, line.data(), static_cast<int>(line.size())));
        }
        // With an ascent of 11, a descent of 2 and two lines up to 300 pixels wide, a line is 15
        // high and the box 332 wide. The button is then 25 high at (126, 62), and the box is 62 +
        // 25 + 16 = 103 high.
        width_ = std::max(textWidth_, kButtonWidth) + 2 * kMargin;
        const int textHeight = lineHeight_ * static_cast<int>(lines_.size());
        button_ = {(width_ - kButtonWidth) / 2, kMargin + textHeight + kMargin, kButtonWidth,
                   lineHeight_ + 10};
        height_ = button_.y + button_.height + kMargin;
    }

    ~Box() {
        if (gc_ != nullptr) {
            XFreeGC(display_, gc_);
        }
        if (window_ != 0) {
            XDestroyWindow(display_, window_);
        }
    }
    Box(const Box&) = delete;
    Box& operator=(const Box&) = delete;

    // Returns false when the window could not be made.
    bool Show();
    void Run();

private:
    struct Area {
        int x, y, width, height;
    };
    void Draw();
    bool OnButton(int x, int y) const {
        return x >= button_.x && x < button_.x + button_.width && y >= button_.y &&
               y < button_.y + button_.height;
    }

    ::Display* display_;
    XFontStruct* font_;
    std::vector<std::vector<XChar2b>> lines_;
    int lineHeight_;
    int textWidth_ = 0;
    int width_ = 0;
    int height_ = 0;
    Area button_{};
    ::Window window_ = 0;
    GC gc_ = nullptr;
    Atom deleteWindow_ = None;
};

bool Box::Show() {
    const int screen = DefaultScreen(display_);
    const int left = std::max(0, (DisplayWidth(display_, screen) - width_) / 2);
    const int top = std::max(0, (DisplayHeight(display_, screen) - height_) / 2);
    window_ = XCreateSimpleWindow(display_, RootWindow(display_, screen), left, top,
                                  static_cast<unsigned>(width_), static_cast<unsigned>(height_), 1,
                                  BlackPixel(display_, screen), WhitePixel(display_, screen));
    if (window_ == 0) {
        return false;
    }
    NameWindow(display_, window_);
    const Atom dialog = XInternAtom(display_, "_NET_WM_WINDOW_TYPE_DIALOG", False);
    // Xlib takes format 32 data as an array of longs, which is what an Atom is, even where a long
    // has 64 bits.
    XChangeProperty(display_, window_, XInternAtom(display_, "_NET_WM_WINDOW_TYPE", False), XA_ATOM,
                    32, PropModeReplace, reinterpret_cast<const unsigned char*>(&dialog), 1);
    XSizeHints hints{};
    hints.flags = PPosition | PMinSize | PMaxSize;
    hints.x = left;
    hints.y = top;
    // Equal minimum and maximum sizes ask the window manager not to let the user resize the box.
    hints.min_width = hints.max_width = width_;
    hints.min_height = hints.max_height = height_;
    XSetWMNormalHints(display_, window_, &hints);
    // Asks for a close request to arrive as a message. Without it a window manager may cut the
    // connection instead, which would end the process in EndAtIoError.
    deleteWindow_ = XInternAtom(display_, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(display_, window_, &deleteWindow_, 1);
    // Selected before the window is mapped, or the first exposure could pass unreported and the
    // box stay blank.
    XSelectInput(display_, window_,
                 ExposureMask | KeyPressMask | ButtonPressMask | ButtonReleaseMask);
    gc_ = XCreateGC(display_, window_, 0, nullptr);
    XSetFont(display_, gc_, font_->fid);
    XMapRaised(display_, window_);
    XFlush(display_);
    return true;
}

void Box::Draw() {
    const int screen = DefaultScreen(display_);
    XSetForeground(display_, gc_, BlackPixel(display_, screen));
    // X places text by its baseline, so the first one lies an ascent below the margin.
    int baseline = kMargin + font_->ascent;
    for (const auto& line : lines_) {
        XDrawString16(display_, window_, gc_, kMargin, baseline, line.data(),
                      static_cast<int>(line.size()));
        baseline += lineHeight_;
    }
    // XDrawRectangle covers one pixel more than the width and height it is given, hence the 1
    // taken off to stay inside the area that OnButton tests.
    XDrawRectangle(display_, window_, gc_, button_.x, button_.y,
                   static_cast<unsigned>(button_.width - 1),
                   static_cast<unsigned>(button_.height - 1));
    const XChar2b ok[] = {{0, 'O'}, {0, 'K'}};
    const int okWidth = XTextWidth16(font_, ok, 2);
    XDrawString16(display_, window_, gc_, button_.x + (button_.width - okWidth) / 2,
                  button_.y + (button_.height + font_->ascent - font_->descent) / 2, ok, 2);
    XFlush(display_);
}

void Box::Run() {
    bool focused = false;
    bool pressedOnButton = false;
    while (!posix::StopRequested()) {
        // Events that Xlib has already read no longer show on the socket, so its queue is emptied
        // before each poll. Otherwise the poll could sleep on an event that is waiting here.
        while (XPending(display_) > 0) {
            XEvent event;
            XNextEvent(display_, &event);
            // A count of 0 marks the last of a run of exposures, and one full drawing serves them
            // all.
            if (event.type == Expose && event.xexpose.count == 0) {
                Draw();
                // With no window manager nobody else gives the box the keyboard.
                if (!std::exchange(focused, true)) {
                    // Done after the first exposure because the server refuses the focus to a
                    // window that is not viewable yet.
                    XSetInputFocus(display_, window_, RevertToPointerRoot, CurrentTime);
                }
            } else if (event.type == KeyPress) {
                const KeySym key = XLookupKeysym(&event.xkey, 0);
                if (key == XK_Return || key == XK_KP_Enter || key == XK_Escape || key == XK_space) {
                    return;
                }
            } else if (event.type == ButtonPress) {
                pressedOnButton = OnButton(event.xbutton.x, event.xbutton.y);
            } else if (event.type == ButtonRelease) {
                // Only a press and a release that both fall on the button count as a click;
                // sliding off it before letting go cancels.
                if (pressedOnButton && OnButton(event.xbutton.x, event.xbutton.y)) {
                    return;
                }
                pressedOnButton = false;
            } else if (event.type == ClientMessage &&
                       static_cast<Atom>(event.xclient.data.l[0]) == deleteWindow_) {
                return;
            }
        }
        pollfd fds[2] = {{ConnectionNumber(display_), POLLIN, 0},
                         {posix::StopSignalFd(), POLLIN, 0}};
        // Waits without a time limit for the server or a stop signal. A negative descriptor means
        // there is no signal pipe to watch, and the connection, placed first, is then polled
        // alone.
        poll(fds, posix::StopSignalFd() >= 0 ? 2 : 1, -1);
    }
}

}  // namespace

bool ShowMessageBox(std::string_view text) noexcept {
    try {
        ::Display* display = XOpenDisplay(nullptr);
        if (display == nullptr) {
            return false;
        }
        const auto oldError = XSetErrorHandler(&IgnoreError);
        // Both handlers hold for the whole process, not for one display. They are put back only
        // after XCloseDisplay, so that errors which arrive during the closing are still ignored.
        const auto oldIoError = XSetIOErrorHandler(&EndAtIoError);
        XFontStruct* font = nullptr;
        // From the most to the least wanted: a Unicode font, the common fixed font, then whatever
        // the server has. The first that loads is kept.
        for (const char* name :
             {"-misc-fixed-medium-r-normal--13-*-*-*-*-*-iso10646-1", "fixed", "*"}) {
            if (font == nullptr) {
                font = XLoadQueryFont(display, name);
            }
        }
        bool shown = false;
        if (font != nullptr) {
            Box box(display, font, text);
            shown = box.Show();
            if (shown) {
                box.Run();
            }
            // The box is still alive here, but its destructor needs only the display, which is
            // closed after this block.
            XFreeFont(display, font);
        }
        XCloseDisplay(display);
        XSetErrorHandler(oldError);
        XSetIOErrorHandler(oldIoError);
        return shown;
    } catch (...) {
        return false;
    }
}

}  // namespace screen::x11
