// The display layer on a real X server (Xvfb, 1920x1080, 24 bits deep), read back from the window
// surface and from the X server itself.
#include "screen/x11/X11Platform.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "XvfbServer.h"
#include "ini/Windows1251.h"

// Xlib's macros (None, Bool and more) must come after GoogleTest's headers.
#include <X11/Xutil.h>

namespace {

using screen::DisplayError;
using screen::x11::X11Platform;

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

// TAVREL_XVFB_OPTIONS, split at blanks, goes to the server: "-extension MIT-SHM" runs the same
// tests through the presenter's fallback for displays that cannot share memory.
std::vector<std::string> ServerOptions() {
    std::vector<std::string> options;
    const char* text = std::getenv("TAVREL_XVFB_OPTIONS");
    std::istringstream words(text != nullptr ? text : "");
    for (std::string word; words >> word;) {
        options.push_back(word);
    }
    return options;
}

class XvfbEnvironment : public ::testing::Environment {
public:
    void SetUp() override { server_.emplace("1920x1080x24", ServerOptions()); }
    void TearDown() override { server_.reset(); }

private:
    std::optional<x11test::XvfbServer> server_;
};

[[maybe_unused]] const auto* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new XvfbEnvironment);

struct Rgb {
    int r = 0;
    int g = 0;
    int b = 0;

    bool operator==(const Rgb&) const = default;
};

// What was drawn: the bounding box of the pixels that are not black, and their colours.
struct Ink {
    int left = kWidth;
    int top = kHeight;
    int right = -1;  // inclusive
    int bottom = -1;
    long pixels = 0;
    int maxGreen = 0;
    long notPureGreen = 0;

    int width() const { return right - left + 1; }
    int height() const { return bottom - top + 1; }
};

template <class PixelAt>
Ink ScanInk(int width, int height, PixelAt&& pixelAt) {
    Ink ink;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const Rgb p = pixelAt(x, y);
            if (p.r == 0 && p.g == 0 && p.b == 0) {
                continue;
            }
            ink.left = std::min(ink.left, x);
            ink.top = std::min(ink.top, y);
            ink.right = std::max(ink.right, x);
            ink.bottom = std::max(ink.bottom, y);
            ++ink.pixels;
            ink.maxGreen = std::max(ink.maxGreen, p.g);
            ink.notPureGreen += (p.r != 0 || p.b != 0) ? 1 : 0;
        }
    }
    return ink;
}

class X11LayerTest : public ::testing::Test {
protected:
    X11Platform platform;
    screen::WindowHandle hwnd = platform.MainWindow().HWND();
    std::shared_ptr<screen::DirectDraw> directDraw;
    std::shared_ptr<screen::Surface> primary;
    std::shared_ptr<screen::Surface> back;
    screen::Font font{"Symbol", 38, 400, 2};

    // The steps by which the display module takes the screen.
    void TakeDisplay() {
        directDraw = platform.CreateDirectX()->DirectDrawCreate(u"");
        directDraw->SetCooperativeLevel(hwnd, 0x51);
        directDraw->SetDisplayMode(kWidth, kHeight, 32, 0, 0);
        screen::SurfaceDesc request;
        request.flags = 0x10021;
        request.backBufferCount = 1;
        request.caps.caps = 0x218;
        primary = directDraw->CreateSurface(request);
        back = primary->GetAttachedSurface({screen::DDSCAPS_BACKBUFFER});
        Clear();
        back->SetFont(font);
    }

    void Clear() {
        screen::SurfaceDesc desc;
        back->GetSurfaceDesc(desc);
        back->BltColorFill({0, 0, desc.width, desc.height}, 0);
    }

    ::Window window() const { return static_cast<::Window>(hwnd); }

    // The window as another client sees it.
    static XWindowAttributes Attributes(::Window window) {
        ::Display* x11 = XOpenDisplay(nullptr);
        XWindowAttributes attributes{};
        XGetWindowAttributes(x11, window, &attributes);
        XCloseDisplay(x11);
        return attributes;
    }
    // Whether another client could take the keyboard and the pointer.
    static bool InputFree() {
        ::Display* x11 = XOpenDisplay(nullptr);
        const ::Window root = DefaultRootWindow(x11);
        const bool keyboard = XGrabKeyboard(x11, root, False, GrabModeAsync, GrabModeAsync,
                                            CurrentTime) == GrabSuccess;
        const bool pointer = XGrabPointer(x11, root, False, 0, GrabModeAsync, GrabModeAsync, None,
                                          None, CurrentTime) == GrabSuccess;
        XCloseDisplay(x11);
        return keyboard && pointer;
    }

