// Tavrel on POSIX systems: the glyph rain on the whole screen until a key is pressed or the
// window is closed, or in the window that a screen-saver daemon hands over until the daemon ends
// it, drawn through the Wayland or the X11 layer; the settings file is looked for as POSIX and
// XDG say. main (main.cpp) loads this with the stop signals held back.
#include "app/posix/Program.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/CommandLine.h"
#include "app/Form1.h"
#include "app/SettingsPlaces.h"
#include "app/posix/ProcessEnvironment.h"
#include "screen/Reports.h"
#include "screen/modulDirectX.h"
#include "screen/posix/StopSignals.h"
#include "screen/wayland/EveryOutput.h"
#include "screen/wayland/WaylandPlatform.h"
#include "screen/x11/FatalReport.h"
#include "screen/x11/X11Platform.h"

namespace {

// Returns whether the whole line reached the stream.
bool PrintLine(std::FILE* stream, std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stream);
    if (!text.ends_with('\n')) {
        std::fputc('\n', stream);
    }
    return std::fflush(stream) == 0 && std::ferror(stream) == 0;
}

// The exit status of an option that only prints: a text that did not reach its reader (a full
// disk, a closed pipe) is no success.
int PrintAnswer(std::string_view text, std::string_view notWritten) {
    if (!PrintLine(stdout, text)) {
        PrintLine(stderr, notWritten);
        return 1;
    }
    return 0;
}

// The rain through one platform's window until it ends.
template <class Platform>
void Rain(Platform& platform, const app::CommandLine& line, const std::u16string& settings) {
    screen::modulDirectX display(platform);
    rain::ClockSeededRandom random;
    Form1 form(platform, platform.MainWindow(), display, random, settings);
    form.Overrides = {line.fadeMax, line.fadeMin, line.columns, line.rows};
    form.Load();
}

// A Wayland compositor is asked first where one is named, or where nothing names an X server
// and the usual compositor socket is there; a daemon's window is always an X window.
bool WaylandFirst(const app::CommandLine& line) {
    if (line.hosted()) {
        return false;
    }
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if (wayland != nullptr && *wayland != '\0') {
        return true;
    }
    const char* x = std::getenv("DISPLAY");
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::error_code error;
    return (x == nullptr || *x == '\0') && runtime != nullptr && *runtime != '\0' &&
           std::filesystem::exists(std::filesystem::path(runtime) / "wayland-0", error);
}

// The rains of several outputs run side by side: the first error ends the program, with its
// report alone. On Wayland there is no box: a compositor that lets a program cover the screen
// may not let it show a dialog over that, and an error there is most often the compositor's own.
[[noreturn]] void EndWithReport(std::string_view report) {
    static std::mutex reporting;
    reporting.lock();
    PrintLine(stderr, report);
    std::_Exit(1);
}

[[noreturn]] void EndAtLostCompositor() {
    EndWithReport(reports::WaylandCompositorLost());
}

// Runs the rain on every output of the compositor until a key, a signal, or the last surface
// closed, and ends the program then; returns, having done nothing, where no compositor answers,
// or where one that cannot cover the screen runs an X server beside it.
void RainOnWayland(const app::CommandLine& line, const std::u16string& settings) {
    try {
        screen::wayland::RunOnEveryOutput(
            [&](std::uint32_t output) {
                try {
                    screen::wayland::WaylandPlatform platform(output);
                    Rain(platform, line, settings);
                } catch (const std::exception& error) {
                    EndWithReport(error.what());
                }
            },
            &EndAtLostCompositor);
    } catch (const screen::wayland::NoCompositor&) {
        return;
    } catch (const screen::wayland::CannotCover& error) {
        // Without the layer shell a full-screen toplevel covers each output; a compositor with
        // neither shell may still run an X server for older programs, which covers one output.
        const char* x = std::getenv("DISPLAY");
        if (x != nullptr && *x != '\0') {
            return;
        }
        EndWithReport(error.what());
    } catch (const screen::AlreadyShowing&) {
        std::_Exit(0);
    } catch (const std::exception& error) {
        EndWithReport(error.what());
    }
    // Every surface was closed.
    std::_Exit(0);
}

}  // namespace

int TavrelMain(int argc, char** argv, const sigset_t* signalMask) {
    // Idle tools may end the screen saver the moment they have started it: from here on, a
    // stop signal ends it with 0 whatever it is doing, also one that came while the libraries
    // were loaded and waits now.
    screen::posix::InstallStopSignals();
    pthread_sigmask(SIG_SETMASK, signalMask, nullptr);
    const std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    std::string usageError;
    const std::optional<app::CommandLine> line =
        app::ParseCommandLine(arguments, std::getenv("XSCREENSAVER_WINDOW"), usageError);
    if (!line) {
        PrintLine(stderr, usageError);
        return 2;
    }
    if (line->help) {
        return PrintAnswer(reports::Usage(), reports::UsageNotWritten());
    }
    if (line->version) {
        return PrintAnswer(reports::Version(TAVREL_VERSION), reports::VersionNotWritten());
    }

    const app::posix::Process process = app::posix::SystemProcess(argc > 0 ? argv[0] : nullptr);
    const std::u16string settings = app::SettingsFilePath(app::posix::EnvironmentOf(process));
    const bool waylandTried = WaylandFirst(*line);
    if (waylandTried) {
        RainOnWayland(*line, settings);
    }

    std::string report;
    // Behind a daemon's window nobody could click a box; the daemon shows what a program writes
    // to standard error instead.
    bool showBox = !line->hosted();
    try {
        screen::x11::X11Platform::Options options;
        options.hosted = line->hosted();
        options.hostWindow = line->windowId.value_or(0);
        screen::x11::X11Platform platform(options);
        Rain(platform, *line, settings);
    } catch (const screen::AlreadyShowing&) {
        return 0;
    } catch (const screen::x11::ServerUnreachable& error) {
        report = waylandTried && !error.refused() ? reports::NoDisplayAtAll(std::getenv("DISPLAY"))
                                                  : error.what();
        showBox = false;
    } catch (const std::exception& error) {
        report = error.what();
    }
    // A stop that came before the error could be reported asked for the end, which it is.
    if (report.empty() || screen::posix::StopRequested()) {
        return 0;
    }
    // The display is closed by now.
    screen::x11::ReportFatalError(report, showBox);
    return 1;
}
