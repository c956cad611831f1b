// What reaches the program's own window between two runs of its pending events, kept in its
// order until they run: input that ends the rain (a key, and on Windows a mouse button or a
// mouse moved away), and close requests. Nobody types faster than a frame can keep up with, and
// the first input ends the rain, so a few are plenty; the rest of a burst is dropped.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "screen/platform.h"

namespace screen::core {

class PendingInput {
public:
    void Key(std::int32_t keyCode, std::int32_t shift) noexcept { Push({false, keyCode, shift}); }
    void Close() noexcept { Push({true, 0, 0}); }

    // Hands everything kept to events, in order: each input to KeyDown, a close request to
    // Unload unless one was already let through uncancelled.
    void Deliver(WindowEvents& events) {
        for (std::size_t i = 0; i < count_; ++i) {
            const Entry entry = entries_[i];
            if (!entry.close) {
                events.KeyDown(entry.keyCode, entry.shift);
            } else if (!closing_) {
                std::int32_t cancel = 0;
                events.Unload(cancel);
                closing_ = cancel == 0;
            }
        }
        count_ = 0;
    }

    static constexpr std::size_t kMax = 16;

private:
    struct Entry {
        bool close = false;
        std::int32_t keyCode = 0;
        std::int32_t shift = 0;
    };

    void Push(const Entry& entry) noexcept {
        if (count_ < entries_.size()) {
            entries_[count_++] = entry;
        }
    }

    std::array<Entry, kMax> entries_{};
    std::size_t count_ = 0;
    bool closing_ = false;
};

}  // namespace screen::core
