#include "app/entry.h"
#include "app/run/app_state.h"
#include "app/window/main_window.h"

// Each pass handles everything queued, then the thread sleeps until the next message, timer or
// paint is due; MsgWaitForMultipleObjectsEx wakes for all of them at once, so the ring's 10 ms
// timer and its paints are served as promptly as by a loop paced at 600 passes a second. Such a
// loop wakes every 1.7 ms with nothing to do: under Wine each wake is a round trip to the wine
// server, where the uninstall worker's file calls queue behind it.
int RunMessageLoop()
{
    for (;;) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) return (int)msg.wParam;
            NoteKeyboardUse(msg);
            if (g_app.mainWindow && IsDialogMessageW(g_app.mainWindow, &msg)) continue;
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        // MWMO_INPUTAVAILABLE: a message that arrived after the last look still wakes the thread.
        MsgWaitForMultipleObjectsEx(0, nullptr, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    }
}
