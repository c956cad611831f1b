#include "screen/win32/SingleScreenSaver.h"

namespace screen::win32 {

SingleScreenSaver::SingleScreenSaver() {
    // Local: one a session, since each session has a screen of its own.
    mutex_ = CreateMutexW(nullptr, FALSE, L"Local\\Tavrel screen saver");
    if (mutex_ != nullptr && GetLastError() == ERROR_ALREADY_EXISTS) {
        CloseHandle(mutex_);
        mutex_ = nullptr;
        throw screen::AlreadyShowing();
    }
    // Without a mutex the rain runs all the same: a second one only costs.
}

SingleScreenSaver::~SingleScreenSaver() {
    if (mutex_ != nullptr) {
        CloseHandle(mutex_);
    }
}

}  // namespace screen::win32
