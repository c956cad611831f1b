// What a frame of the rain costs on the X11 layer, without the wait for the refresh, against the
// least that writing its pixels into a presented image can cost, and what it costs on the X11
// and the Wayland layer paced at a refresh rate, all measured in the same run.
//
// Run: build/bench/screen/screen_frame_bench [frames per block] [sway's refresh in Hz] [screen]
// screen, 0 or 1, measures only that one of the two sizes. It needs Xvfb and sway, and starts an
// Xvfb and a headless sway of its own for each screen size, so it runs on a machine without a
// display; DISPLAY and WAYLAND_DISPLAY are not used. Run as root, it runs sway as the user
// nobody. For each size it prints:
// - the rain's characters, the glyphs drawn (those of them that the font has) and those visible,
//   the coverage pixels blended, and L, the distinct 64-byte lines the frame draws (from a
//   composer that records the same rain off the clock);
// - t_ref: those L lines written once each, in address order, with non-temporal stores, into a
//   32-bit shared-memory image right after the X server has read all of it;
// - per frame on X11 back to back (step, flip, clear, events): the client's CPU over all its
//   threads, the X server's CPU, and the wall time, flip included;
// - R = client CPU / t_ref and R_X = (client + server CPU) / t_ref;
// - the client's and the X server's CPU per frame with a sleep to the next tick of sway's rate
//   after each frame, since a paced frame finds the caches cooled by the wait;
// - the same frames on Wayland, each flip waiting for sway's frame callback as the program's
//   do: the client's CPU, sway's CPU (drawn with pixman, as on a machine without a GPU) and the
//   wall time, which is the refresh's; and these CPU figures as ratios to the paced X11 ones.
// Each figure is the least over several blocks of frames, since the machine may be shared; the
// blocks of each kind take turns. It prints figures and never fails on a slow machine.
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/screen/DisplayedRain.h"
#include "bench/screen/HeadlessSway.h"
#include "bench/screen/RainFrames.h"
#include "screen/posix/SymbolGlyphs.h"
#include "screen/wayland/WaylandConnection.h"
#include "screen/wayland/WaylandPlatform.h"
#include "screen/x11/X11Platform.h"
#include "tests/screen/x11/XvfbServer.h"

namespace {

using bench::Seconds;

// t_ref on a connection of its own: a shared-memory image the size of the screen, put to the
// root window and synchronised so that the server has read every line, then the frame's lines
// written into it.
double ReferenceWrite(const std::string& displayName, int width, int height,
                      const std::vector<std::size_t>& lines, int repeats) {
    ::Display* x = XOpenDisplay(displayName.c_str());
    if (x == nullptr) {
        throw std::runtime_error("cannot open " + displayName + " for the reference write");
    }
    const int screen = DefaultScreen(x);
    XShmSegmentInfo segment{};
    XImage* image = nullptr;
    if (XShmQueryExtension(x)) {
        image = XShmCreateImage(x, DefaultVisual(x, screen), 24, ZPixmap, nullptr, &segment,
                                static_cast<unsigned>(width), static_cast<unsigned>(height));
    }
    if (image == nullptr || image->bits_per_pixel != 32) {
        XCloseDisplay(x);
        throw std::runtime_error("the server offers no 32-bit shared-memory image");
    }
    segment.shmid =
        shmget(IPC_PRIVATE, std::size_t(image->bytes_per_line) * height, IPC_CREAT | 0600);
    segment.shmaddr = image->data = static_cast<char*>(shmat(segment.shmid, nullptr, 0));
    segment.readOnly = False;
    XShmAttach(x, &segment);
    XSync(x, False);
    shmctl(segment.shmid, IPC_RMID, nullptr);

    std::memset(image->data, 0, std::size_t(image->bytes_per_line) * height);
    double best = 1e9;
    for (int i = 0; i < repeats; ++i) {
        XShmPutImage(x, RootWindow(x, screen), DefaultGC(x, screen), image, 0, 0, 0, 0,
                     static_cast<unsigned>(width), static_cast<unsigned>(height), False);
        XSync(x, False);
        const double start = Seconds(CLOCK_MONOTONIC);
        bench::WriteLines(reinterpret_cast<std::uint8_t*>(image->data), lines,
                          0x0000FF00u * std::uint32_t(i & 1));
        best = std::min(best, Seconds(CLOCK_MONOTONIC) - start);
    }
    XShmDetach(x, &segment);
    XSync(x, False);
    shmdt(segment.shmaddr);
    image->data = nullptr;
    XDestroyImage(image);
    XCloseDisplay(x);
    return best;
}

// The CPU milliseconds a frame costs the program and its display server, and the wall time.
struct Cost {
    double clientMs = 1e9;
    double serverMs = 1e9;
    double wallMs = 1e9;

