#pragma once
// The main window's client object for screen readers: the page's texts (child ids) and its
// controls (objects of their own) in reading order, the turning ring as a busy animation, and the
// announcements of each page change.
#include <windows.h>
#include <cstdint>

// WM_GETOBJECT of the main window: the client object for OBJID_CLIENT; 0 for anything else (the
// caller then answers as usual).
LRESULT AnswerMainWindowObject(HWND window, WPARAM wParam, LPARAM lParam);
// When the window goes: screen readers still holding the object get CO_E_OBJNOTCONNECTED.
void ReleaseMainWindowObject();
// After the page of phase has replaced the previous one (its controls shown or hidden first):
// tells screen readers which texts left and which came, and that the ring is busy or done.
void AnnouncePage(HWND window, int32_t phase);

// Child ids of the client object, in reading order over the three pages.
enum MainWindowChild : long {
    ChildClose = 1,
    ChildHeadline,
    ChildReason1,  // ChildReason1 + n - 1 is reason n (1 to 5)
    ChildApology = ChildReason1 + 5,
    ChildGroupLine,
    ChildVersion,
    ChildKeepCache,
    ChildUseAgain,
    ChildUninstall,
    ChildProgress,  // the ring: "Uninstalling", busy while the uninstall runs
    ChildThankYou,
    ChildCompleted,
    kMainWindowChildCount = ChildCompleted
};
