/* Reads a message box as a user would and answers it with Return. Usage:
 *   box_reader REPORT SECONDS PROGRAM
 * Waits at most SECONDS for a shown message box (class #32770) of a process whose program path
 * holds PROGRAM (letter case aside), then writes to the file REPORT "title T" and "text T" (the
 * box's static text, control 0xFFFF), presses Return and writes "closed by return" once the box
 * is gone. Ends with 0 when Return closed it; 3 when no box came; 4 when Return left the box
 * open, which it then closes with a click on its OK button so that its program can go on. */
#include <wchar.h>
#include <windows.h>

#include "Lines.h"

enum { kMessageBoxText = 0xFFFF };

struct Search {
    const wchar_t* program;
    HWND found;
};

static BOOL CALLBACK FindBox(HWND window, LPARAM parameter) {
    struct Search* search = (struct Search*)parameter;
    wchar_t className[64];
    if (!IsWindowVisible(window) || GetClassNameW(window, className, 64) == 0 ||
        wcscmp(className, L"#32770") != 0) {
        return TRUE;
    }
    wchar_t image[MAX_PATH * 2];
    ImageOfWindow(window, image, MAX_PATH * 2);
    if (ContainsCaseless(image, search->program)) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

/* Whether the window is gone within the milliseconds. */
static BOOL Vanishes(HWND window, DWORD milliseconds) {
    const DWORD start = GetTickCount();
    while (IsWindow(window) && IsWindowVisible(window)) {
        if (GetTickCount() - start > milliseconds) {
            return FALSE;
        }
        Sleep(20);
    }
    return TRUE;
}

static void PressReturn(void) {
    INPUT keys[2] = {0};
    keys[0].type = keys[1].type = INPUT_KEYBOARD;
    keys[0].ki.wVk = keys[1].ki.wVk = VK_RETURN;
    keys[1].ki.dwFlags = KEYEVENTF_KEYUP;
    SendInput(2, keys, sizeof keys[0]);
}

int wmain(int argc, wchar_t** argv) {
    if (argc != 4) {
        return 2;
    }
    HANDLE report = OpenLines(argv[1]);
    if (report == INVALID_HANDLE_VALUE) {
        return 2;
    }
    const DWORD wait = (DWORD)wcstoul(argv[2], NULL, 10) * 1000;
    struct Search search = {argv[3], NULL};
    const DWORD start = GetTickCount();
    for (;;) {
        EnumWindows(FindBox, (LPARAM)&search);
        if (search.found != NULL) {
            break;
        }
        if (GetTickCount() - start > wait) {
            WriteLine(report, L"no box");
            return 3;
        }
        Sleep(50);
    }
    HWND box = search.found;
    wchar_t text[2048];
    GetWindowTextW(box, text, 2048);
    WriteLine(report, L"title %ls", text);
    text[0] = L'\0';
    GetDlgItemTextW(box, kMessageBoxText, text, 2048);
    WriteLine(report, L"text %ls", text);

    /* Return reaches the window that has the keyboard focus: the box, once it is in front. */
    SetForegroundWindow(box);
    Sleep(100);
    PressReturn();
    if (Vanishes(box, 3000)) {
        WriteLine(report, L"closed by return");
        return 0;
    }
    WriteLine(report, L"not closed by return");
    SendMessageW(GetDlgItem(box, IDOK), BM_CLICK, 0, 0);
    if (!Vanishes(box, 3000)) {
        PostMessageW(box, WM_COMMAND, IDOK, 0);
    }
    return 4;
}
