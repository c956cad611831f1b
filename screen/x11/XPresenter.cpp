#include "screen/x11/XPresenter.h"

#include <array>
#include <bit>
#include <cstdlib>

#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include "screen/Reports.h"
#include "screen/core/ErrorCodes.h"
#include "screen/core/FramePacer.h"
#include "screen/platform.h"
#include "screen/posix/StopSignals.h"

namespace screen::x11 {

struct XPresenter::Slot {
    XImage* image = nullptr;
    XShmSegmentInfo segment{};
    bool attached = false;
    bool reading = false;  // a put is on its way and the server may still read the pixels
};

namespace {

// The shift of a channel's lowest bit in a pixel.
int Shift(unsigned long mask) {
    return mask == 0 ? 0 : std::countr_zero(mask);
}

// In a DirectColor window each channel's value picks an entry of the window's colormap, which
// belongs to whoever made the window: the rain's colours show as they are only through a map
// that gives every value back unchanged, such as the ramp the layer sets for a window of its own.
bool MapsValuesToThemselves(XConnection& x, Colormap colormap, const Visual& visual) {
    const unsigned long masks[] = {visual.red_mask, visual.green_mask, visual.blue_mask};
    for (const unsigned long mask : masks) {
        if (std::popcount(mask) != 8) {
            return false;
        }
    }
    std::array<XColor, 256> colours{};
    for (unsigned value = 0; value < colours.size(); ++value) {
        for (const unsigned long mask : masks) {
            colours[value].pixel |= static_cast<unsigned long>(value) << Shift(mask);
        }
    }
    if (colormap == None || x.Checked([&] {
            XQueryColors(x.display(), colormap, colours.data(), colours.size());
        }) != 0) {
        return false;
    }
    for (unsigned value = 0; value < colours.size(); ++value) {
        const XColor& colour = colours[value];
        if (colour.red >> 8 != value || colour.green >> 8 != value || colour.blue >> 8 != value) {
            return false;
        }
    }
    return true;
}

}  // namespace

XPresenter::XPresenter(XConnection& x, core::OutputWindow& window, ::Window xWindow)
    : x_(x), output_(window), window_(xWindow), blanking_(x.display()) {}

void XPresenter::Prepare() {
    if (gc_ != nullptr) {
        return;
    }
    ::Display* display = x_.display();
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display, window_, &attributes) == 0) {
        throw DisplayError(core::kFailed, reports::WindowGone());
    }
    // Such a window has no pixels at all, and says so with a depth of 0.
    if (attributes.c_class == InputOnly) {
        throw DisplayError(core::kFailed, reports::WindowTakesOnlyInput());
    }
    visual_ = attributes.visual;
    depth_ = attributes.depth;
    int pixmapBits = 0;
    int formats = 0;
    if (XPixmapFormatValues* list = XListPixmapFormats(display, &formats); list != nullptr) {
        for (int i = 0; i < formats; ++i) {
            if (list[i].depth == depth_) {
                pixmapBits = list[i].bits_per_pixel;
            }
        }
        XFree(list);
    }
    if ((depth_ != 24 && depth_ != 32) || pixmapBits != 32 ||
        (visual_->c_class != TrueColor && visual_->c_class != DirectColor)) {
        throw DisplayError(core::kFailed, reports::WrongDepth(depth_));
    }
    if (visual_->c_class == DirectColor &&
        !MapsValuesToThemselves(x_, attributes.colormap, *visual_)) {
        throw DisplayError(core::kFailed, reports::ColoursThroughATable());
    }
    redMask_ = visual_->red_mask;
    greenMask_ = visual_->green_mask;
    blueMask_ = visual_->blue_mask;
    // Under a compositor a depth-32 window's pixels are blended by their alpha: left 0, the
    // rain would be see-through.
    if (depth_ == 32) {
        opaque_ = ~static_cast<std::uint32_t>(redMask_ | greenMask_ | blueMask_);
    }
    gc_ = XCreateGC(display, window_, 0, nullptr);
    int major = 0;
    int minor = 0;
    Bool pixmaps = False;
    // Asked first because Xlib prints a warning when a server lacks the extension it queries.
    if (XShmQueryExtension(display) && XShmQueryVersion(display, &major, &minor, &pixmaps)) {
        completionEvent_ = XShmGetEventBase(display) + ShmCompletion;
        shared_ = true;
        x_.OnOtherEvents([this](const XEvent& event) {
            if (event.type != completionEvent_) {
                return;
            }
            const auto& done = reinterpret_cast<const XShmCompletionEvent&>(event);
            for (auto& slot : slots_) {
                if (slot != nullptr && slot->attached && slot->segment.shmseg == done.shmseg) {
                    slot->reading = false;
                }
            }
        });
    }
}

