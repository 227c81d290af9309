/*
 * Formats one line into a fixed 1024-unit buffer: a local-time prefix, then the caller's text,
 * then a newline, and sends it to the debugger output.
 */
#include "webhost/log.h"

#include <windows.h>

#include <cstdarg>
#include <cwchar>

void LogLine(const wchar_t* format, ...)
{
    SYSTEMTIME now;
    GetLocalTime(&now);
    wchar_t line[1024];
    int used = swprintf(line, 64, L"%04d-%02d-%02d %02d:%02d:%02d.%03d Panorel: ", now.wYear, now.wMonth,
                        now.wDay, now.wHour, now.wMinute, now.wSecond, now.wMilliseconds);
    if (used < 0) used = 0;
    va_list args;
    va_start(args, format);
    // A line that does not fit is cut: the log must never fail the caller.
    int written = vswprintf(line + used, static_cast<size_t>(1022 - used), format, args);
    va_end(args);
    // The text may take at most 1021 units, which keeps the newline and the terminator inside the
    // buffer.
    if (written < 0) line[1021] = L'\0';
    size_t end = written < 0 ? wcslen(line) : static_cast<size_t>(used + written);
    line[end] = L'\n';
    line[end + 1] = L'\0';
    OutputDebugStringW(line);
}
