#include "screen/x11/X11Platform.h"

#include <cstdlib>
#include <cstring>

#include "screen/Reports.h"
#include "screen/core/Display.h"
#include "screen/core/ErrorCodes.h"
#include "screen/core/Placement.h"
#include "screen/posix/StopSignals.h"
#include "screen/posix/SymbolGlyphs.h"
#include "screen/x11/FatalReport.h"
#include "screen/x11/HostWindow.h"
#include "screen/x11/StandaloneWindow.h"
#include "screen/x11/XConnection.h"
#include "screen/x11/XPresenter.h"

namespace screen::x11 {

namespace {

void EndQuietly() {
    std::_Exit(0);
}

void ReportLostServer() {
    // Without a server there is nothing to show a box on.
    ReportFatalError(reports::ServerLost(), false);
    std::_Exit(1);
}

}  // namespace

X11Platform::X11Platform() : X11Platform(Options{}) {}

X11Platform::X11Platform(Options options) : hosted_(options.hosted) {
    posix::InstallStopSignals();
    // Only the root window must be given its background back at the end; the server drops the
    // window, the grabs and the shared memory when the connection closes.
    if (!(hosted_ && options.hostWindow == 0)) {
        posix::EndAtStopSignals();
    }
    // A server that goes away takes a daemon's window with it, which ends a hosted run quietly;
    // a standalone run says what happened.
    XConnection::OnConnectionLost(hosted_ ? &EndQuietly : &ReportLostServer);
    x_ = std::make_unique<XConnection>();
    // The logical DPI of a desktop at its usual scale, in both modes. The rain's font is as many
    // points as its cells have pixels, so any other DPI would change the glyphs' size against
    // their cells, and a physical DPI differs from screen to screen.
    const std::int32_t twipsPerPixel = core::kTwipsPerPixel;
    ::Window drawn = 0;
    if (hosted_) {
        auto host = std::make_unique<HostWindow>(*x_, options.hostWindow, twipsPerPixel);
        drawn = host->xWindow();
        window_ = std::move(host);
    } else {
        if (!x_->ClaimScreenSaverSelection()) {
            throw screen::AlreadyShowing();
        }
        auto own = std::make_unique<StandaloneWindow>(*x_, twipsPerPixel);
        drawn = own->xWindow();
        window_ = std::move(own);
    }
    auto fonts = std::make_unique<posix::FontRasteriser>(1440.0 / twipsPerPixel);
    auto presenter = std::make_unique<XPresenter>(*x_, *window_, drawn);
    display_ = std::make_shared<core::Display>(*window_, std::move(presenter), std::move(fonts),
                                               options.paceFlips, twipsPerPixel);
}

X11Platform::~X11Platform() {
    display_->Close();
    window_->GiveBack();
}

Window& X11Platform::MainWindow() {
    return *window_;
}

std::shared_ptr<DirectX> X11Platform::CreateDirectX() {
    return core::CreateDirectX(display_);
}

ScreenMetrics X11Platform::Screen() {
    return core::MetricsOf(window_->ScreenSize(), display_->twipsPerPixel());
}

std::int32_t X11Platform::SetWindowPos(WindowHandle hWnd, WindowHandle insertAfter, std::int32_t x,
                                       std::int32_t y, std::int32_t cx, std::int32_t cy,
                                       std::uint32_t flags) {
    if (hosted_ || !display_->Owns(hWnd) || !core::Placeable(insertAfter, cx, cy, flags)) {
        return 0;
    }
    // The window stays above every other one in either place: it raises itself again whenever
    // another is stacked over it, and it never takes the focus, which its grabs make needless.
    auto& window = static_cast<StandaloneWindow&>(*window_);
    const ScreenBox box = core::Placed(window.box(), x, y, cx, cy, flags);
    window.Place(box);
    window.Raise();
    return 1;
}

std::int32_t X11Platform::ShowCursor(bool show) {
    return display_->ShowCursor(show);
}

}  // namespace screen::x11
