// Whether the X server has blanked the whole screen: its own screen saver is showing, or DPMS
// has powered the monitors down. Nothing drawn then can be seen, so frames are not composed.
#pragma once

#include <cstdint>

#include <X11/Xlib.h>

namespace screen::x11 {

class ScreenBlanking {
public:
    // Looks up the MIT-SCREEN-SAVER and DPMS extensions once; a server without one of them
    // never blanks the screen through it, as far as this class can tell.
    explicit ScreenBlanking(::Display* display);

    // Each answer costs a round trip to the server, so it is asked at most once per
    // kPollInterval; in between the last answer stands. now is on CLOCK_MONOTONIC.
    bool Blanked(std::int64_t now);

    static constexpr std::int64_t kPollInterval = 250'000'000;

    // Ends the server's own screen saver if it is showing now. An idle tool may start the rain
    // just as that saver blanks the screen (xss-lock starts its program then), and the rain is
    // what should show. The server ends its saver only as input would end it: its idle time
    // starts again from 0, and after its own timeout it blanks the screen again, over the rain,
    // which then stops drawing. Nothing changes while the saver is off.
    static void EndServerSaver(::Display* display);

private:
    bool Query();

    ::Display* display_;
    bool saver_ = false;
    bool dpms_ = false;
    bool blanked_ = false;
    bool asked_ = false;
    std::int64_t nextPoll_ = 0;
};

}  // namespace screen::x11
