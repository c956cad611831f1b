// Tavrel on POSIX systems: the glyph rain on the whole screen until a key is pressed or the
// window is closed, or in the window that a screen-saver daemon hands over until the daemon ends
// it, drawn through the X11 layer; the settings file is looked for as POSIX and XDG say.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/CommandLine.h"
#include "app/Form1.h"
#include "app/SettingsPlaces.h"
#include "app/posix/ProcessEnvironment.h"
#include "screen/Reports.h"
#include "screen/posix/StopSignals.h"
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

}  // namespace

int main(int argc, char** argv) {
    // Idle tools may end the screen saver the moment they have started it: from here on, a
    // stop signal ends it with 0 whatever it is doing.
    screen::posix::InstallStopSignals();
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

    std::string report;
    // Behind a daemon's window nobody could click a box; the daemon shows what a program writes
    // to standard error instead.
    bool showBox = !line->hosted();
    try {
        screen::x11::X11Platform::Options options;
        options.hosted = line->hosted();
        options.hostWindow = line->windowId.value_or(0);
        screen::x11::X11Platform platform(options);
        screen::modulDirectX display(platform);
        rain::ClockSeededRandom random;
        const app::posix::Process process = app::posix::SystemProcess(argc > 0 ? argv[0] : nullptr);
        Form1 form(platform, platform.MainWindow(), display, random,
                   app::SettingsFilePath(app::posix::EnvironmentOf(process)));
        form.Overrides = {line->fadeMax, line->fadeMin, line->columns, line->rows};
        form.Load();
    } catch (const screen::x11::AlreadyShowing&) {
        return 0;
    } catch (const screen::x11::ServerUnreachable& error) {
        report = error.what();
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
