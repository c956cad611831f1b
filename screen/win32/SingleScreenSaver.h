// One screen saver a session: Windows may start the screen saver again while it runs (a policy
// timer, a user who picks "Preview" twice), and a second rain over the first would only cost.
#pragma once

#include "screen/win32/Win32Api.h"

namespace screen::win32 {

class SingleScreenSaver {
public:
    // Takes the session's named mutex; throws AlreadyShowing when another process holds it.
    SingleScreenSaver();
    ~SingleScreenSaver();
    SingleScreenSaver(const SingleScreenSaver&) = delete;
    SingleScreenSaver& operator=(const SingleScreenSaver&) = delete;

private:
    HANDLE mutex_ = nullptr;
};

}  // namespace screen::win32
