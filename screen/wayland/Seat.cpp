#include "screen/wayland/Seat.h"

#include <unistd.h>
#include <wayland-client.h>

namespace screen::wayland {

namespace {

// The events of a device that the rain has no use for.
template <class Device, class... Args>
void Ignore(void*, Device*, Args...) {}

// Release tells the compositor too, where the seat's version knows it (3 for its devices).
void Drop(wl_keyboard* keyboard) {
    wl_keyboard_get_version(keyboard) >= 3 ? wl_keyboard_release(keyboard)
                                           : wl_keyboard_destroy(keyboard);
}
void Drop(wl_pointer* pointer) {
    wl_pointer_get_version(pointer) >= 3 ? wl_pointer_release(pointer)
                                         : wl_pointer_destroy(pointer);
}

}  // namespace

Seat::Seat(wl_seat* seat) : seat_(seat) {
    if (seat_ == nullptr) {
        return;
    }
    static const wl_seat_listener kSeat{&Capabilities, Ignore<wl_seat, const char*>};
    wl_seat_add_listener(seat_, &kSeat, this);
}

Seat::~Seat() {
    if (keyboard_ != nullptr) {
        Drop(keyboard_);
    }
    if (pointer_ != nullptr) {
        Drop(pointer_);
    }
    if (seat_ != nullptr) {
        wl_seat_get_version(seat_) >= 5 ? wl_seat_release(seat_) : wl_seat_destroy(seat_);
    }
}

void Seat::Capabilities(void* data, wl_seat* seat, std::uint32_t capabilities) {
    auto& self = *static_cast<Seat*>(data);
    // A keyboard that goes away (a virtual one, a USB one unplugged) takes its object with it,
    // and the next one that comes needs a new object to send its keys to.
    if ((capabilities & WL_SEAT_CAPABILITY_KEYBOARD) == 0 && self.keyboard_ != nullptr) {
        Drop(self.keyboard_);
        self.keyboard_ = nullptr;
    }
    if ((capabilities & WL_SEAT_CAPABILITY_POINTER) == 0 && self.pointer_ != nullptr) {
        Drop(self.pointer_);
        self.pointer_ = nullptr;
    }
    if ((capabilities & WL_SEAT_CAPABILITY_KEYBOARD) != 0 && self.keyboard_ == nullptr) {
        static const wl_keyboard_listener kKeyboard{
            &Keymap,
            Ignore<wl_keyboard, std::uint32_t, wl_surface*, wl_array*>,
            Ignore<wl_keyboard, std::uint32_t, wl_surface*>,
            &Key,
            Ignore<wl_keyboard, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t,
                   std::uint32_t>,
            Ignore<wl_keyboard, std::int32_t, std::int32_t>,
        };
        self.keyboard_ = wl_seat_get_keyboard(seat);
        wl_keyboard_add_listener(self.keyboard_, &kKeyboard, &self);
    }
    if ((capabilities & WL_SEAT_CAPABILITY_POINTER) != 0 && self.pointer_ == nullptr) {
        static const wl_pointer_listener kPointer{
            &PointerEnter,
            Ignore<wl_pointer, std::uint32_t, wl_surface*>,
            Ignore<wl_pointer, std::uint32_t, wl_fixed_t, wl_fixed_t>,
            Ignore<wl_pointer, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t>,
            Ignore<wl_pointer, std::uint32_t, std::uint32_t, wl_fixed_t>,
            Ignore<wl_pointer>,
            Ignore<wl_pointer, std::uint32_t>,
            Ignore<wl_pointer, std::uint32_t, std::uint32_t>,
            Ignore<wl_pointer, std::uint32_t, std::int32_t>,
            Ignore<wl_pointer, std::uint32_t, std::int32_t>,
        };
        self.pointer_ = wl_seat_get_pointer(seat);
        wl_pointer_add_listener(self.pointer_, &kPointer, &self);
    }
}

void Seat::Keymap(void*, wl_keyboard*, std::uint32_t, std::int32_t fd, std::uint32_t) {
    // Any key ends the rain, whatever it means in the keymap.
    close(fd);
}

void Seat::Key(void* data, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t key,
               std::uint32_t state) {
    if (state == WL_KEYBOARD_KEY_STATE_PRESSED) {
        static_cast<Seat*>(data)->pressed_ = key + 8;
    }
}

void Seat::PointerEnter(void*, wl_pointer* pointer, std::uint32_t serial, wl_surface*, std::int32_t,
                        std::int32_t) {
    wl_pointer_set_cursor(pointer, serial, nullptr, 0, 0);
}

std::uint32_t Seat::TakePressedKey() noexcept {
    const std::uint32_t key = pressed_;
    pressed_ = 0;
    return key;
}

}  // namespace screen::wayland
