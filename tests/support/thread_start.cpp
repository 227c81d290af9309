#include "tests/support/thread_start.h"

#include <tlhelp32.h>

#include <set>

#include "base/win/handles.h"

namespace thread_start {
namespace {

SRWLOCK g_lock = SRWLOCK_INIT;

// The ids of the threads that have begun and not yet ended (an id can be reused once its thread
// has ended). Allocated on first use and never freed: a thread may end while static objects are
// being destroyed.
std::set<DWORD>& BegunThreads()
{
    static auto* threads = new std::set<DWORD>;
    return *threads;
}

void NTAPI OnThreadEvent(PVOID, DWORD reason, PVOID)
{
    if (reason != DLL_THREAD_ATTACH && reason != DLL_THREAD_DETACH) return;
    AcquireSRWLockExclusive(&g_lock);
    if (reason == DLL_THREAD_ATTACH) {
        BegunThreads().insert(GetCurrentThreadId());
    } else {
        BegunThreads().erase(GetCurrentThreadId());
    }
    ReleaseSRWLockExclusive(&g_lock);
}

// The program's TLS callbacks run in each new thread once it has been set up and before its
// own code: a thread seen here is past the start-up that its process's end must not cut.
extern "C" __attribute__((section(".CRT$XLT"), used)) const PIMAGE_TLS_CALLBACK kThreadStartCallback =
    OnThreadEvent;

std::vector<DWORD> StartingThreads()
{
    std::vector<DWORD> ids;
    UniqueFile snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0));
    if (!snapshot) return ids;
    THREADENTRY32 entry{};
    entry.dwSize = sizeof entry;
    const DWORD self = GetCurrentThreadId(), process = GetCurrentProcessId();
    AcquireSRWLockShared(&g_lock);
    for (BOOL more = Thread32First(snapshot.get(), &entry); more; more = Thread32Next(snapshot.get(), &entry)) {
        if (entry.th32OwnerProcessID != process || entry.th32ThreadID == self) continue;
        if (!BegunThreads().count(entry.th32ThreadID)) ids.push_back(entry.th32ThreadID);
    }
    ReleaseSRWLockShared(&g_lock);
    return ids;
}

}  // namespace

std::vector<DWORD> WaitForStartingThreads(DWORD timeoutMs)
{
    const ULONGLONG until = GetTickCount64() + timeoutMs;
    for (;;) {
        std::vector<DWORD> starting = StartingThreads();
        if (starting.empty() || GetTickCount64() >= until) return starting;
        Sleep(5);
    }
}

}  // namespace thread_start