XPresenter::~XPresenter() {
    x_.OnOtherEvents({});
    DropImages();
    if (gc_ != nullptr) {
        XFreeGC(x_.display(), gc_);
    }
}

core::PixelSize XPresenter::WindowSize() const {
    const XConnection::WindowState& state = x_.watched();
    return {state.width, state.height};
}

bool XPresenter::Seen(std::int64_t now) {
    return output_.Visible() && x_.Viewable(now) && !blanking_.Blanked(now);
}

void XPresenter::WaitUntil(std::int64_t deadline) {
    while (!posix::StopRequested() && core::FramePacer::Now() < deadline) {
        x_.WaitForInput(posix::StopSignalFd(), deadline);
        x_.Drain();
    }
}

bool XPresenter::TakeExposure() {
    x_.Drain();
    return x_.TakeExposure();
}

std::uint32_t XPresenter::MapColour(Colour colour) const noexcept {
    const auto channel = [](std::int32_t value, unsigned long mask) {
        return (static_cast<unsigned long>(value & 0xFF) << Shift(mask)) & mask;
    };
    return static_cast<std::uint32_t>(channel(colour, redMask_) | channel(colour >> 8, greenMask_) |
                                      channel(colour >> 16, blueMask_));
}

bool XPresenter::MakeShared(Slot& slot, std::int32_t width, std::int32_t height) {
    ::Display* display = x_.display();
    slot.image =
        XShmCreateImage(display, visual_, static_cast<unsigned>(depth_), ZPixmap, nullptr,
                        &slot.segment, static_cast<unsigned>(width), static_cast<unsigned>(height));
    if (slot.image == nullptr) {
        return false;
    }
    const std::size_t bytes =
        static_cast<std::size_t>(slot.image->bytes_per_line) * static_cast<std::size_t>(height);
    // A stop signal ends the program at once; between its making and its removal a segment
    // would outlive the process.
    const posix::StopSignalsHeld held;
    slot.segment.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (slot.segment.shmid >= 0) {
        slot.segment.shmaddr = static_cast<char*>(shmat(slot.segment.shmid, nullptr, 0));
        if (slot.segment.shmaddr == reinterpret_cast<char*>(-1)) {
            slot.segment.shmaddr = nullptr;
        }
    }
    if (slot.segment.shmaddr != nullptr) {
        slot.image->data = slot.segment.shmaddr;
        slot.segment.readOnly = False;
        // A server that cannot reach this process's segments refuses with BadAccess.
        slot.attached = x_.Checked([&] { XShmAttach(display, &slot.segment); }) == 0;
    }
    if (slot.segment.shmid >= 0) {
        // The segment lives on while it is attached, and goes with the process whatever happens.
        shmctl(slot.segment.shmid, IPC_RMID, nullptr);
    }
    if (!slot.attached) {
        if (slot.segment.shmaddr != nullptr) {
            shmdt(slot.segment.shmaddr);
        }
        slot.image->data = nullptr;
        XDestroyImage(slot.image);
        slot = {};
        return false;
    }
    return true;
}

