// The layer's connection to the Wayland compositor, and the globals it binds: the compositor,
// shared memory, the layer shell, the seat and the outputs.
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
    };

    // Connects to the compositor that WAYLAND_DISPLAY names and binds its globals. Throws
    // NoCompositor when none answers, and CannotCover when it lacks shared memory or the layer
    // shell.
    WaylandConnection();
    // Disconnects; the compositor then drops every surface of the connection.
    ~WaylandConnection();
    WaylandConnection(const WaylandConnection&) = delete;
    WaylandConnection& operator=(const WaylandConnection&) = delete;

    wl_display* display() const noexcept { return display_; }
    wl_compositor* compositor() const noexcept { return compositor_; }
    wl_shm* shm() const noexcept { return shm_; }
    zwlr_layer_shell_v1* layerShell() const noexcept { return layerShell_; }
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
    static void Global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                       std::uint32_t version);
    static void GlobalRemove(void* data, wl_registry* registry, std::uint32_t name);
    static void OutputScale(void* data, wl_output* output, std::int32_t factor);

    wl_display* display_ = nullptr;
    wl_registry* registry_ = nullptr;
    wl_compositor* compositor_ = nullptr;
    wl_shm* shm_ = nullptr;
    zwlr_layer_shell_v1* layerShell_ = nullptr;
    // Made with the binding, so that the seat's first events find their listener.
    std::unique_ptr<Seat> seat_;
    std::vector<Output> outputs_;
    std::vector<std::uint32_t> newOutputs_;
};

}  // namespace screen::wayland
