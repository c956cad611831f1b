/* Win32's own view of the desktop, for the tests to compare with the X server's. Usage:
 *   desktop_probe REPORT pointer X Y    puts Wine's pointer at (X, Y) and writes "pointer X Y"
 *                                       as GetCursorPos then tells it
 *   desktop_probe REPORT windows PROGRAM
 *                                       writes "screen L T W H" (the virtual screen), then
 *                                       "window HWND L T R B TOPMOST CLASS" for each visible
 *                                       top-level window of a process whose program path
 *                                       holds PROGRAM (letter case aside), then "end"
 *   desktop_probe REPORT close PROGRAM  posts WM_CLOSE to each of those windows, as the system
 *                                       does to end a program, and writes "told N"
 *   desktop_probe REPORT end-session PROGRAM
 *                                       sends each of them WM_ENDSESSION for a log-off, as the
 *                                       system does once the session's programs agreed to end,
 *                                       and writes "told N"
 *   desktop_probe REPORT face NAME      writes "face F": the face that GDI gives for a font
 *                                       of that name in the symbol character set
 *   desktop_probe REPORT pointer-shown  writes "pointer-shown S H P": S 1 when the pointer of
 *                                       the foreground window's thread shows, H 1 when that
 *                                       thread has a pointer image, P the foreground window's
 *                                       program */
#include <wchar.h>
#include <windows.h>

#include "Lines.h"

struct Listing {
    HANDLE report;
    const wchar_t* program;
    UINT message; /* 0 to list the windows */
    int told;
};

static BOOL CALLBACK ReportWindow(HWND window, LPARAM parameter) {
    struct Listing* listing = (struct Listing*)parameter;
    if (!IsWindowVisible(window)) {
        return TRUE;
    }
    wchar_t image[MAX_PATH * 2];
    ImageOfWindow(window, image, MAX_PATH * 2);
    if (!ContainsCaseless(image, listing->program)) {
        return TRUE;
    }
    if (listing->message == WM_CLOSE) {
        listing->told += PostMessageW(window, WM_CLOSE, 0, 0) ? 1 : 0;
        return TRUE;
    }
    if (listing->message == WM_ENDSESSION) {
        /* A program may end within its answer, which then never comes: the window counts as
         * told all the same. */
        DWORD_PTR result = 0;
        SendMessageTimeoutW(window, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF, SMTO_ABORTIFHUNG, 5000,
                            &result);
        ++listing->told;
        return TRUE;
    }
    RECT rect;
    GetWindowRect(window, &rect);
    const BOOL topmost = (GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
    wchar_t className[256] = L"";
    GetClassNameW(window, className, 256);
    WriteLine(listing->report, L"window %llu %ld %ld %ld %ld %d %ls",
              (unsigned long long)(UINT_PTR)window, rect.left, rect.top, rect.right, rect.bottom,
              topmost ? 1 : 0, className);
    return TRUE;
}

int wmain(int argc, wchar_t** argv) {
    if (argc < 3) {
        return 2;
    }
    HANDLE report = OpenLines(argv[1]);
    if (report == INVALID_HANDLE_VALUE) {
        return 2;
    }
    if (argc == 5 && wcscmp(argv[2], L"pointer") == 0) {
        SetCursorPos((int)wcstol(argv[3], NULL, 10), (int)wcstol(argv[4], NULL, 10));
        POINT where = {0, 0};
        GetCursorPos(&where);
        WriteLine(report, L"pointer %ld %ld", where.x, where.y);
        return 0;
    }
    if (argc == 4 && wcscmp(argv[2], L"windows") == 0) {
        WriteLine(report, L"screen %d %d %d %d", GetSystemMetrics(SM_XVIRTUALSCREEN),
                  GetSystemMetrics(SM_YVIRTUALSCREEN), GetSystemMetrics(SM_CXVIRTUALSCREEN),
                  GetSystemMetrics(SM_CYVIRTUALSCREEN));
        struct Listing listing = {report, argv[3], 0, 0};
        EnumWindows(ReportWindow, (LPARAM)&listing);
        WriteLine(report, L"end");
        return 0;
    }
    if (argc == 4 && (wcscmp(argv[2], L"close") == 0 || wcscmp(argv[2], L"end-session") == 0)) {
        struct Listing listing = {report, argv[3],
                                  wcscmp(argv[2], L"close") == 0 ? WM_CLOSE : WM_ENDSESSION, 0};
        EnumWindows(ReportWindow, (LPARAM)&listing);
        WriteLine(report, L"told %d", listing.told);
        return 0;
    }
    if (argc == 3 && wcscmp(argv[2], L"pointer-shown") == 0) {
        CURSORINFO pointer = {sizeof pointer, 0, NULL, {0, 0}};
        GetCursorInfo(&pointer);
        wchar_t image[MAX_PATH * 2] = L"";
        ImageOfWindow(GetForegroundWindow(), image, MAX_PATH * 2);
        WriteLine(report, L"pointer-shown %d %d %ls", (pointer.flags & CURSOR_SHOWING) ? 1 : 0,
                  pointer.hCursor != NULL ? 1 : 0, image);
        return 0;
    }
    if (argc == 4 && wcscmp(argv[2], L"face") == 0) {
        HFONT font = CreateFontW(-20, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, SYMBOL_CHARSET,
                                 OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                 DEFAULT_PITCH, argv[3]);
        HDC context = CreateCompatibleDC(NULL);
        HGDIOBJ previous = SelectObject(context, font);
        wchar_t face[LF_FACESIZE] = L"";
        GetTextFaceW(context, LF_FACESIZE, face);
        SelectObject(context, previous);
        DeleteDC(context);
        DeleteObject(font);
        WriteLine(report, L"face %ls", face);
        return 0;
    }
    return 2;
}
