// The report of an error that ends the program: one sentence on standard error, and in a
// message box where a person can see and dismiss it.
#pragma once

#include <string_view>

#include "screen/platform.h"

namespace screen::x11 {

// Thrown when the X server is not there or does not let Tavrel in. A message box would need a
// connection of its own, which would fail alike (and have libxcb print the server's refusal a
// second time), so the report of this error goes to standard error only.
class ServerUnreachable final : public DisplayError {
public:
    ServerUnreachable(std::int32_t code, const std::string& what, bool refused)
        : DisplayError(code, what), refused_(refused) {}
    // Whether a server is there, and refused the connection.
    bool refused() const noexcept { return refused_; }

private:
    bool refused_;
};

// Writes the sentence to standard error; with showBox, also shows it in a message box when an
// X server can show one, and returns once the box is dismissed. A stop signal (SIGTERM, SIGINT,
// SIGHUP) while the box is up takes the box away and ends the process with status 1. Call it
// once the display is closed, so that nothing full-screen stands in front of the box.
void ReportFatalError(std::string_view sentence, bool showBox) noexcept;

}  // namespace screen::x11
