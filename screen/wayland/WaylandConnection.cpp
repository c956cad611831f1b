/*
 * Opens the Wayland connection, binds the globals the rest needs and runs the event loop's reading
 * and writing. Global binds what the registry announces, and the output handlers fill in the
 * matching entry of outputs_ as its events arrive. Everything happens inside a round trip,
 * Dispatch or Wait, so the handlers run on the caller's stack and outputs_ can change during those
 * calls. Outputs that appear are also queued by name until TakeNewOutputs collects them.
 */
#include "screen/wayland/WaylandConnection.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <poll.h>
#include <wayland-client.h>

#include "fractional-scale-v1-client-protocol.h"
#include "screen/Reports.h"
#include "screen/core/ErrorCodes.h"
#include "screen/platform.h"
#include "screen/posix/StopSignals.h"
#include "screen/wayland/EveryOutput.h"
#include "screen/wayland/LayerShellProtocol.h"
#include "viewporter-client-protocol.h"
#include "xdg-shell-client-protocol.h"

namespace screen::wayland {

namespace {

// Binding above the version offered is a protocol error, and binding above the wanted one could
// bring events the listeners here do not handle. Offered 6 and wanted 4 binds 4; offered 3 binds
// 3.
template <class T>
T* Bind(wl_registry* registry, std::uint32_t name, const wl_interface& interface,
        std::uint32_t offered, std::uint32_t wanted) {
    return static_cast<T*>(wl_registry_bind(registry, name, &interface, std::min(offered, wanted)));
}

}  // namespace

WaylandConnection::WaylandConnection() {
    display_ = wl_display_connect(nullptr);
    if (display_ == nullptr) {
        throw NoCompositor(core::kFailed, reports::NoWaylandCompositor());
    }
    static const wl_registry_listener kRegistry{&Global, &GlobalRemove};
    registry_ = wl_display_get_registry(display_);
    wl_registry_add_listener(registry_, &kRegistry, this);
    // The first round trip announces the globals, the second what binding them sent.
    if (wl_display_roundtrip(display_) < 0 || wl_display_roundtrip(display_) < 0) {
        // The destructor does not run for a constructor that throws, so each failure after
        // connecting has to close by itself.
        Close();
        throw DisplayError(core::kFailed, reports::WaylandCompositorLost());
    }
    if (seat_ == nullptr) {
        // A Seat without a wl_seat stands in, because seat() dereferences the pointer
        // unconditionally.
        seat_ = std::make_unique<Seat>(nullptr);
    }
    if (compositor_ == nullptr || shm_ == nullptr ||
        (layerShell_ == nullptr && wmBase_ == nullptr)) {
        Close();
        throw CannotCover(core::kFailed, reports::NoShell());
    }
    // Either alone is of no use: a fractional scale is shown through a viewport.
    if (viewporter_ == nullptr || fractionalScale_ == nullptr) {
        DropFractionalScale();
    }
}

WaylandConnection::~WaylandConnection() {
    Close();
}

// Runs once for an object, from a failing constructor or from the destructor, and leaves most
// pointers as they were. The bound objects must go before the disconnect, which frees the display
// they belong to.
void WaylandConnection::Close() noexcept {
    seat_.reset();
    for (const Output& output : outputs_) {
        wl_output_destroy(output.output);
    }
    outputs_.clear();
    DropFractionalScale();
    if (wmBase_ != nullptr) {
        xdg_wm_base_destroy(wmBase_);
    }
    if (layerShell_ != nullptr) {
        zwlr_layer_shell_v1_destroy(layerShell_);
    }
    if (shm_ != nullptr) {
        wl_shm_destroy(shm_);
    }
    if (compositor_ != nullptr) {
        wl_compositor_destroy(compositor_);
    }
    wl_registry_destroy(registry_);
    wl_display_disconnect(display_);
}

void WaylandConnection::DropFractionalScale() noexcept {
    if (viewporter_ != nullptr) {
        wp_viewporter_destroy(viewporter_);
        viewporter_ = nullptr;
    }
    if (fractionalScale_ != nullptr) {
        wp_fractional_scale_manager_v1_destroy(fractionalScale_);
        fractionalScale_ = nullptr;
    }
}

void WaylandConnection::Global(void* data, wl_registry* registry, std::uint32_t name,
                               const char* interface, std::uint32_t version) {
    auto& self = *static_cast<WaylandConnection*>(data);
    if (std::strcmp(interface, wl_compositor_interface.name) == 0) {
        self.compositor_ = Bind<wl_compositor>(registry, name, wl_compositor_interface, version, 4);
    } else if (std::strcmp(interface, wl_shm_interface.name) == 0) {
        self.shm_ = Bind<wl_shm>(registry, name, wl_shm_interface, version, 1);
    } else if (std::strcmp(interface, zwlr_layer_shell_v1_interface.name) == 0) {
        self.layerShell_ =
            Bind<zwlr_layer_shell_v1>(registry, name, zwlr_layer_shell_v1_interface, version, 4);
    } else if (std::strcmp(interface, xdg_wm_base_interface.name) == 0) {
        self.wmBase_ = Bind<xdg_wm_base>(registry, name, xdg_wm_base_interface, version, 5);
        // A client that does not answer the compositor's pings is taken for hung.
        static const xdg_wm_base_listener kPing{
            [](void*, xdg_wm_base* base, std::uint32_t serial) { xdg_wm_base_pong(base, serial); }};
        xdg_wm_base_add_listener(self.wmBase_, &kPing, &self);
    } else if (std::strcmp(interface, wp_viewporter_interface.name) == 0) {
        self.viewporter_ = Bind<wp_viewporter>(registry, name, wp_viewporter_interface, version, 1);
    } else if (std::strcmp(interface, wp_fractional_scale_manager_v1_interface.name) == 0) {
        self.fractionalScale_ = Bind<wp_fractional_scale_manager_v1>(
            registry, name, wp_fractional_scale_manager_v1_interface, version, 1);
    } else if (std::strcmp(interface, wl_seat_interface.name) == 0 && self.seat_ == nullptr) {
        // Only the first seat announced is bound; the condition above passes over later ones.
        self.seat_ =
            std::make_unique<Seat>(Bind<wl_seat>(registry, name, wl_seat_interface, version, 5));
    } else if (std::strcmp(interface, wl_output_interface.name) == 0) {
        auto* output = Bind<wl_output>(registry, name, wl_output_interface, version, 2);
        // Bound at version 2, the output sends no name or description.
        static const wl_output_listener kOutput{&OutputGeometry,
                                                &OutputMode,
                                                [](void*, wl_output*) {},
                                                &OutputScale,
                                                [](void*, wl_output*, const char*) {},
                                                [](void*, wl_output*, const char*) {}};
        // The listener gets the connection rather than the new entry's address, because outputs_
        // moves its elements when it grows or shrinks. The handlers look the entry up with Find
        // each time.
        wl_output_add_listener(output, &kOutput, &self);
        self.outputs_.push_back({name, output});
        self.newOutputs_.push_back(name);
    }
}

// Names of globals other than outputs match nothing and are ignored. The proxy is destroyed inside
// the predicate, which erase_if calls once for each element. The name may stay in newOutputs_,
// where TakeNewOutputs filters it out.
void WaylandConnection::GlobalRemove(void* data, wl_registry*, std::uint32_t name) {
    auto& outputs = static_cast<WaylandConnection*>(data)->outputs_;
    std::erase_if(outputs, [&](const Output& output) {
        if (output.name == name) {
            wl_output_destroy(output.output);
        }
        return output.name == name;
    });
}

WaylandConnection::Output* WaylandConnection::Find(wl_output* output) noexcept {
    const auto found = std::find_if(outputs_.begin(), outputs_.end(),
                                    [&](const Output& known) { return known.output == output; });
    return found != outputs_.end() ? &*found : nullptr;
}

void WaylandConnection::OutputGeometry(void* data, wl_output* output, std::int32_t, std::int32_t,
                                       std::int32_t, std::int32_t, std::int32_t, const char*,
                                       const char*, std::int32_t transform) {
    if (Output* known = static_cast<WaylandConnection*>(data)->Find(output)) {
        // The odd transforms are the quarter and three-quarter turns, flipped or not.
        known->turned = (transform & 1) != 0;
    }
}

void WaylandConnection::OutputMode(void* data, wl_output* output, std::uint32_t flags,
                                   std::int32_t width, std::int32_t height, std::int32_t) {
    Output* known = static_cast<WaylandConnection*>(data)->Find(output);
    // An output may list several modes; only the current one counts, and a mode without area
    // leaves the last good size in place.
    if (known != nullptr && (flags & WL_OUTPUT_MODE_CURRENT) != 0 && width > 0 && height > 0) {
        known->width = width;
        known->height = height;
    }
}

void WaylandConnection::OutputScale(void* data, wl_output* output, std::int32_t factor) {
    Output* known = static_cast<WaylandConnection*>(data)->Find(output);
    // The logical sizes divide by scale, so a factor below 1 must never be stored.
    if (known != nullptr && factor >= 1) {
        known->scale = factor;
    }
}

bool WaylandConnection::HasOutput(std::uint32_t name) const noexcept {
    return std::any_of(outputs_.begin(), outputs_.end(),
                       [&](const Output& output) { return output.name == name; });
}

// The swap empties the queue, so each announcement is returned at most once.
std::vector<std::uint32_t> WaylandConnection::TakeNewOutputs() {
    std::vector<std::uint32_t> taken;
    taken.swap(newOutputs_);
    // One that came and went again before it was taken needs no rain.
    std::erase_if(taken, [&](std::uint32_t name) { return !HasOutput(name); });
    return taken;
}

int WaylandConnection::fd() const noexcept {
    return wl_display_get_fd(display_);
}

// Runs only the events already read into the queue; reading the socket is left to Wait and the
// round trips. Flushing comes second so that requests made by the handlers, such as a pong, go out
// in the same call.
bool WaylandConnection::Dispatch() noexcept {
    if (wl_display_dispatch_pending(display_) < 0) {
        return false;
    }
    // A full socket only means that the compositor is slow to read: the rest goes next time.
    if (wl_display_flush(display_) < 0 && errno != EAGAIN) {
        return false;
    }
    return true;
}

bool WaylandConnection::Wait(int otherFd, std::int64_t deadline) noexcept {
    // prepare_read fails while events are still queued, so they are handled until the queue is
    // empty. Without this, poll could sleep on events that have already been read.
    while (wl_display_prepare_read(display_) != 0) {
        if (wl_display_dispatch_pending(display_) < 0) {
            return false;
        }
    }
    // Requests must leave before the sleep, or the compositor might never send the answer being
    // waited for. Once prepare_read has succeeded, every way out must either read or cancel.
    if (wl_display_flush(display_) < 0 && errno != EAGAIN) {
        wl_display_cancel_read(display_);
        return false;
    }
    const int timeout = posix::PollTimeout(deadline);
    pollfd fds[2] = {{fd(), POLLIN, 0}, {otherFd, POLLIN, 0}};
    const int ready = poll(fds, otherFd >= 0 ? 2 : 1, timeout);
    // A hang-up or error also leads to the read, which then fails and reports the loss. A timeout,
    // a signal that interrupts poll, or input on otherFd alone cancels the read instead, and the
    // call still returns true if Dispatch succeeds. The result therefore does not say what ended
    // the wait.
    if (ready > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
        if (wl_display_read_events(display_) < 0) {
            return false;
        }
    } else {
        wl_display_cancel_read(display_);
    }
    return Dispatch();
}

}  // namespace screen::wayland