void XPresenter::MakePlain(Slot& slot, std::int32_t width, std::int32_t height) {
    const int pitch = width * 4;
    auto* pixels = static_cast<char*>(std::malloc(std::size_t(pitch) * std::size_t(height)));
    if (pixels == nullptr) {
        throw DisplayError(core::kFailed, reports::OutOfMemory());
    }
    slot.image =
        XCreateImage(x_.display(), visual_, static_cast<unsigned>(depth_), ZPixmap, 0, pixels,
                     static_cast<unsigned>(width), static_cast<unsigned>(height), 32, pitch);
    if (slot.image == nullptr) {
        std::free(pixels);
        throw DisplayError(core::kFailed, reports::OutOfMemory());
    }
    // The pixels are this machine's words, while Xlib takes an image to be in the server's byte
    // order; said so, Xlib swaps them for a server of the other order.
    slot.image->byte_order = std::endian::native == std::endian::little ? LSBFirst : MSBFirst;
}

void XPresenter::MakeImages(std::int32_t width, std::int32_t height) {
    DropImages();
    if (shared_ && !sharedRefused_) {
        for (auto& slot : slots_) {
            slot = std::make_unique<Slot>();
            if (!MakeShared(*slot, width, height)) {
                sharedRefused_ = true;
                break;
            }
        }
        if (sharedRefused_) {
            DropImages();
        }
    }
    shared_ = shared_ && !sharedRefused_;
    if (!shared_) {
        slots_[0] = std::make_unique<Slot>();
        MakePlain(*slots_[0], width, height);
    }
    width_ = width;
    height_ = height;
    next_ = 0;
}

void XPresenter::DropImages() noexcept {
    ::Display* display = x_.display();
    bool detached = false;
    for (auto& slot : slots_) {
        if (slot != nullptr && slot->attached) {
            XShmDetach(display, &slot->segment);
            detached = true;
        }
    }
    if (detached) {
        // The server must have let go of the segments before they are unmapped here.
        XSync(display, False);
    }
    for (auto& slot : slots_) {
        if (slot == nullptr) {
            continue;
        }
        if (slot->image != nullptr) {
            if (slot->attached) {
                slot->image->data = nullptr;
            }
            XDestroyImage(slot->image);
        }
        if (slot->attached) {
            shmdt(slot->segment.shmaddr);
        }
        slot.reset();
    }
    width_ = 0;
    height_ = 0;
}

void XPresenter::WaitUntilRead(Slot& slot) {
    if (!slot.reading) {
        return;
    }
    x_.Drain();
    if (slot.reading) {
        // The server handles requests in order: after a round trip it has read the image, and
        // a put that failed (the window gone) sends no completion at all.
        XSync(x_.display(), False);
        x_.Drain();
        slot.reading = false;
    }
}

XPresenter::Image XPresenter::Acquire(std::int32_t width, std::int32_t height) {
    if (width <= 0 || height <= 0) {
        throw DisplayError(core::kFailed, reports::WindowHasNoArea(width, height));
    }
    bool fresh = false;
    if (width != width_ || height != height_) {
        MakeImages(width, height);
        fresh = true;
    }
    Slot& slot = *slots_[next_];
    WaitUntilRead(slot);
    acquired_ = next_;
    return {reinterpret_cast<std::uint32_t*>(slot.image->data),
            slot.image->bytes_per_line,
            width_,
            height_,
            next_,
            fresh,
            opaque_};
}

void XPresenter::Present() {
    const Rect whole{0, 0, width_, height_};
    Present({&whole, 1});
}

void XPresenter::Present(std::span<const Rect> parts) {
    if (acquired_ < 0) {
        return;
    }
    Slot& slot = *slots_[acquired_];
    ::Display* display = x_.display();
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const Rect& part = parts[i];
        const auto w = static_cast<unsigned>(part.right - part.left);
        const auto h = static_cast<unsigned>(part.bottom - part.top);
        if (slot.attached) {
            // The server reads the parts in order, so only the last one's completion counts.
            const bool last = i + 1 == parts.size();
            XShmPutImage(display, window_, gc_, slot.image, part.left, part.top, part.left,
                         part.top, w, h, last ? True : False);
            slot.reading = last;
        } else {
            XPutImage(display, window_, gc_, slot.image, part.left, part.top, part.left, part.top,
                      w, h);
        }
    }
    XFlush(display);
    next_ = (acquired_ + 1) % slots();
    acquired_ = -1;
}

}  // namespace screen::x11
