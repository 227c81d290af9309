#pragma once
// The tests' message pump: dispatches this thread's queued messages (window messages, timers,
// out-of-context WinEvents) for about ms milliseconds, at least one pass. A WM_QUIT taken from
// the queue is dropped, as every dispatched message with no window is.
#include <windows.h>

inline void PumpMessages(DWORD ms = 0)
{
    const DWORD start = GetTickCount();
    do {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        if (ms) Sleep(5);
    } while (GetTickCount() - start < ms);
}
