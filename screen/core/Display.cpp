/*
 * Offers a DirectDraw-style flipping chain over one window. Drawing on a surface goes into one of
 * two FrameComposer buffers; a flip composes that buffer into an image from the presenter, shows
 * it and makes the other buffer the back one. The interface objects at the end check their
 * arguments and share a single Display, which holds the buffers and the pacing. Callers must take
 * the screen before setting a mode or creating the chain, and set a font before drawing text.
 */
#include "screen/core/Display.h"

#include <string>

#include "ini/Windows1251.h"
#include "screen/Reports.h"
#include "screen/core/ErrorCodes.h"

namespace screen::core {

Display::Display(OutputWindow& window, std::unique_ptr<Presenter> presenter,
                 std::unique_ptr<GlyphSource> fonts, bool paceFlips, std::int32_t twipsPerPixel)
    : window_(window),
      twipsPerPixel_(twipsPerPixel),
      paceFlips_(paceFlips),
      presenter_(std::move(presenter)),
      fonts_(std::move(fonts)) {
    pacer_.SetRefreshRate(window_.RefreshRate());
}

void Display::Check() const {
    if (!open_) {
        throw DisplayError(kFailed, reports::WindowGone());
    }
}

// Exclusive and fullscreen together take the screen, whatever other flags come with them.
// DDSCL_NORMAL must come alone and gives the screen back if it was held.
void Display::SetCooperativeLevel(WindowHandle hWnd, std::int32_t flags) {
    Check();
    if (!Owns(hWnd)) {
        throw DisplayError(kInvalidArgument,
                           reports::Failed("taking the screen",
                                           "no window has the handle " + std::to_string(hWnd)));
    }
    constexpr std::int32_t kExclusiveFullScreen = DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN;
    if ((flags & kExclusiveFullScreen) == kExclusiveFullScreen) {
        window_.TakeScreen();
        exclusive_ = true;
    } else if (flags == DDSCL_NORMAL) {
        if (exclusive_) {
            window_.LeaveScreen();
            exclusive_ = false;
            window_.ApplyPointer(cursorCounter_ >= 0);
        }
    } else {
        throw DisplayError(kInvalidArgument,
                           reports::Failed("taking the screen", "unsupported cooperative flags " +
                                                                    std::to_string(flags)));
    }
}

// Changes no mode: it accepts only the size the screen already has, at 32 bits. On a 1920 x 1080
// screen, 1920 x 1080 at 32 passes and 1280 x 720 at 32 throws. The refresh rate is ignored.
void Display::SetDisplayMode(std::int32_t width, std::int32_t height, std::int32_t bpp,
                             std::int32_t /*refreshRate*/) {
    Check();
    if (!exclusive_) {
        throw DisplayError(
            kInvalidArgument,
            reports::Failed("setting the display mode", "the window does not hold the screen"));
    }
    const PixelSize screen = window_.ScreenSize();
    if (width != screen.width || height != screen.height || bpp != 32) {
        throw DisplayError(kInvalidArgument, reports::NoDisplayMode(width, height, bpp));
    }
}

void Display::RestoreDisplayMode() const {
    Check();
}

void Display::Prepare() {
    Check();
    presenter_->Prepare();
    // The image is dropped; asking for it here lets a failure to supply one come out while the
    // chain is being created, not at the first flip.
    Acquire();
    SurfaceSize();
}

// Gives both buffers the window's present size, so a caller that asks for it at the start of a
// frame draws to the current window. A window without area throws.
PixelSize Display::SurfaceSize() {
    Check();
    const PixelSize size = presenter_->WindowSize();
    if (size.width <= 0 || size.height <= 0) {
        throw DisplayError(kFailed, reports::WindowHasNoArea(size.width, size.height));
    }
    // A resize reaches the buffers with the surface size the frame starts from.
    for (FrameComposer& buffer : buffers_) {
        buffer.SetFrameSize(size.width, size.height);
    }
    return size;
}

FrameComposer& Display::BackBuffer() {
    Check();
    return buffers_[back_];
}

// composedBy_ holds, for each image slot, the index of the buffer last composed into it, or -1
// when the slot's contents are unknown.
Presenter::Image Display::Acquire() {
    const PixelSize size = presenter_->WindowSize();
    const Presenter::Image image = presenter_->Acquire(size.width, size.height);
    if (image.fresh) {
        // New images may reuse the old ones' memory, but not what they held.
        for (int& buffer : composedBy_) {
            buffer = -1;
        }
    }
    return image;
}

Presenter::Image Display::Compose() {
    const Presenter::Image image = Acquire();
    FrameComposer& buffer = buffers_[back_];
    // The buffer must know what the slot holds before it composes. With back_ at 0, a slot last
    // composed by 1 takes over from buffer 1, a slot at -1 is forgotten, and one last composed by
    // 0 needs neither step.
    if (const int last = composedBy_[image.slot]; last != back_) {
        if (last >= 0) {
            buffer.TakeOver(image.slot, buffers_[last]);
        } else {
            buffer.Forget(image.slot);
        }
        composedBy_[image.slot] = back_;
    }
    buffer.Compose(image.slot, {reinterpret_cast<std::uint8_t*>(image.pixels), image.pitch,
                                image.width, image.height, image.opaque});
    return image;
}

// When flips are paced, a caller that will not wait gets kStillDrawing while the pacer is busy.
// That is thrown before anything changes, so the same frame can be flipped again.
void Display::Present(bool wait) {
    Check();
    if (paceFlips_ && !wait && pacer_.Busy()) {
        throw DisplayError(kStillDrawing,
                           reports::Failed("showing a frame", "the previous one still waits"));
    }
    const bool seen = presenter_->Seen(FramePacer::Now());
    Presenter::Image image;
    // Composing comes before the wait, so its cost falls inside the frame's interval and the image
    // is ready at the tick.
    if (seen) {
        image = Compose();
    }
    // Unpaced flips of a window nobody sees would only spin.
    if (paceFlips_ || !seen) {
        presenter_->WaitUntil(pacer_.NextTick());
    }
    // Exposure is asked about after the wait, so that one arriving during it still counts.
    if (seen) {
        // A window that was covered, unmapped or blanked is exposed when it shows again, and
        // whatever the exposure left in it is unknown.
        if (presenter_->TakeExposure()) {
            damage_.Forget();
        }
        if (damage_.Parts(buffers_[back_], image.width, image.height, parts_)) {
            presenter_->Present(parts_);
        } else {
            presenter_->Present();
        }
    }
    // The swap also happens for a frame nobody sees, so drawing keeps alternating between the
    // buffers.
    back_ = 1 - back_;
}

// The pointer shows while the counter is 0 or more. From 0, two hides give -2; one show then gives
// -1, still hidden, and a second brings it back.
std::int32_t Display::ShowCursor(bool show) noexcept {
    cursorCounter_ += show ? 1 : -1;
    window_.ApplyPointer(cursorCounter_ >= 0);
    return cursorCounter_;
}

namespace {

class ChainSurface;

// The flipping chain: the display's two buffers take turns as the back buffer, and a flip
// shows the one drawn into and makes the other the back buffer, with what it held before.
struct Chain {
    std::shared_ptr<Display> display;
    // Weak because the back surface holds the chain strongly: a strong pointer here would form a
    // cycle that never frees either of them or lets go of the display.
    std::weak_ptr<ChainSurface> back;
};

// Serves as the primary surface or as its back buffer, told apart by primary_. It holds no pixels:
// fills and text go to whichever buffer is the display's back one, so the same back surface object
// stays usable across flips.
class ChainSurface final : public Surface {
public:
    ChainSurface(std::shared_ptr<Chain> chain, bool primary)
        : chain_(std::move(chain)), display_(*chain_->display), primary_(primary) {}

