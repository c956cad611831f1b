/* The Screen Saver Settings dialog's part in a preview, played by a test: a top-level window
 * whose client area a preview is to fill. Usage:
 *   preview_host REPORT COMMANDS SECONDS WIDTH HEIGHT
 * It writes "hwnd N" (N decimal) to the file REPORT, then carries out the commands that the
 * test puts into the file COMMANDS, one at a time: the file holds one line "SEQUENCE COMMAND",
 * and each new SEQUENCE is carried out once, its answers written as "SEQUENCE ..." lines and
 * ended by "SEQUENCE done". Commands:
 *   children      the client area ("client W H"), then each child window as
 *                 "child HWND VISIBLE L T R B" (its rectangle in the client area's coordinates)
 *                 and "topmost HWND" for each child that has WS_EX_TOPMOST
 *   resize W H    gives the client area that size
 *   hide / show   ShowWindow(SW_HIDE) / ShowWindow(SW_SHOW)
 *   destroy       destroys the window and ends the program with 0
 * Whatever happens, the window is destroyed after SECONDS and the program ends with 3, so that
 * a test that fails halfway leaves nothing behind. */
#include <stdlib.h>
#include <wchar.h>
#include <windows.h>

#include "Lines.h"

enum { kPollTimer = 1, kLifetimeTimer = 2 };

static HANDLE report;
static const wchar_t* commands;
static long lastSequence = 0;
static int exitStatus = 0;

static BOOL CALLBACK ReportChild(HWND child, LPARAM parameter) {
    const HWND parent = (HWND)parameter;
    if (GetParent(child) != parent) {
        return TRUE;
    }
    RECT rect;
    GetWindowRect(child, &rect);
    MapWindowPoints(HWND_DESKTOP, parent, (POINT*)&rect, 2);
    const long sequence = lastSequence;
    WriteLine(report, L"%ld child %llu %d %ld %ld %ld %ld", sequence,
              (unsigned long long)(UINT_PTR)child, IsWindowVisible(child) ? 1 : 0, rect.left,
              rect.top, rect.right, rect.bottom);
    if (GetWindowLongW(child, GWL_EXSTYLE) & WS_EX_TOPMOST) {
        WriteLine(report, L"%ld topmost %llu", sequence, (unsigned long long)(UINT_PTR)child);
    }
    return TRUE;
}

/* Sets the window's size so that its client area measures width x height. */
static void SizeClientArea(HWND window, int width, int height) {
    RECT rect = {0, 0, width, height};
    AdjustWindowRectEx(&rect, (DWORD)GetWindowLongW(window, GWL_STYLE), FALSE,
                       (DWORD)GetWindowLongW(window, GWL_EXSTYLE));
    SetWindowPos(window, NULL, 0, 0, rect.right - rect.left, rect.bottom - rect.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

static void Carry(HWND window, long sequence, const wchar_t* command) {
    int width = 0;
    int height = 0;
    if (wcscmp(command, L"children") == 0) {
        RECT client;
        GetClientRect(window, &client);
        WriteLine(report, L"%ld client %ld %ld", sequence, client.right, client.bottom);
        EnumChildWindows(window, ReportChild, (LPARAM)window);
    } else if (swscanf(command, L"resize %d %d", &width, &height) == 2) {
        SizeClientArea(window, width, height);
    } else if (wcscmp(command, L"hide") == 0) {
        ShowWindow(window, SW_HIDE);
    } else if (wcscmp(command, L"show") == 0) {
        ShowWindow(window, SW_SHOW);
    } else if (wcscmp(command, L"destroy") == 0) {
        WriteLine(report, L"%ld done", sequence);
        DestroyWindow(window);
        return;
    } else {
        WriteLine(report, L"%ld unknown %ls", sequence, command);
    }
    WriteLine(report, L"%ld done", sequence);
}

/* Reads the commands file; carries its command out when its sequence number is new. */
static void Poll(HWND window) {
    HANDLE file =
        CreateFileW(commands, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE) {
        return;
    }
    char bytes[512];
    DWORD size = 0;
    const BOOL read = ReadFile(file, bytes, sizeof bytes - 1, &size, NULL);
    CloseHandle(file);
    if (!read) {
        return;
    }
    bytes[size] = '\0';
    char* end = NULL;
    const long sequence = strtol(bytes, &end, 10);
    if (sequence <= lastSequence || end == bytes || *end != ' ') {
        return;
    }
    wchar_t command[512];
    const int length = MultiByteToWideChar(CP_UTF8, 0, end + 1, -1, command, 512);
    if (length <= 0) {
        return;
    }
    for (int i = length - 2; i >= 0 && (command[i] == L'\n' || command[i] == L'\r'); --i) {
        command[i] = L'\0';
    }
    lastSequence = sequence;
    Carry(window, sequence, command);
}

static LRESULT CALLBACK HostProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_TIMER:
            if (wParam == kPollTimer) {
                Poll(window);
            } else if (wParam == kLifetimeTimer) {
                WriteLine(report, L"lifetime over");
                exitStatus = 3;
                DestroyWindow(window);
            }
            return 0;
        case WM_DESTROY:
            PostQuitMessage(exitStatus);
            return 0;
        default:
            return DefWindowProcW(window, message, wParam, lParam);
    }
}

int wmain(int argc, wchar_t** argv) {
    if (argc != 6) {
        return 2;
    }
    report = OpenLines(argv[1]);
    if (report == INVALID_HANDLE_VALUE) {
        return 2;
    }
    commands = argv[2];
    const UINT lifetime = (UINT)wcstoul(argv[3], NULL, 10) * 1000;
    const int width = (int)wcstol(argv[4], NULL, 10);
    const int height = (int)wcstol(argv[5], NULL, 10);

    WNDCLASSW windowClass = {0};
    windowClass.lpfnWndProc = HostProcedure;
    windowClass.hInstance = GetModuleHandleW(NULL);
    windowClass.hbrBackground = (HBRUSH)GetStockObject(WHITE_BRUSH);
    windowClass.hCursor = LoadCursorW(NULL, (LPCWSTR)IDC_ARROW);
    windowClass.lpszClassName = L"TavrelTestPreviewHost";
    RegisterClassW(&windowClass);
    HWND window = CreateWindowExW(0, windowClass.lpszClassName, L"Tavrel test preview host",
                                  WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 40, 40, 100, 100, NULL,
                                  NULL, windowClass.hInstance, NULL);
    if (window == NULL) {
        WriteLine(report, L"no window %lu", GetLastError());
        return 2;
    }
    SizeClientArea(window, width, height);
    ShowWindow(window, SW_SHOWNOACTIVATE);
    UpdateWindow(window);
    SetTimer(window, kPollTimer, 20, NULL);
    SetTimer(window, kLifetimeTimer, lifetime, NULL);
    WriteLine(report, L"hwnd %llu", (unsigned long long)(UINT_PTR)window);

    MSG message;
    while (GetMessageW(&message, NULL, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    CloseHandle(report);
    return (int)message.wParam;
}
