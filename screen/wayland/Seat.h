// The seat's keyboard and pointer as the rain needs them: every key pressed while one of its
// surfaces has the keyboard, and the pointer hidden over its surfaces. A key that was down
// already when the surface got the keyboard (the shortcut that started the rain) sends no press,
// and its release is no key at all.
#pragma once

#include <cstdint>

struct wl_keyboard;
struct wl_pointer;
struct wl_seat;
struct wl_surface;

namespace screen::wayland {

class Seat {
public:
    // seat may be null: a compositor without one sends no input.
    explicit Seat(wl_seat* seat);
    ~Seat();
    Seat(const Seat&) = delete;
    Seat& operator=(const Seat&) = delete;

    // The last key pressed since the last call, as an X key code (evdev's + 8); 0 for none.
    std::uint32_t TakePressedKey() noexcept;
    bool keyPressed() const noexcept { return pressed_ != 0; }

private:
    static void Capabilities(void* data, wl_seat* seat, std::uint32_t capabilities);
    static void Keymap(void*, wl_keyboard*, std::uint32_t, std::int32_t fd, std::uint32_t);
    static void Key(void* data, wl_keyboard*, std::uint32_t serial, std::uint32_t time,
                    std::uint32_t key, std::uint32_t state);
    static void PointerEnter(void* data, wl_pointer* pointer, std::uint32_t serial, wl_surface*,
                             std::int32_t, std::int32_t);

    wl_seat* seat_;
    wl_keyboard* keyboard_ = nullptr;
    wl_pointer* pointer_ = nullptr;
    std::uint32_t pressed_ = 0;
};

}  // namespace screen::wayland