    void Flip(Surface& target, std::int32_t flags) override {
        const auto back = chain_->back.lock();
        if (!primary_ || back.get() != &target) {
            throw DisplayError(kInvalidArgument,
                               reports::Misuse("a flip of a surface other than the primary one, "
                                               "or to a surface other than its back buffer"));
        }
        display_.Present((flags & DDFLIP_WAIT) != 0);
    }

    std::shared_ptr<Surface> GetAttachedSurface(const SurfaceCaps& caps) override {
        auto back = chain_->back.lock();
        if (!primary_ || caps.caps != DDSCAPS_BACKBUFFER || back == nullptr) {
            throw DisplayError(kInvalidArgument,
                               reports::Misuse("the back buffer of a surface that has none"));
        }
        return back;
    }

    void GetSurfaceDesc(SurfaceDesc& desc) override {
        // Asking for the description also resizes the buffers, so it belongs before a frame's
        // drawing.
        const PixelSize size = display_.SurfaceSize();
        desc = {};
        desc.flags = DDSD_CAPS | kHeightField | kWidthField;
        desc.width = size.width;
        desc.height = size.height;
        desc.caps.caps = DDSCAPS_FLIP | DDSCAPS_COMPLEX |
                         (primary_ ? DDSCAPS_PRIMARYSURFACE : DDSCAPS_BACKBUFFER);
        if (primary_) {
            desc.flags |= DDSD_BACKBUFFERCOUNT;
            desc.backBufferCount = 1;
        }
    }

    // Returns 0 on success and a DisplayError, such as that for a closed window, as its code.
    // Other exceptions pass through.
    std::int32_t BltColorFill(const Rect& rect, Colour colour) override {
        try {
            FrameComposer& buffer = display_.BackBuffer();
            buffer.Fill(rect, MapColour(colour));
            return 0;
        } catch (const DisplayError& error) {
            return error.code();
        }
    }

    void SetFont(const Font& font) override { glyphs_ = display_.fonts().Glyphs(font); }

