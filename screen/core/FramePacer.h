// Stands in for the vertical refresh where presenting does not wait for one: refreshes tick at
// fixed instants one period apart, and a flip waits for the next tick that is still to come.
#pragma once

#include <chrono>
#include <cstdint>

namespace screen::core {

class FramePacer {
public:
    using Nanoseconds = std::int64_t;

    // The steady clock, which on Linux is CLOCK_MONOTONIC: the clock the X11 layer's waits
    // measure their deadlines on.
    static Nanoseconds Now() noexcept {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }

    void SetRefreshRate(int hertz) noexcept { period_ = 1'000'000'000 / (hertz > 0 ? hertz : 60); }

    // Whether a flip now would have to wait for the next tick.
    bool Busy() const noexcept { return started_ && Now() < next_; }

    // Returns the next tick, which the flip then waits for. The ticks are absolute instants, so
    // time spent drawing adds no drift; a flip that comes late goes at once, and one that is
    // more than a period late starts the ticks afresh instead of hurrying to catch up.
    Nanoseconds NextTick() noexcept {
        const Nanoseconds now = Now();
        if (!started_) {
            started_ = true;
            next_ = now;
        }
        if (now >= next_ && now - next_ > period_) {
            next_ = now;
        }
        const Nanoseconds tick = next_;
        next_ += period_;
        return tick;
    }

    Nanoseconds period() const noexcept { return period_; }

private:
    Nanoseconds period_ = 1'000'000'000 / 60;
    Nanoseconds next_ = 0;
    bool started_ = false;
};

}  // namespace screen::core
