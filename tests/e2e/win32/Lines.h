/* What the test programs share: their reports go to a file named on the command line, never to
 * standard output (a Wine service that inherits a pipe holds it open after the program ends),
 * one UTF-8 line a write, so that the test can read each line as soon as it is written. */
#pragma once

#include <stdarg.h>
#include <stdio.h>
#include <wchar.h>
#include <windows.h>

/* Opens the report file for appending, shared, so that the test can read it at any time. */
static inline HANDLE OpenLines(const wchar_t* path) {
    return CreateFileW(path, FILE_APPEND_DATA,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL, OPEN_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, NULL);
}

/* Writes one line, formatted as by swprintf, in UTF-8 with a LF at its end. */
static inline void WriteLine(HANDLE lines, const wchar_t* format, ...) {
    wchar_t text[4096];
    va_list arguments;
    va_start(arguments, format);
    int length = vswprintf(text, sizeof text / sizeof text[0] - 1, format, arguments);
    va_end(arguments);
    if (length < 0) {
        length = 0;
    }
    text[length++] = L'\n';
    char bytes[4 * sizeof text / sizeof text[0]];
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, length, bytes, sizeof bytes, NULL, NULL);
    DWORD written = 0;
    WriteFile(lines, bytes, (DWORD)size, &written, NULL);
}

/* Whether text holds part, letter case aside. */
static inline BOOL ContainsCaseless(const wchar_t* text, const wchar_t* part) {
    const size_t length = wcslen(part);
    for (; *text != L'\0'; ++text) {
        if (_wcsnicmp(text, part, length) == 0) {
            return TRUE;
        }
    }
    return length == 0;
}

/* The full path of the program that made a window, or "" when it cannot be read. */
static inline void ImageOfWindow(HWND window, wchar_t* image, DWORD size) {
    image[0] = L'\0';
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    HANDLE handle = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, process);
    if (handle != NULL) {
        if (!QueryFullProcessImageNameW(handle, 0, image, &size)) {
            image[0] = L'\0';
        }
        CloseHandle(handle);
    }
}
