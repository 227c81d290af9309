#pragma once
// Captures what programs write with OutputDebugString, so tests can check the debug log.
#include <windows.h>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// In-process: every OutputDebugStringA/W of this process while the object lives.
// Wine hands all debug output over as narrow text (CJK becomes '?'); a line whose
// wide form matters is better read through the log's own observer hook.
class DebugCapture {
public:
    DebugCapture();
    ~DebugCapture();
    DebugCapture(const DebugCapture&) = delete;
    DebugCapture& operator=(const DebugCapture&) = delete;

    std::vector<std::string> Lines() const;
    std::string Text() const;  // all lines joined
    bool Contains(const std::string& fragment) const;
    void Clear();

private:
    static LONG CALLBACK Handler(EXCEPTION_POINTERS* info);
    void* m_handler = nullptr;
};

// From other processes: a DBWIN monitor (the protocol debug viewers use). Only one monitor
// can run per session; lines from every process are kept with their process id.
class ChildDebugCapture {
public:
    ChildDebugCapture();
    ~ChildDebugCapture();
    ChildDebugCapture(const ChildDebugCapture&) = delete;
    ChildDebugCapture& operator=(const ChildDebugCapture&) = delete;

    bool Ok() const { return m_ok; }
    // Lines received so far; pid 0 means from every process.
    std::vector<std::string> Lines(DWORD pid = 0) const;
    std::string Text(DWORD pid = 0) const;
    bool Contains(const std::string& fragment, DWORD pid = 0) const;

private:
    void Run();
    struct Entry {
        DWORD pid;
        std::string text;
    };
    HANDLE m_mapping = nullptr;
    HANDLE m_bufferReady = nullptr;
    HANDLE m_dataReady = nullptr;
    void* m_view = nullptr;
    volatile bool m_stop = false;
    bool m_ok = false;
    std::thread m_thread;
    mutable std::mutex m_mutex;
    std::vector<Entry> m_entries;
};
