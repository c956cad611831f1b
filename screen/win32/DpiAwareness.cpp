#include "screen/win32/DpiAwareness.h"

#include "screen/win32/Win32Api.h"

namespace screen::win32 {

namespace {

// The functions of the newer systems are looked up, so that the program still starts on the
// older ones.
template <class Function>
Function* Find(const wchar_t* module, const char* name) noexcept {
    const HMODULE library = LoadLibraryW(module);
    if (library == nullptr) {
        return nullptr;
    }
    return reinterpret_cast<Function*>(reinterpret_cast<void (*)()>(GetProcAddress(library, name)));
}

// PROCESS_PER_MONITOR_DPI_AWARE of shellscalingapi.h.
constexpr int kPerMonitorAware = 2;

}  // namespace

void BecomeDpiAware() noexcept {
    // Windows 10 1703 and later.
    using SetContext = BOOL WINAPI(DPI_AWARENESS_CONTEXT);
    if (auto* set = Find<SetContext>(L"user32.dll", "SetProcessDpiAwarenessContext")) {
        if (set(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2) ||
            set(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE)) {
            return;
        }
    }
    // Windows 8.1 and later.
    using SetAwareness = HRESULT WINAPI(int);
    if (auto* set = Find<SetAwareness>(L"shcore.dll", "SetProcessDpiAwareness")) {
        if (SUCCEEDED(set(kPerMonitorAware))) {
            return;
        }
    }
    // Vista and later: aware of the system's one DPI.
    SetProcessDPIAware();
}

}  // namespace screen::win32
