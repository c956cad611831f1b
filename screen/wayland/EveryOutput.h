// The rain on every output of a Wayland compositor, one rain an output, as the X screen-saver
// daemon runs one Tavrel a monitor. Each output's rain runs on a thread of its own over a
// connection of its own, so that an output that asks for no frames (one that is off, or slowed
// down) holds back no other, and no Wayland object is ever shared between two threads.
#pragma once

#include <cstdint>
#include <functional>

#include "screen/platform.h"

namespace screen::wayland {

// Thrown when no Wayland compositor answers at all, so that an X server may be tried instead.
class NoCompositor final : public DisplayError {
public:
    using DisplayError::DisplayError;
};

// Thrown when the compositor offers no way to cover its outputs (neither the layer shell nor the
// XDG shell), where its X server, if it runs one, still can.
class CannotCover final : public DisplayError {
public:
    using DisplayError::DisplayError;
};

// Runs rain(output), output being the compositor's name of an output's global, once for each
// output on a thread each, also for outputs that come while the rains run, and returns once every
// one has returned: each returns when its surface is closed, or its output goes. Throws
// NoCompositor when no compositor answers, CannotCover when it cannot cover the screen, and
// AlreadyShowing when another Tavrel already rains on it. Once the rains run, the compositor going
// away calls lost, which must end the process.
void RunOnEveryOutput(const std::function<void(std::uint32_t output)>& rain, void (*lost)());

}  // namespace screen::wayland
