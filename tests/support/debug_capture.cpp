/*
 * Collects debug output in two ways. Within this process, the constructor clears the shared lines,
 * marks itself active and installs a first-called vectored exception handler. That handler turns
 * each debug-print exception into a line, which is kept only while a capture is active, and the
 * destructor removes the handler. From other processes, the constructor takes the DBWIN events and
 * the shared 4096-byte buffer, and a thread copies each message with its process id. The Lines,
 * Text and Contains methods read under a mutex.
 */
#include "tests/support/debug_capture.h"

#include <algorithm>

namespace {
constexpr DWORD kPrintException = 0x40010006;      // DBG_PRINTEXCEPTION_C
constexpr DWORD kPrintExceptionWide = 0x4001000A;  // DBG_PRINTEXCEPTION_WIDE_C

// These are shared between the static handler, which has no object, and the capture methods.
std::mutex g_mutex;
std::vector<std::string> g_lines;
DebugCapture* g_active = nullptr;

std::string Narrow(const wchar_t* text, size_t units)
{
    int size = WideCharToMultiByte(CP_UTF8, 0, text, (int)units, nullptr, 0, nullptr, nullptr);
    std::string out(size, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, (int)units, out.data(), size, nullptr, nullptr);
    return out;
}

std::string Join(const std::vector<std::string>& lines)
{
    std::string all;
    for (const auto& line : lines) all += line;
    return all;
}
}  // namespace

DebugCapture::DebugCapture()
{
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        g_lines.clear();
        g_active = this;
    }
    m_handler = AddVectoredExceptionHandler(1, &DebugCapture::Handler);
}

DebugCapture::~DebugCapture()
{
    if (m_handler) RemoveVectoredExceptionHandler(m_handler);
    std::lock_guard<std::mutex> lock(g_mutex);
    g_active = nullptr;
}

LONG CALLBACK DebugCapture::Handler(EXCEPTION_POINTERS* info)
{
    const EXCEPTION_RECORD* record = info->ExceptionRecord;
    if (record->ExceptionCode != kPrintException && record->ExceptionCode != kPrintExceptionWide)
        return EXCEPTION_CONTINUE_SEARCH;
    if (record->NumberParameters < 2) return EXCEPTION_CONTINUE_SEARCH;
    // The length counts the terminating NUL, so a reported length of 6 keeps 5 characters; a
    // length of 0 falls back to scanning for the terminator.
    size_t length = (size_t)record->ExceptionInformation[0];
    std::string text;
    if (record->ExceptionCode == kPrintExceptionWide) {
        const auto* wide = reinterpret_cast<const wchar_t*>(record->ExceptionInformation[1]);
        text = Narrow(wide, length ? length - 1 : wcslen(wide));
    } else {
        const auto* narrow = reinterpret_cast<const char*>(record->ExceptionInformation[1]);
        text.assign(narrow, length ? length - 1 : strlen(narrow));
    }
    std::lock_guard<std::mutex> lock(g_mutex);
    // Text that arrives while no capture is active is dropped, but is still treated as handled.
    if (g_active) g_lines.push_back(text);
    // Handled as a debugger would: the system writes the text nowhere else.
    return EXCEPTION_CONTINUE_EXECUTION;
}

std::vector<std::string> DebugCapture::Lines() const
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_lines;
}

std::string DebugCapture::Text() const { return Join(Lines()); }

bool DebugCapture::Contains(const std::string& fragment) const
{
    return Text().find(fragment) != std::string::npos;
}

void DebugCapture::Clear()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_lines.clear();
}

ChildDebugCapture::ChildDebugCapture()
{
    m_bufferReady = CreateEventW(nullptr, FALSE, FALSE, L"DBWIN_BUFFER_READY");
    // ERROR_ALREADY_EXISTS means another monitor owns the protocol, so the constructor gives up
    // and Ok stays false.
    bool bufferExisted = GetLastError() == ERROR_ALREADY_EXISTS;
    m_dataReady = CreateEventW(nullptr, FALSE, FALSE, L"DBWIN_DATA_READY");
    m_mapping = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, L"DBWIN_BUFFER");
    if (!m_bufferReady || !m_dataReady || !m_mapping || bufferExisted) return;
    // The buffer holds a DWORD process id followed by the message text.
    m_view = MapViewOfFile(m_mapping, FILE_MAP_READ, 0, 0, 4096);
    if (!m_view) return;
    m_ok = true;
    m_thread = std::thread([this] { Run(); });
}

ChildDebugCapture::~ChildDebugCapture()
{
    m_stop = true;
    if (m_thread.joinable()) {
        // This wakes the wait so the join does not last up to 200 ms; Run checks m_stop again
        // after waking.
        SetEvent(m_dataReady);
        m_thread.join();
    }
    if (m_view) UnmapViewOfFile(m_view);
    if (m_mapping) CloseHandle(m_mapping);
    if (m_dataReady) CloseHandle(m_dataReady);
    if (m_bufferReady) CloseHandle(m_bufferReady);
}

void ChildDebugCapture::Run()
{
    const auto* buffer = static_cast<const char*>(m_view);
    SetEvent(m_bufferReady);
    while (!m_stop) {
        if (WaitForSingleObject(m_dataReady, 200) != WAIT_OBJECT_0) continue;
        if (m_stop) break;
        DWORD pid = *reinterpret_cast<const DWORD*>(buffer);
        const char* text = buffer + sizeof(DWORD);
        // strnlen stops at the end of the buffer when a writer left no terminator.
        std::string line(text, strnlen(text, 4096 - sizeof(DWORD)));
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_entries.push_back({pid, line});
        }
        SetEvent(m_bufferReady);
    }
}

std::vector<std::string> ChildDebugCapture::Lines(DWORD pid) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<std::string> lines;
    for (const auto& entry : m_entries)
        if (pid == 0 || entry.pid == pid) lines.push_back(entry.text);
    return lines;
}

std::string ChildDebugCapture::Text(DWORD pid) const { return Join(Lines(pid)); }

bool ChildDebugCapture::Contains(const std::string& fragment, DWORD pid) const
{
    return Text(pid).find(fragment) != std::string::npos;
}
