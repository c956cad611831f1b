// Frames shown in an X window from images in memory: two shared-memory images used in turn,
// so that the next frame is composed while the X server copies the last one, or one plain
// image sent over the connection where shared memory cannot be used (a remote display, another
// IPC namespace, or a server without the extension).
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include <X11/Xlib.h>

#include "screen/platform.h"
#include "screen/x11/XConnection.h"

namespace screen::x11 {

class XPresenter {
public:
    // Draws into window, which must have 32-bit pixels (depth 24 or 32, true colour). Throws
    // DisplayError otherwise.
    XPresenter(XConnection& x, ::Window window);
    ~XPresenter();
    XPresenter(const XPresenter&) = delete;
    XPresenter& operator=(const XPresenter&) = delete;

    struct Image {
        std::uint32_t* pixels = nullptr;
        std::int32_t pitch = 0;  // bytes
        std::int32_t width = 0;
        std::int32_t height = 0;
        int slot = 0;
        // Made since the last call: its pixels hold anything.
        bool fresh = false;
        // The bits of a pixel beyond its colour that must be set: a depth-32 window's alpha.
        std::uint32_t opaque = 0;
    };

    // The image that the next frame goes into, at the given size, once the server has finished
    // reading it. Throws DisplayError when no image of that size can be made.
    Image Acquire(std::int32_t width, std::int32_t height);
    // Sends the image last acquired to the window and moves on to the other one.
    void Present();
    // Sends only parts of it, the window showing what the rest holds already.
    void Present(std::span<const Rect> parts);

    bool shared() const noexcept { return shared_; }
    int slots() const noexcept { return shared_ ? 2 : 1; }
    // The pixel value of a colour 0x00BBGGRR in the window's format.
    std::uint32_t MapColour(std::int32_t colour) const noexcept;

private:
    struct Slot;
    void MakeImages(std::int32_t width, std::int32_t height);
    void DropImages() noexcept;
    bool MakeShared(Slot& slot, std::int32_t width, std::int32_t height);
    void MakePlain(Slot& slot, std::int32_t width, std::int32_t height);
    void WaitUntilRead(Slot& slot);

    XConnection& x_;
    ::Window window_;
    Visual* visual_ = nullptr;
    int depth_ = 0;
    GC gc_ = nullptr;
    int completionEvent_ = -1;
    bool shared_ = false;
    bool sharedRefused_ = false;
    std::unique_ptr<Slot> slots_[2];
    int next_ = 0;
    int acquired_ = -1;
    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
    unsigned long redMask_ = 0;
    unsigned long greenMask_ = 0;
    unsigned long blueMask_ = 0;
    std::uint32_t opaque_ = 0;
};

}  // namespace screen::x11
