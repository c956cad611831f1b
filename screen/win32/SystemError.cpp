/*
 * Turns a Windows error code into UTF-8 text, with a hex form to fall back on.
 */
#include "screen/win32/SystemError.h"

#include <cstdio>

#include "screen/win32/Win32Api.h"

#include "screen/win32/WideText.h"

namespace screen::win32 {

std::string SystemMessage(std::uint32_t code) {
    // A call that failed without setting an error: the report says no reason rather than
    // "The operation completed successfully".
    if (code == ERROR_SUCCESS) {
        return {};
    }
    wchar_t* text = nullptr;
    // The system allocates the buffer and stores its address in text, hence the cast. No arguments
    // are passed, so inserts such as %1 must stay unexpanded.
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string message;
    if (length > 0 && text != nullptr) {
        message = Narrow({text, length});
        while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) {
            message.pop_back();
        }
    }
    // LocalFree accepts null, so this also holds when no message was found.
    LocalFree(text);
    if (message.empty()) {
        char hex[32];
        // Code 5 would give "error 0x00000005".
        std::snprintf(hex, sizeof hex, "error 0x%08lX", static_cast<unsigned long>(code));
        message = hex;
    }
    return message;
}

// Call it straight after the failure, before another call replaces the thread's error.
std::string LastErrorMessage() {
    return SystemMessage(GetLastError());
}

}  // namespace screen::win32
