/* Holds a Wine prefix's desktop for a test run. Usage: desktop_keeper REPORT SECONDS
 * Makes a window that it never shows, writes "ready" to the file REPORT, and ends after SECONDS
 * (at once for 0). While a program of the prefix has a window, Wine keeps the desktop process
 * that it started on the first program's display: without one, the desktop ends a few seconds
 * after the last window, and the next program waits about 10 s for a new one, which is started
 * on whatever display that program has (none for a test without DISPLAY). */
#include <wchar.h>
#include <windows.h>

int wmain(int argc, wchar_t** argv) {
    if (argc != 3) {
        return 2;
    }
    HWND window = CreateWindowExW(0, L"STATIC", L"Tavrel test desktop keeper", WS_POPUP, 0, 0, 1, 1,
                                  NULL, NULL, GetModuleHandleW(NULL), NULL);
    if (window == NULL) {
        return 1;
    }
    HANDLE report = CreateFileW(argv[1], GENERIC_WRITE, FILE_SHARE_READ, NULL, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, NULL);
    DWORD written = 0;
    if (report == INVALID_HANDLE_VALUE || !WriteFile(report, "ready\n", 6, &written, NULL)) {
        return 1;
    }
    CloseHandle(report);
    SetTimer(window, 1, (UINT)wcstoul(argv[2], NULL, 10) * 1000 + 1, NULL);
    MSG message;
    while (GetMessageW(&message, NULL, 0, 0) > 0 && message.message != WM_TIMER) {
        DispatchMessageW(&message);
    }
    DestroyWindow(window);
    return 0;
}
