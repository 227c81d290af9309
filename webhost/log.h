#pragma once
// Panorel's debug log: one line per call to the debugger output, "<local time> Panorel: <text>".
// The library writes no files; these lines are the only trace of failures the host is not told of.

void LogLine(const wchar_t* format, ...);