    // The least of each figure, since the machine may be shared.
    void KeepLeast(const Cost& block) {
        clientMs = std::min(clientMs, block.clientMs);
        serverMs = std::min(serverMs, block.serverMs);
        wallMs = std::min(wallMs, block.wallMs);
    }
};

// The CPU time of another process to the nanosecond, its threads that ended included.
clockid_t ProcessClock(pid_t pid) {
    clockid_t clock{};
    if (clock_getcpuclockid(pid, &clock) != 0) {
        throw std::runtime_error("cannot read the CPU time of process " + std::to_string(pid));
    }
    return clock;
}

std::int64_t Nanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return std::int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

// What a block of frames of rain costs, per frame; server is the display server's process. With
// a refresh, each frame is followed by a sleep until the next tick of that rate, as the program's
// paced flips wait; the CPU caches cool down meanwhile as they do in the program.
Cost Block(bench::DisplayedRain& rain, int frames, pid_t server, int refresh = 0) {
    const clockid_t serverClock = ProcessClock(server);
    const double wall = Seconds(CLOCK_MONOTONIC);
    const double client = Seconds(CLOCK_PROCESS_CPUTIME_ID);
    const double serverCpu = Seconds(serverClock);
    const std::int64_t period = refresh > 0 ? 1'000'000'000 / refresh : 0;
    std::int64_t tick = Nanoseconds();
    for (int i = 0; i < frames; ++i) {
        rain.Frame();
        if (period > 0) {
            // A frame that took longer than a tick waits for the next one from now.
            tick = std::max(tick + period, Nanoseconds());
            const timespec until{static_cast<time_t>(tick / 1'000'000'000),
                                 static_cast<long>(tick % 1'000'000'000)};
            clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr);
        }
    }
    return {(Seconds(CLOCK_PROCESS_CPUTIME_ID) - client) * 1e3 / frames,
            (Seconds(serverClock) - serverCpu) * 1e3 / frames,
            (Seconds(CLOCK_MONOTONIC) - wall) * 1e3 / frames};
}

// The compositor's name of its one output's global.
std::uint32_t OnlyOutput() {
    screen::wayland::WaylandConnection wayland;
    if (wayland.outputs().size() != 1) {
        throw std::runtime_error("sway has " + std::to_string(wayland.outputs().size()) +
                                 " outputs, not one");
    }
    return wayland.outputs().front().name;
}

// Both display servers run side by side, and their blocks take turns, so that whatever else the
// machine does weighs on each alike.
void Run(const bench::Scenario& scenario, int frames, int blocks, int refresh) {
    const x11test::XvfbServer server(std::to_string(scenario.width) + "x" +
                                     std::to_string(scenario.height) + "x24");
    screen::posix::FontRasteriser fonts(bench::kDpi);
    screen::x11::X11Platform x11(screen::x11::X11Platform::Options{.paceFlips = false});
    bench::DisplayedRain onX(x11, x11.MainWindow(), scenario, fonts);
    const bench::DisplayedRain::Figures figures = onX.Gather();

    const bench::HeadlessSway sway(scenario.width, scenario.height, refresh);
    screen::wayland::WaylandPlatform wayland(OnlyOutput());
    bench::DisplayedRain onWayland(wayland, wayland.MainWindow(), scenario, fonts);

    Cost backToBack;
    Cost paced;
    Cost onSway;
    double referenceMs = 1e9;
    for (int block = 0; block < blocks; ++block) {
        backToBack.KeepLeast(Block(onX, frames, server.pid()));
        referenceMs = std::min(referenceMs, ReferenceWrite(server.display(), scenario.width,
                                                           scenario.height, figures.lastLines, 5) *
                                                1e3);
        paced.KeepLeast(Block(onX, frames, server.pid(), refresh));
        // The flip waits for sway's frame callback, as the program's does.
        onSway.KeepLeast(Block(onWayland, frames, sway.pid()));
    }

    std::printf("%-42s cells of %d px\n", scenario.name, onX.cellWidth());
    bench::PrintFigures(figures);
    std::printf(
        "  X11, back to back: t_ref %.3f ms   client cpu %.3f ms   server cpu %.3f ms   "
        "wall %.3f ms\n",
        referenceMs, backToBack.clientMs, backToBack.serverMs, backToBack.wallMs);
    std::printf("                     R %.2f   R_X %.2f\n", backToBack.clientMs / referenceMs,
                (backToBack.clientMs + backToBack.serverMs) / referenceMs);
    std::printf("  X11, at %3d Hz:                    client cpu %.3f ms   server cpu %.3f ms\n",
                refresh, paced.clientMs, paced.serverMs);
    std::printf(
        "  Wayland, at %3d Hz:                client cpu %.3f ms   compositor cpu %.3f ms"
        "   wall %.3f ms\n",
        refresh, onSway.clientMs, onSway.serverMs, onSway.wallMs);
    std::printf("  Wayland/X11 at %3d Hz:             client %.2f   compositor/server %.2f\n",
                refresh, onSway.clientMs / paced.clientMs, onSway.serverMs / paced.serverMs);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    const int frames = argc > 1 ? std::atoi(argv[1]) : 50;
    const int refresh = argc > 2 ? std::atoi(argv[2]) : 60;
    // Both screens, or only one of them: 0 or 1.
    const int only = argc > 3 ? std::atoi(argv[3]) : -1;
    if (frames <= 0 || refresh <= 0 || only >= int(std::size(bench::kScenarios))) {
        std::fprintf(stderr,
                     "usage: %s [frames per block] [sway's refresh in Hz] [screen: 0 or 1]\n",
                     argv[0]);
        return 2;
    }
    constexpr int kBlocks = 10;
    std::printf(
        "%d blocks of %d frames each, least per block, an Xvfb and a headless sway (pixman) of\n"
        "its own per size; X11 back to back and paced at %d Hz, Wayland by sway's frame\n"
        "callbacks at %d Hz\n",
        kBlocks, frames, refresh, refresh);
    try {
        for (int i = 0; i < int(std::size(bench::kScenarios)); ++i) {
            if (only < 0 || only == i) {
                Run(bench::kScenarios[i], frames, kBlocks, refresh);
            }
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "benchmark stopped: %s\n", error.what());
        return 1;
    }
    return 0;
}
