// The layer's connection to the Wayland compositor, and the globals it binds: the compositor,
// shared memory, the layer shell or else the XDG shell, the viewporter and fractional scale where
// the compositor offers both, the seat and the outputs.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "screen/platform.h"
#include "screen/wayland/Seat.h"

struct wl_compositor;
struct wl_display;
struct wl_output;
struct wl_registry;
struct wl_seat;
struct wl_shm;
struct wp_fractional_scale_manager_v1;
struct wp_viewporter;
struct xdg_wm_base;
struct zwlr_layer_shell_v1;

namespace screen::wayland {

class WaylandConnection {
public:
    struct Output {
        std::uint32_t name = 0;  // the compositor's name of the global, the same for every client
        wl_output* output = nullptr;
        // Pixels a unit of the surface's size: 2 on a screen that the compositor shows at
        // double size.
        std::int32_t scale = 1;
        // The current mode's size in pixels, turned as the output shows it; 0 until it is sent.
        std::int32_t width = 0;
        std::int32_t height = 0;
        bool turned = false;  // shown a quarter turn round, which swaps the mode's sides

        // The size in units of a surface's size that covers the output.
        std::int32_t logicalWidth() const noexcept { return (turned ? height : width) / scale; }
        std::int32_t logicalHeight() const noexcept { return (turned ? width : height) / scale; }
    };

    // Connects to the compositor that WAYLAND_DISPLAY names and binds its globals. Throws
    // NoCompositor when none answers, and CannotCover when it lacks shared memory or both shells.
    WaylandConnection();
    // Disconnects; the compositor then drops every surface of the connection.
    ~WaylandConnection();
    WaylandConnection(const WaylandConnection&) = delete;
    WaylandConnection& operator=(const WaylandConnection&) = delete;

    wl_display* display() const noexcept { return display_; }
    wl_compositor* compositor() const noexcept { return compositor_; }
    wl_shm* shm() const noexcept { return shm_; }
    // Null where the compositor has none: its surfaces are then full-screen XDG toplevels.
    zwlr_layer_shell_v1* layerShell() const noexcept { return layerShell_; }
    xdg_wm_base* wmBase() const noexcept { return wmBase_; }
    // Both null unless the compositor offers both: a buffer of a fractional scale needs a
    // viewport to be shown at the surface's size.
    wp_viewporter* viewporter() const noexcept { return viewporter_; }
    wp_fractional_scale_manager_v1* fractionalScale() const noexcept { return fractionalScale_; }
    // The keys typed while a surface of this connection has the keyboard.
    Seat& seat() noexcept { return *seat_; }
    const std::vector<Output>& outputs() const noexcept { return outputs_; }
    // Whether the output with that global name is still there.
    bool HasOutput(std::uint32_t name) const noexcept;
    // The names of the outputs announced since the last call (all of them at the first).
    std::vector<std::uint32_t> TakeNewOutputs();
    int fd() const noexcept;

    // Sends what is queued and handles every event that has arrived, without waiting. Returns
    // false once the connection is lost.
    bool Dispatch() noexcept;
    // Waits until the compositor sends something, otherFd (when not -1) has something to read,
    // or the deadline on CLOCK_MONOTONIC (nanoseconds, -1 for none) has passed; then
    // dispatches. Returns false once the connection is lost.
    bool Wait(int otherFd, std::int64_t deadline) noexcept;

private:
    void Close() noexcept;
    void DropFractionalScale() noexcept;
    static void Global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                       std::uint32_t version);
    static void GlobalRemove(void* data, wl_registry* registry, std::uint32_t name);
    static void OutputGeometry(void* data, wl_output* output, std::int32_t x, std::int32_t y,
                               std::int32_t widthMm, std::int32_t heightMm, std::int32_t subpixel,
                               const char* make, const char* model, std::int32_t transform);
    static void OutputMode(void* data, wl_output* output, std::uint32_t flags, std::int32_t width,
                           std::int32_t height, std::int32_t refresh);
    static void OutputScale(void* data, wl_output* output, std::int32_t factor);
    Output* Find(wl_output* output) noexcept;

    wl_display* display_ = nullptr;
    wl_registry* registry_ = nullptr;
    wl_compositor* compositor_ = nullptr;
    wl_shm* shm_ = nullptr;
    zwlr_layer_shell_v1* layerShell_ = nullptr;
    xdg_wm_base* wmBase_ = nullptr;
    wp_viewporter* viewporter_ = nullptr;
    wp_fractional_scale_manager_v1* fractionalScale_ = nullptr;
    // Made with the binding, so that the seat's first events find their listener.
    std::unique_ptr<Seat> seat_;
    std::vector<Output> outputs_;
    std::vector<std::uint32_t> newOutputs_;
};

}  // namespace screen::wayland
