// What a frame of the rain costs on the X11 layer, without the wait for the refresh, against the
// least that writing its pixels into a presented image can cost, measured in the same run.
//
// Run: build/bench/screen/screen_frame_bench [frames per block]
// It needs Xvfb (package xvfb) and starts one of its own for each screen size, so it runs on a
// machine without a display; DISPLAY is not used. For each size it prints:
// - the glyphs drawn and those visible, the coverage pixels blended, and L, the distinct 64-byte
//   lines the frame draws (from a composer that records the same rain off the clock);
// - t_ref: those L lines written once each, in address order, with non-temporal stores, into a
//   32-bit shared-memory image right after the X server has read all of it;
// - per frame (step, flip, clear, events): the client's CPU over all its threads, the X
//   server's CPU (from /proc), and the wall time, flip included;
// - R = client CPU / t_ref and R_X = (client + server CPU) / t_ref.
// Each figure is the least over several blocks of frames, since the machine may be shared. It
// prints figures and never fails on a slow machine.
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "bench/screen/RainFrames.h"
#include "screen/modulDirectX.h"
#include "screen/x11/X11Platform.h"
#include "tests/screen/x11/XvfbServer.h"

namespace {

using bench::Seconds;

class IgnoredEvents final : public screen::WindowEvents {
public:
    void KeyDown(std::int32_t, std::int32_t) override {}
    void Unload(std::int32_t&) override {}
};

// User and system CPU seconds a process has used so far.
double ProcessSeconds(pid_t pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const std::size_t end = text.rfind(')');
    if (end == std::string::npos) {
        return 0;
    }
    // After the command's closing parenthesis: state is field 3, utime 14 and stime 15.
    std::istringstream fields(text.substr(end + 2));
    std::string field;
    double ticks = 0;
    for (int number = 3; number <= 15 && fields >> field; ++number) {
        if (number == 14 || number == 15) {
            ticks += std::stod(field);
        }
    }
    return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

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

void Run(const bench::Scenario& scenario, int frames, int blocks) {
    const x11test::XvfbServer server(std::to_string(scenario.width) + "x" +
                                     std::to_string(scenario.height) + "x24");
    screen::x11::X11Platform platform(screen::x11::X11Platform::Options{.paceFlips = false});
    screen::Window& window = platform.MainWindow();
    screen::modulDirectX display(platform);
    screen::Font font{"Symbol", 24.75F, 400, 2};
    display.InitDisplay(window.HWND(), font);
    window.Show();

    bench::FixedSeedRandom random;
    rain::RainField field(random);
    bench::SetUpField(field, scenario);
    font.Size = field.CellWidth;

    screen::Surface& primary = *display.PrimarySurface;
    screen::Surface& back = *display.BackSurface;
    // The same draws recorded into a composer of the benchmark's own, for the frame's figures;
    // only while they are gathered, never while the frames are timed.
    screen::core::FrameComposer shadow;
    shadow.SetFrameSize(scenario.width, scenario.height);
    bench::RecordingSurface recorded(shadow, &back);
    recorded.SetFont(font);
    IgnoredEvents events;
    const auto rainFrame = [&] {
        field.StepFrame(recorded);
        primary.Flip(back, screen::DDFLIP_WAIT);
        display.ClearSurface(recorded);
        window.DoEvents(events);
    };

    // Every trail grows to its full length within a pass over the rows.
    recorded.recording = false;
    for (int i = 0; i < 2 * scenario.rows + 10; ++i) {
        rainFrame();
    }

    constexpr int kFigureFrames = 10;
    const std::int32_t pitch = scenario.width * 4;
    std::vector<std::uint8_t> memory(std::size_t(pitch) * scenario.height + 64);
    auto* image = memory.data() + (64 - reinterpret_cast<std::uintptr_t>(memory.data()) % 64) % 64;
    recorded.recording = true;
    double drawn = 0;
    double visible = 0;
    double coverage = 0;
    double lines = 0;
    std::vector<std::size_t> lastLines;
    for (int i = 0; i < kFigureFrames; ++i) {
        field.StepFrame(recorded);
        shadow.Compose(0, {image, pitch, scenario.width, scenario.height});
        const auto& stats = shadow.stats();
        drawn += static_cast<double>(stats.glyphsDrawn);
        visible += static_cast<double>(stats.glyphsVisible);
        coverage += static_cast<double>(stats.coveragePixels);
        lines += static_cast<double>(stats.chunksDrawn);
        lastLines = bench::LineOffsets(shadow.DrawnChunks(0), pitch);
        primary.Flip(back, screen::DDFLIP_WAIT);
        display.ClearSurface(recorded);
        window.DoEvents(events);
    }
    recorded.recording = false;

    double clientMs = 1e9;
    double serverMs = 1e9;
    double wallMs = 1e9;
    double referenceMs = 1e9;
    for (int block = 0; block < blocks; ++block) {
        const double wall = Seconds(CLOCK_MONOTONIC);
        const double client = Seconds(CLOCK_PROCESS_CPUTIME_ID);
        const double serverCpu = ProcessSeconds(server.pid());
        for (int i = 0; i < frames; ++i) {
            rainFrame();
        }
        clientMs = std::min(clientMs, (Seconds(CLOCK_PROCESS_CPUTIME_ID) - client) * 1e3 / frames);
        serverMs = std::min(serverMs, (ProcessSeconds(server.pid()) - serverCpu) * 1e3 / frames);
        wallMs = std::min(wallMs, (Seconds(CLOCK_MONOTONIC) - wall) * 1e3 / frames);
        referenceMs = std::min(
            referenceMs,
            ReferenceWrite(server.display(), scenario.width, scenario.height, lastLines, 5) * 1e3);
    }

    std::printf("%-42s cells of %d px\n", scenario.name, field.CellWidth);
    std::printf("  glyphs %.0f drawn, %.0f visible; %.0f coverage px; L %.0f lines\n",
                drawn / kFigureFrames, visible / kFigureFrames, coverage / kFigureFrames,
                lines / kFigureFrames);
    std::printf("  t_ref %.3f ms   client cpu %.3f ms   server cpu %.3f ms   wall %.3f ms\n",
                referenceMs, clientMs, serverMs, wallMs);
    std::printf("  R %.2f   R_X %.2f\n", clientMs / referenceMs,
                (clientMs + serverMs) / referenceMs);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    const int frames = argc > 1 ? std::atoi(argv[1]) : 100;
    if (frames <= 0) {
        std::fprintf(stderr, "usage: %s [frames per block]\n", argv[0]);
        return 2;
    }
    constexpr int kBlocks = 5;
    std::printf(
        "%d blocks of %d frames each, flips not paced, own Xvfb per size, least per block\n",
        kBlocks, frames);
    try {
        for (const bench::Scenario& scenario : bench::kScenarios) {
            Run(scenario, frames, kBlocks);
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "benchmark stopped: %s\n", error.what());
        return 1;
    }
    return 0;
}
