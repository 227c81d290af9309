/*
 * Writes log messages to the debugger output and to callbacks installed at runtime. The observer
 * and the sinks are atomic function pointers, so they can be set or removed while other threads
 * log. DebugLog prefixes the local timestamp and gives the whole line to OutputDebugStringW and
 * the observer, but gives only the bare message to the wide sink. DebugLogA adds no timestamp and
 * has no observer. Both keep the caller's last error.
 */
#include "base/log/debug_log.h"

#include <atomic>
#include <cstdarg>
#include <cstdlib>
#include <string>

#include "base/text/format.h"
#include "base/text/strings.h"

namespace {

std::atomic<DebugLogObserver> g_observer{nullptr};
std::atomic<void (*)(const wchar_t*)> g_wideSink{nullptr};
std::atomic<void (*)(const char*)> g_narrowSink{nullptr};

int FormatTruncated(wchar_t* buffer, size_t size, const wchar_t* format, va_list args)
{
    return FormatWBuffer(buffer, size, format, args);
}
int FormatTruncated(char* buffer, size_t size, const char* format, va_list args)
{
    return FormatABuffer(buffer, size, format, args);
}

// Formats into a zeroed message buffer, cut to N - 1 units; a line feed follows a message of
// at most N - 2 units.
template <typename Ch, size_t N>
void FormatMessageLine(Ch (&message)[N], const Ch* format, va_list args)
{
    FormatTruncated(message, N, format, args);
    // The terminator is forced so the text ends inside the buffer even when the formatter
    // truncates.
    message[N - 1] = 0;
    size_t length = std::char_traits<Ch>::length(message);
    // With N = 256, a 254-unit message gets '\n' at index 254, with index 255 still zero; a
    // 255-unit message fills the buffer and gets no line feed.
    if (length <= N - 2) message[length] = Ch('\n');
}

}  // namespace

void SetDebugLogObserver(DebugLogObserver observer)
{
    g_observer.store(observer);
}

void SetDebugLogSink(DebugLogSink sink)
{
    g_wideSink.store(sink.wide);
    g_narrowSink.store(sink.narrow);
}

wchar_t* FormatTimestamp()
{
    SYSTEMTIME now;
    GetLocalTime(&now);
    return FormatWStr(L"%04d-%02d-%02d %02d:%02d:%02d.%03d", now.wYear, now.wMonth, now.wDay, now.wHour,
                      now.wMinute, now.wSecond, now.wMilliseconds);
}

void DebugLog(const wchar_t* format, ...)
{
    PreserveLastError keep;
    wchar_t message[256] = {};
    va_list args;
    va_start(args, format);
    FormatMessageLine(message, format, args);
    va_end(args);

    wchar_t* timestamp = FormatTimestamp();
    // If the timestamp or the concatenation fails, nothing reaches the debugger or the observer,
    // but the wide sink still gets the message.
    wchar_t* line = timestamp ? WStrConcat(timestamp, L" ", message) : nullptr;
    if (line) {
        OutputDebugStringW(line);
        if (DebugLogObserver observer = g_observer.load()) observer(line);
    }
    if (auto sink = g_wideSink.load()) sink(message);
    std::free(line);
    std::free(timestamp);
}

void DebugLogA(const char* format, ...)
{
    PreserveLastError keep;
    char message[512] = {};
    va_list args;
    va_start(args, format);
    FormatMessageLine(message, format, args);
    va_end(args);
    OutputDebugStringA(message);
    if (auto sink = g_narrowSink.load()) sink(message);
}

void LogLastError(DWORD code)
{
    // A code of 0 means "use the last error", so code 0 itself is never looked up.
    if (code == 0) code = GetLastError();
    char* text = nullptr;
    DWORD length = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                      FORMAT_MESSAGE_IGNORE_INSERTS,
                                  nullptr, code, LANG_USER_DEFAULT, reinterpret_cast<char*>(&text), 0, nullptr);
    // FormatMessageA allocated the text, and LocalFree releases it after logging; a code with no
    // system text logs nothing.
    if (length == 0 || !text) return;
    DebugLogA("LogLastError: %s", text);
    LocalFree(text);
}

void RecordError(const wchar_t* message)
{
    DebugLog(L"%s", message);
}
