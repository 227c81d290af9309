#include "app/app_state.h"
#include "app/entry.h"

namespace {
LONGLONG Counter()
{
    LARGE_INTEGER value;
    QueryPerformanceCounter(&value);
    return value.QuadPart;
}
}  // namespace

int RunMessageLoop()
{
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    // A counter slower than 1 kHz would make a zero divisor; clamp instead of crashing.
    const LONGLONG ticksPerMs = frequency.QuadPart / 1000 > 0 ? frequency.QuadPart / 1000 : 1;
    const LONGLONG ticksPerPass = frequency.QuadPart / 600 > 0 ? frequency.QuadPart / 600 : 1;
    LONGLONG next = Counter();

    for (;;) {
        LONGLONG elapsed = Counter() - next;
        if (elapsed > ticksPerPass) {
            next += ticksPerPass;  // this pass is already over
        } else {
            DWORD wait = (DWORD)((ticksPerPass - elapsed) / ticksPerMs);
            if (wait == 0) {
                next += ticksPerPass;
            } else if (MsgWaitForMultipleObjects(0, nullptr, TRUE, wait, QS_ALLINPUT) == WAIT_TIMEOUT) {
                next += ticksPerPass;
            }  // input arrived: the pass goes on from where it was
        }

        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) return (int)msg.wParam;
            if (g_app.mainWindow && IsDialogMessageW(g_app.mainWindow, &msg)) continue;
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
}
