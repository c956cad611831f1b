#include "screen/x11/FatalReport.h"

#include <cstdio>
#include <cstdlib>

#include "screen/posix/StopSignals.h"
#include "screen/x11/MessageBox.h"

namespace screen::x11 {

void ReportFatalError(std::string_view sentence, bool showBox) noexcept {
    std::fwrite(sentence.data(), 1, sentence.size(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
    if (!showBox || std::getenv("DISPLAY") == nullptr) {
        return;
    }
    // The box waits for the user, and a stop signal ends that wait like any other, after which
    // the program ends with the status of its error.
    posix::InstallStopSignals();
    posix::OnStopSignalNow(nullptr);
    if (!posix::StopRequested()) {
        ShowMessageBox(sentence);
    }
}

}  // namespace screen::x11
