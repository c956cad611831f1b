#include "screen/sdl/FatalReport.h"

#include <cstdio>
#include <cstdlib>

#include "screen/sdl/MessageBox.h"
#include "screen/sdl/StopSignals.h"

namespace screen::sdl {

void ReportFatalError(std::string_view sentence, bool showBox) noexcept {
    std::fwrite(sentence.data(), 1, sentence.size(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
    if (!showBox || std::getenv("DISPLAY") == nullptr) {
        return;
    }
    // The box waits for the user, and a stop signal ends that wait like any other, after which
    // the program ends with the status of its error.
    InstallStopSignals();
    OnStopSignalNow(nullptr);
    if (!StopRequested()) {
        ShowMessageBox(sentence);
    }
}

}  // namespace screen::sdl
