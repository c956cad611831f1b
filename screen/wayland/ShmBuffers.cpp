/*
 * Keeps kCount equally sized pixel buffers in one shared mapping and hands out the slot of one
 * that is not busy. Acquire rebuilds the whole set when the size differs or nothing is mapped,
 * then looks for a free slot. Nothing here sets a busy flag, so whoever commits a buffer has to;
 * the compositor's release event clears it through Released while the connection dispatches
 * events.
 */
#include "screen/wayland/ShmBuffers.h"

#include <cstdint>
#include <limits>

#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include "screen/Reports.h"
#include "screen/core/ErrorCodes.h"
#include "screen/platform.h"
#include "screen/wayland/WaylandConnection.h"

namespace screen::wayland {

ShmBuffers::~ShmBuffers() {
    Drop();
}

// Destroying each wl_buffer ends its release events before the slot is reset. A null memory_ makes
// the next Acquire build new buffers even for an unchanged size, which also covers an attempt that
// failed halfway.
void ShmBuffers::Drop() noexcept {
    for (Buffer& buffer : buffers_) {
        if (buffer.buffer != nullptr) {
            wl_buffer_destroy(buffer.buffer);
        }
        buffer = {};
    }
    if (memory_ != nullptr) {
        munmap(memory_, bytes_);
        memory_ = nullptr;
    }
}

void ShmBuffers::Released(void* data, wl_buffer*) {
    static_cast<Buffer*>(data)->busy = false;
}

int ShmBuffers::Acquire(std::int32_t width, std::int32_t height) {
    fresh_ = false;
    if (width != width_ || height != height_ || memory_ == nullptr) {
        // A buffer the compositor still reads may be destroyed: it keeps its own mapping.
        Drop();
        // A buffer needs a pixel at least, and a pool's size and offsets are 32-bit signed in
        // the protocol; a compositor may configure any size.
        if (width <= 0 || height <= 0) {
            throw DisplayError(core::kFailed, reports::WindowHasNoArea(width, height));
        }
        // With two buffers of 4 bytes a pixel, 3840 x 2160 needs 66,355,200 bytes; 16384 x 16384
        // needs 2,147,483,648, one more than the limit, and is refused.
        if (std::int64_t{width} * height * 4 * kCount > std::numeric_limits<std::int32_t>::max()) {
            throw DisplayError(core::kFailed, reports::OutOfMemory());
        }
        const std::size_t one =
            static_cast<std::size_t>(width) * 4 * static_cast<std::size_t>(height);
        bytes_ = one * kCount;
        const int fd = memfd_create("tavrel-frames", MFD_CLOEXEC);
        if (fd < 0 || ftruncate(fd, static_cast<off_t>(bytes_)) != 0) {
            if (fd >= 0) {
                close(fd);
            }
            throw DisplayError(core::kFailed, reports::OutOfMemory());
        }
        memory_ = mmap(nullptr, bytes_, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (memory_ == MAP_FAILED) {
            memory_ = nullptr;
            close(fd);
            throw DisplayError(core::kFailed, reports::OutOfMemory());
        }
        wl_shm_pool* pool =
            wl_shm_create_pool(wayland_.shm(), fd, static_cast<std::int32_t>(bytes_));
        static const wl_buffer_listener kRelease{&Released};
        for (int i = 0; i < kCount; ++i) {
            Buffer& buffer = buffers_[static_cast<std::size_t>(i)];
            // The start of slot i in this mapping must equal its offset in the pool below, or
            // drawing would land in another buffer's pixels.
            buffer.pixels = reinterpret_cast<std::uint32_t*>(static_cast<char*>(memory_) +
                                                             one * static_cast<std::size_t>(i));
            buffer.buffer =
                wl_shm_pool_create_buffer(pool, static_cast<std::int32_t>(one) * i, width, height,
                                          width * 4, WL_SHM_FORMAT_XRGB8888);
            // The listener keeps the slot's address, which holds because buffers_ is an in-place
            // array and the object cannot be copied.
            wl_buffer_add_listener(buffer.buffer, &kRelease, &buffer);
        }
        // The buffers keep the pool's memory in use and the mapping outlives its descriptor, so
        // both handles can go.
        wl_shm_pool_destroy(pool);
        close(fd);
        width_ = width;
        height_ = height;
        fresh_ = true;
    }
    for (int i = 0; i < kCount; ++i) {
        if (!buffers_[static_cast<std::size_t>(i)].busy) {
            return i;
        }
    }
    return -1;
}

}  // namespace screen::wayland
