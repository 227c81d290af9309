#pragma once
// The program's log: lines written to the debugger output, and handed to a sink (the record of
// the run, when the administrator asked for one).
#include <windows.h>

// One line "yyyy-mm-dd hh:mm:ss.mmm message\n" (local time) with OutputDebugStringW; the message
// is cut to 255 units (and then has no line feed).
void DebugLog(const wchar_t* format, ...);
// One narrow line with OutputDebugStringA, no timestamp; cut to 511 bytes.
void DebugLogA(const char* format, ...);
// New heap string with the local time as "%04d-%02d-%02d %02d:%02d:%02d.%03d".
wchar_t* FormatTimestamp();
// Writes "LogLastError: <system text>" for code (0: the calling thread's last error) with
// DebugLogA; nothing when the system has no text for the code.
void LogLastError(DWORD code = 0);
// Logs a failure message that the caller has already translated.
void RecordError(const wchar_t* message);

// Keeps the calling thread's last error for one scope: writing a log line must not disturb the
// error code a caller is about to report.
class PreserveLastError {
public:
    PreserveLastError() : m_error(GetLastError()) {}
    ~PreserveLastError() { SetLastError(m_error); }
    PreserveLastError(const PreserveLastError&) = delete;
    PreserveLastError& operator=(const PreserveLastError&) = delete;

private:
    DWORD m_error;
};

// Called with every wide line DebugLog writes (besides OutputDebugStringW), for readers that
// need the UTF-16 text (the debugger channel carries narrow text only under some systems).
using DebugLogObserver = void (*)(const wchar_t* line);
void SetDebugLogObserver(DebugLogObserver observer);  // null removes it

// Takes every message the debug log writes, without its timestamp (a wide message from DebugLog,
// a narrow one in the ANSI code page from DebugLogA). The record of the run installs itself here
// while it is open.
struct DebugLogSink {
    void (*wide)(const wchar_t* message) = nullptr;
    void (*narrow)(const char* message) = nullptr;
};
void SetDebugLogSink(DebugLogSink sink);  // an empty sink removes it
