#include "screen/wayland/EveryOutput.h"

#include <cerrno>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <unistd.h>

#include "screen/Reports.h"
#include "screen/core/ErrorCodes.h"
#include "screen/platform.h"
#include "screen/posix/StopSignals.h"
#include "screen/wayland/WaylandConnection.h"

namespace screen::wayland {

namespace {

// Holds a lock in the runtime folder named for the compositor's socket for as long as the
// process lives: a second Tavrel on the same compositor finds it taken. Returns false then.
bool LockCompositor() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const char* socket = std::getenv("WAYLAND_DISPLAY");
    std::string name = socket != nullptr && *socket != '\0' ? socket : "wayland-0";
    for (char& c : name) {
        c = c == '/' ? '_' : c;
    }
    const std::string path =
        std::string(runtime != nullptr ? runtime : "/tmp") + "/tavrel-" + name + ".lock";
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    // Without a lock file nothing can tell a second rain from a first: this one rains.
    return fd < 0 || flock(fd, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK;
}

}  // namespace

void RunOnEveryOutput(const std::function<void(std::uint32_t output)>& rain, void (*lost)()) {
    // The compositor drops the surfaces of a connection that closes: a stop can end the
    // program in whatever wait it is.
    posix::EndAtStopSignals();
    WaylandConnection wayland;
    if (!LockCompositor()) {
        throw AlreadyShowing();
    }
    // Each rain that returns counts itself here, which wakes the wait below.
    const int ended = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (ended < 0) {
        throw DisplayError(core::kFailed, reports::OutOfMemory());
    }
    std::uint64_t left = 0;
    std::vector<std::jthread> rains;
    const auto startNew = [&] {
        for (const std::uint32_t name : wayland.TakeNewOutputs()) {
            ++left;
            rains.emplace_back([&rain, ended, name] {
                rain(name);
                const std::uint64_t one = 1;
                [[maybe_unused]] const auto written = write(ended, &one, sizeof one);
            });
        }
    };
    startNew();
    // An output plugged in during the rain gets a rain of its own; one unplugged closes its
    // surface, whose rain then returns.
    while (left > 0) {
        if (!wayland.Wait(ended, -1)) {
            lost();
        }
        std::uint64_t count = 0;
        if (read(ended, &count, sizeof count) == sizeof count) {
            left -= count;
        }
        if (left > 0) {
            startNew();
        }
    }
    close(ended);
}

}  // namespace screen::wayland