    // What the X server shows, through a connection of the test's own.
    struct Screenshot {
        std::vector<Rgb> pixels;
        Rgb at(int x, int y) const { return pixels[std::size_t(y) * kWidth + std::size_t(x)]; }
        Ink ink() const {
            return ScanInk(kWidth, kHeight, [&](int x, int y) { return at(x, y); });
        }
    };
    static Screenshot Screen() {
        ::Display* x11 = XOpenDisplay(nullptr);
        XImage* image =
            XGetImage(x11, DefaultRootWindow(x11), 0, 0, kWidth, kHeight, AllPlanes, ZPixmap);
        Screenshot shot;
        shot.pixels.reserve(std::size_t(kWidth) * kHeight);
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                const unsigned long p = XGetPixel(image, x, y);
                shot.pixels.push_back({int((p & image->red_mask) >> 16),
                                       int((p & image->green_mask) >> 8),
                                       int(p & image->blue_mask)});
            }
        }
        XDestroyImage(image);
        XCloseDisplay(x11);
        return shot;
    }
    Ink ScreenInk() const { return Screen().ink(); }

    // Shows the back buffer and returns what the screen then shows.
    Screenshot Shown() {
        platform.MainWindow().Show();
        primary->Flip(*back, screen::DDFLIP_WAIT);
        return Screen();
    }
};

// Without MIT-SHM the presenter falls back to plain XPutImage; the run that turns it off must
// really have it off, or it would test the shared path twice.
TEST(XvfbServerTest, SharedMemoryIsThereUnlessTurnedOff) {
    const std::vector<std::string> options = ServerOptions();
    const bool turnedOff = std::find(options.begin(), options.end(), "MIT-SHM") != options.end();
    ::Display* x11 = XOpenDisplay(nullptr);
    ASSERT_NE(x11, nullptr);
    int opcode = 0;
    int event = 0;
    int error = 0;
    EXPECT_EQ(XQueryExtension(x11, "MIT-SHM", &opcode, &event, &error) != 0, !turnedOff);
    XCloseDisplay(x11);
}

TEST_F(X11LayerTest, TheWindowAndTheScreenMetricsDescribeTheDesktop) {
    const screen::ScreenMetrics metrics = platform.Screen();
    EXPECT_EQ(metrics.Width, 28800);
    EXPECT_EQ(metrics.Height, 16200);
    EXPECT_EQ(metrics.TwipsPerPixelX, 15);
    EXPECT_EQ(metrics.TwipsPerPixelY, 15);

    screen::Window& form = platform.MainWindow();
    ::Display* x11 = XOpenDisplay(nullptr);
    char* title = nullptr;
    ASSERT_NE(XFetchName(x11, window(), &title), 0);
    EXPECT_STREQ(title, "Tavrel");
    XFree(title);
    XCloseDisplay(x11);
    // No window manager may move, stack or focus it.
    const XWindowAttributes attributes = Attributes(window());
    EXPECT_TRUE(attributes.override_redirect);
    EXPECT_EQ(attributes.map_state, IsUnmapped);
    EXPECT_EQ(attributes.width, kWidth);
    EXPECT_EQ(attributes.height, kHeight);
    EXPECT_EQ(form.Width(), 28800);
    EXPECT_EQ(form.Height(), 16200);
    form.SetWidth(form.Width());
    EXPECT_EQ(form.Width(), 28800);
    EXPECT_THROW(form.SetWidth(3e10F * 15), std::overflow_error);
    EXPECT_THROW(form.SetHeight(-3e10F * 15), std::overflow_error);
    EXPECT_EQ(form.Width(), 28800);

    constexpr std::uint32_t kZOrderOnly =
        screen::SWP_NOSIZE | screen::SWP_NOMOVE | screen::SWP_NOACTIVATE;
    EXPECT_NE(platform.SetWindowPos(hwnd, screen::HWND_TOPMOST, 1, 2, 3, 4, kZOrderOnly), 0);
    EXPECT_EQ(platform.SetWindowPos(hwnd + 1, screen::HWND_TOPMOST, 1, 2, 3, 4, kZOrderOnly), 0);
}

