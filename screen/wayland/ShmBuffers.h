// The frames' pixels in memory that the compositor reads: buffers of XRGB8888 in one shared
// pool, used in turn, each drawn into again only once the compositor has released it.
#pragma once

#include <array>
#include <cstdint>

struct wl_buffer;
struct wl_shm;

namespace screen::wayland {

class WaylandConnection;

class ShmBuffers {
public:
    static constexpr int kCount = 2;

    struct Buffer {
        wl_buffer* buffer = nullptr;
        std::uint32_t* pixels = nullptr;
        bool busy = false;  // the compositor may still read it
    };

    explicit ShmBuffers(WaylandConnection& wayland) : wayland_(wayland) {}
    ~ShmBuffers();
    ShmBuffers(const ShmBuffers&) = delete;
    ShmBuffers& operator=(const ShmBuffers&) = delete;

    // The slot of a buffer of the given size that the compositor has released, making new
    // buffers when the size changed; -1 while every buffer is still read. Throws DisplayError
    // when no memory can be shared.
    int Acquire(std::int32_t width, std::int32_t height);
    Buffer& operator[](int slot) noexcept { return buffers_[static_cast<std::size_t>(slot)]; }
    std::int32_t pitch() const noexcept { return width_ * 4; }
    // Whether the buffers were made anew by the last Acquire: their pixels hold anything.
    bool fresh() const noexcept { return fresh_; }

private:
    static void Released(void* data, wl_buffer* buffer);
    void Drop() noexcept;

    WaylandConnection& wayland_;
    std::array<Buffer, kCount> buffers_{};
    void* memory_ = nullptr;
    std::size_t bytes_ = 0;
    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
    bool fresh_ = false;
};

}  // namespace screen::wayland