    void SetForeColor(Colour colour) override { foreColour_ = colour; }

    void DrawText(std::int32_t x, std::int32_t y, std::u16string_view text, bool) override {
        if (glyphs_ == nullptr) {
            throw DisplayError(kInvalidArgument,
                               reports::Misuse("text drawn before a font was set"));
        }
        FrameComposer& buffer = display_.BackBuffer();
        const std::uint32_t pixel = MapColour(foreColour_);
        // The record refers to the set's glyphs until it is cleared, past a change of font.
        buffer.KeepAlive(glyphs_);
        // Only pen moves, by each character's advance: from x = 100 with advances 12 and 9, the
        // characters are drawn at 100 and 112, and pen ends at 121.
        std::int32_t pen = x;
        for (const char16_t ch : text) {
            const std::uint8_t code = ini::UnicodeToWindows1251(ch);
            glyphs_->Visit(code,
                           [&](const GlyphBitmap& glyph) { buffer.Draw(pen, y, glyph, pixel); });
            pen += glyphs_->Advance(code);
        }
    }

private:
    static constexpr std::int32_t kHeightField = 0x2;
    static constexpr std::int32_t kWidthField = 0x4;

    // Colour is 0x00BBGGRR; the window has its own channel order.
    std::uint32_t MapColour(Colour colour) {
        // Keeps the last mapping, so a run of one colour is mapped once. mapped_ is needed because
        // mappedColour_ starts at 0, which is also black.
        if (!mapped_ || colour != mappedColour_) {
            mapped_ = true;
            mappedColour_ = colour;
            mappedPixel_ = display_.MapColour(colour);
        }
        return mappedPixel_;
    }

    // Must stay declared before display_: members are initialised in declaration order, and
    // display_ is read through chain_ after the constructor's parameter has been moved from.
    std::shared_ptr<Chain> chain_;
    Display& display_;
    bool primary_;
    std::shared_ptr<GlyphSet> glyphs_;
    Colour foreColour_ = 0;
    bool mapped_ = false;
    Colour mappedColour_ = 0;
    std::uint32_t mappedPixel_ = 0;
};

class ChainDirectDraw final : public DirectDraw {
public:
    explicit ChainDirectDraw(std::shared_ptr<Display> display) : display_(std::move(display)) {}

    void SetCooperativeLevel(WindowHandle hWnd, std::int32_t flags) override {
        display_->SetCooperativeLevel(hWnd, flags);
    }

    void SetDisplayMode(std::int32_t width, std::int32_t height, std::int32_t bpp,
                        std::int32_t refreshRate, std::int32_t) override {
        display_->SetDisplayMode(width, height, bpp, refreshRate);
    }

    std::shared_ptr<Surface> CreateSurface(const SurfaceDesc& request) override {
        constexpr std::int32_t kChainCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX;
        if ((request.caps.caps & kChainCaps) != kChainCaps || request.backBufferCount != 1) {
            throw DisplayError(kInvalidArgument,
                               reports::Misuse("a surface other than a flipping primary surface "
                                               "with one back buffer"));
        }
        if (!display_->exclusive()) {
            throw DisplayError(kInvalidArgument,
                               reports::Misuse("a flipping chain without the screen held"));
        }
        display_->Prepare();
        auto chain = std::make_shared<Chain>();
        chain->display = display_;
        auto back = std::make_shared<ChainSurface>(chain, false);
        chain->back = back;
        // The primary surface owns its back buffer through the chain's only strong reference.
        struct PrimaryWithBack final {
            std::shared_ptr<ChainSurface> back;
            ChainSurface primary;
        };
        auto holder = std::make_shared<PrimaryWithBack>(PrimaryWithBack{back, {chain, true}});
        // The returned pointer points at primary but counts references on holder. Releasing the
        // last one destroys the primary and its hold on the back buffer, which then lives only
        // while a caller still holds it.
        return std::shared_ptr<Surface>(holder, &holder->primary);
    }

    void RestoreDisplayMode() override { display_->RestoreDisplayMode(); }

private:
    std::shared_ptr<Display> display_;
};

class ChainDirectX final : public DirectX {
public:
    explicit ChainDirectX(std::shared_ptr<Display> display) : display_(std::move(display)) {}

    std::shared_ptr<DirectDraw> DirectDrawCreate(std::u16string_view device) override {
        if (!device.empty()) {
            throw DisplayError(kInvalidArgument,
                               reports::Misuse("a display device other than the default one"));
        }
        return std::make_shared<ChainDirectDraw>(display_);
    }

private:
    std::shared_ptr<Display> display_;
};

}  // namespace

// The objects made from here on down to the surfaces share ownership of the display, so it lives
// at least until the last of them is released. DirectDraw objects made by separate calls still
// share its held screen and buffers.
std::shared_ptr<DirectX> CreateDirectX(std::shared_ptr<Display> display) {
    return std::make_shared<ChainDirectX>(std::move(display));
}

}  // namespace screen::core