TEST_F(X11LayerTest, HoldingTheDisplayCoversTheScreenAndHoldsTheInputUntilGivenBack) {
    TakeDisplay();
    EXPECT_THROW(directDraw->SetDisplayMode(1024, 768, 32, 0, 0), DisplayError);
    platform.MainWindow().Show();
    const XWindowAttributes shown = Attributes(window());
    EXPECT_EQ(shown.map_state, IsViewable);
    EXPECT_EQ(shown.x, 0);
    EXPECT_EQ(shown.y, 0);
    EXPECT_EQ(shown.width, kWidth);
    EXPECT_EQ(shown.height, kHeight);
    EXPECT_FALSE(InputFree());

    directDraw->RestoreDisplayMode();
    directDraw->SetCooperativeLevel(hwnd, screen::DDSCL_NORMAL);
    EXPECT_EQ(Attributes(window()).map_state, IsUnmapped);
    EXPECT_TRUE(InputFree());
    EXPECT_EQ(platform.ShowCursor(true), 1);
}

// Glyphs of the symbol font under their Windows-1251 codes, told apart by their shape.
struct GlyphCase {
    const char* name;
    std::uint8_t code;
    bool widerThanTall;
};

TEST_F(X11LayerTest, EachCodeDrawsItsSymbolGlyphWithItsTopLeftAtThePointInExactGreen) {
    TakeDisplay();
    const GlyphCase cases[] = {
        {"alpha", 'a', true}, {"infinity", 0xA5, true}, {"arrow up", 0xAD, false}};
    const std::u16string alpha(1, u'a');
    for (const GlyphCase& glyph : cases) {
        SCOPED_TRACE(glyph.name);
        const std::u16string text(1, ini::Windows1251ToUnicode(glyph.code));
        for (const int level : {255, 100}) {
            Clear();
            back->SetForeColor(level * 256);
            back->DrawText(500, 300, text, false);
            const Ink ink = Shown().ink();
            ASSERT_GT(ink.pixels, 50);
            EXPECT_EQ(ink.maxGreen, level);
            EXPECT_EQ(ink.notPureGreen, 0);
            // Inside the cell below and right of the point: 38 points are 51 pixels at 96 DPI.
            EXPECT_GE(ink.left, 500);
            EXPECT_GE(ink.top, 300);
            EXPECT_LT(ink.right, 500 + 60);
            EXPECT_LT(ink.bottom, 300 + 70);
            EXPECT_EQ(ink.width() > ink.height(), glyph.widerThanTall);

            Clear();
            back->DrawText(500 + 7, 300 + 5, text, false);
            const Ink moved = Shown().ink();
            EXPECT_EQ(moved.left, ink.left + 7);
            EXPECT_EQ(moved.top, ink.top + 5);
            EXPECT_EQ(moved.pixels, ink.pixels);
        }
    }

    // Alpha stands on the baseline, which lies as far below the top of the text as the
    // font's tallest glyph reaches above it (1.01 em: 51 pixels).
    Clear();
    back->SetForeColor(255 * 256);
    back->DrawText(500, 300, alpha, false);
    const Screenshot alone = Shown();
    EXPECT_NEAR(alone.ink().bottom, 300 + 51, 2);

    // At full green on black each pixel shows the glyph's coverage; over another green the
    // coverage mixes the two, rounded to nearest.
    const Ink coverage = alone.ink();
    std::vector<int> covered;
    for (int y = coverage.top; y <= coverage.bottom; ++y) {
        for (int x = coverage.left; x <= coverage.right; ++x) {
            covered.push_back(alone.at(x, y).g);
        }
    }
    back->BltColorFill({0, 0, kWidth, kHeight}, 60 * 256);
    back->SetForeColor(200 * 256);
    back->DrawText(500, 300, alpha, false);
    const Screenshot mixedShot = Shown();
    long wrong = 0;
    auto a = covered.begin();
    for (int y = coverage.top; y <= coverage.bottom; ++y) {
        for (int x = coverage.left; x <= coverage.right; ++x, ++a) {
            const int mixed = 60 * (255 - *a) + 200 * *a;
            const Rgb p = mixedShot.at(x, y);
            wrong += (p.r != 0 || p.b != 0 || p.g != (2 * mixed + 255) / 510) ? 1 : 0;
        }
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(mixedShot.at(coverage.left - 1, coverage.top - 1).g, 60);
}

TEST_F(X11LayerTest, CodesWithoutAGlyphDrawNothing) {
    TakeDisplay();
    back->SetForeColor(255 * 256);
    for (const std::uint8_t code : {0x7F, 0x98, 0x81, 0xF0, 0xFF}) {
        SCOPED_TRACE(code);
        back->DrawText(500, 300, std::u16string(1, ini::Windows1251ToUnicode(code)), false);
        EXPECT_EQ(Shown().ink().pixels, 0);
    }
}

TEST_F(X11LayerTest, ColourFillCoversItsRectangleClippedToTheSurface) {
    TakeDisplay();
    constexpr screen::Colour kRed = 0x0000FF;
    EXPECT_EQ(back->BltColorFill({10, 20, 30, 25}, kRed), 0);
    const Screenshot shot = Shown();
    const Ink inner = shot.ink();
    EXPECT_EQ(inner.pixels, 20 * 5);
    EXPECT_EQ(inner.left, 10);
    EXPECT_EQ(inner.top, 20);
    EXPECT_EQ(inner.right, 29);
    EXPECT_EQ(inner.bottom, 24);
    EXPECT_EQ(shot.at(10, 20).r, 255);

    EXPECT_EQ(back->BltColorFill({10, 20, 30, 25}, kRed), 0);
    EXPECT_EQ(back->BltColorFill({kWidth - 20, kHeight - 10, kWidth + 100, kHeight + 50}, kRed), 0);
    EXPECT_EQ(Shown().ink().pixels, 20 * 5 + 20 * 10);

    Clear();
    EXPECT_EQ(Shown().ink().pixels, 0);
}

TEST_F(X11LayerTest, AFlipShowsTheBackBufferOnTheScreen) {
    TakeDisplay();
    platform.MainWindow().Show();
    back->SetForeColor(255 * 256);
    back->DrawText(500, 300, u"a", false);
    primary->Flip(*back, screen::DDFLIP_WAIT);
    const Ink shown = ScreenInk();
    EXPECT_GT(shown.pixels, 50);
    EXPECT_EQ(shown.maxGreen, 255);
    EXPECT_EQ(shown.notPureGreen, 0);

    // The other buffer comes back as the back buffer, with what it held: the black of the
    // start. Drawn and flipped, it shows both glyphs only where both were drawn into it.
    back->DrawText(900, 300, u"a", false);
    primary->Flip(*back, screen::DDFLIP_WAIT);
    const Ink second = ScreenInk();
    EXPECT_EQ(second.pixels, shown.pixels);
    EXPECT_EQ(second.left, shown.left + 400);

    Clear();
    primary->Flip(*back, screen::DDFLIP_WAIT);
    Clear();
    primary->Flip(*back, screen::DDFLIP_WAIT);
    EXPECT_EQ(ScreenInk().pixels, 0);
}

// After the first frame only what a frame or the one before it drew is sent to the window. A
// frame that is the first one moved by (dx, dy) must show exactly that, with nothing left of
// the one before, however the two overlap.
TEST_F(X11LayerTest, EveryFlipShowsItsWholeFrameThoughOnlyWhatChangedIsSent) {
    TakeDisplay();
    const auto draw = [&](int dx, int dy) {
        Clear();
        for (int i = 0; i < 12; ++i) {
            back->SetForeColor((255 - 15 * i) * 256);
            back->DrawText(200 + 130 * i + dx, 150 + 55 * i + dy, u"abc", false);
        }
    };
    draw(0, 0);
    const Screenshot first = Shown();
    ASSERT_GT(first.ink().pixels, 1000);
    const auto movedBy = [&](int dx, int dy) {
        Screenshot moved;
        moved.pixels.assign(first.pixels.size(), Rgb{});
        for (int y = std::max(dy, 0); y < std::min(kHeight, kHeight + dy); ++y) {
            for (int x = std::max(dx, 0); x < std::min(kWidth, kWidth + dx); ++x) {
                moved.pixels[std::size_t(y) * kWidth + x] = first.at(x - dx, y - dy);
            }
        }
        return moved;
    };
    const struct {
        int dx;
        int dy;
    } moves[] = {{40, 24}, {0, 0}, {3, 1}, {-150, 700}, {0, 0}};
    for (const auto& move : moves) {
        SCOPED_TRACE(::testing::Message() << "moved by " << move.dx << ", " << move.dy);
        draw(move.dx, move.dy);
        EXPECT_TRUE(Shown().pixels == movedBy(move.dx, move.dy).pixels);
    }
}

// What another window covered comes back at the next flip, though the frame changed nothing
// there and the window's own background leaves the other window's pixels behind.
TEST_F(X11LayerTest, WhatAnotherWindowCoveredIsShownAgainAtTheNextFlip) {
    TakeDisplay();
    back->SetForeColor(200 * 256);
    back->DrawText(600, 400, u"abc", false);
    const Screenshot shown = Shown();
    back->DrawText(600, 400, u"abc", false);  // the other buffer, the same frame
    ASSERT_TRUE(Shown().pixels == shown.pixels);

    ::Display* x11 = XOpenDisplay(nullptr);
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    attributes.background_pixel = 0xFF0000;
    const ::Window cover =
        XCreateWindow(x11, DefaultRootWindow(x11), 300, 200, 900, 500, 0, CopyFromParent,
                      InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
    XMapRaised(x11, cover);
    XSync(x11, False);
    ASSERT_EQ(Screen().at(1000, 650), (Rgb{255, 0, 0}));
    XDestroyWindow(x11, cover);
    XSync(x11, False);
    XCloseDisplay(x11);

    Clear();
    back->DrawText(600, 400, u"abc", false);
    EXPECT_TRUE(Shown().pixels == shown.pixels);
}

TEST_F(X11LayerTest, FlipsWaitForTheRefresh) {
    TakeDisplay();
    platform.MainWindow().Show();
    constexpr int kFlips = 13;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kFlips; ++i) {
        primary->Flip(*back, screen::DDFLIP_WAIT);
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    // Xvfb reports no refresh rate, so the layer paces at 60 Hz; the first flip goes at once.
    EXPECT_GE(elapsed.count(), (kFlips - 1) / 60.0 * 0.98);
}

class RecordedEvents : public screen::WindowEvents {
public:
    void KeyDown(std::int32_t, std::int32_t) override { ++keys; }
    void Unload(std::int32_t&) override { ++unloads; }
    int keys = 0;
    int unloads = 0;
};

TEST_F(X11LayerTest, KeysAndCloseRequestsReachTheirHandlers) {
    TakeDisplay();
    platform.MainWindow().Show();
    RecordedEvents events;
    const auto runEventsUntil = [&](const int& count) {
        for (int i = 0; i < 200 && count == 0; ++i) {
            platform.MainWindow().DoEvents(events);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    };

    ASSERT_EQ(std::system("xdotool key space"), 0);
    runEventsUntil(events.keys);
    EXPECT_EQ(events.keys, 1);

    // What a window manager sends when the user closes the window.
    ::Display* x11 = XOpenDisplay(nullptr);
    XEvent close{};
    close.xclient.type = ClientMessage;
    close.xclient.window = window();
    close.xclient.message_type = XInternAtom(x11, "WM_PROTOCOLS", False);
    close.xclient.format = 32;
    close.xclient.data.l[0] = static_cast<long>(XInternAtom(x11, "WM_DELETE_WINDOW", False));
    close.xclient.data.l[1] = CurrentTime;
    XSendEvent(x11, window(), False, NoEventMask, &close);
    XCloseDisplay(x11);
    runEventsUntil(events.unloads);
    for (int i = 0; i < 10; ++i) {
        platform.MainWindow().DoEvents(events);
    }
    EXPECT_EQ(events.unloads, 1);
}

}  // namespace
