// When the mouse has moved far enough to end the screen saver. A desk that is knocked, or a
// mouse that reports a pixel of noise, must not end it; a hand on the mouse must. The distance
// counts from where the pointer was at the first mouse message, never from the last one, so a
// slow drift ends it too. The first message, not the system's idea of the pointer, gives the
// start: a system that has not yet seen the pointer move may place it wrongly, and its first
// message then reports the true place.
#pragma once

#include <cstdint>

namespace screen::win32 {

class PointerTravel {
public:
    // Pixels in either direction that the pointer may stray without ending anything.
    static constexpr std::int32_t kSlack = 4;

    // Takes the pointer's place in screen pixels; returns whether it lies further than kSlack
    // from the place of the first call, across or down.
    bool MovedAway(std::int32_t x, std::int32_t y) noexcept {
        if (!started_) {
            started_ = true;
            startX_ = x;
            startY_ = y;
            return false;
        }
        const std::int64_t dx = std::int64_t{x} - startX_;
        const std::int64_t dy = std::int64_t{y} - startY_;
        return dx > kSlack || dx < -kSlack || dy > kSlack || dy < -kSlack;
    }

private:
    bool started_ = false;
    std::int32_t startX_ = 0;
    std::int32_t startY_ = 0;
};

}  // namespace screen::win32
