#pragma once
// Creation of a view: the environment request made by InitInstance, then, later on the same
// thread, the environment and controller completions that make the record Ready.
#include <windows.h>

#include "webhost/webview2_abi.h"

// Requests an environment for window's view; the result of the runtime's request (S_OK style).
// The record for window must already be in the table.
HRESULT StartBrowserCreation(HWND window, const wchar_t* userDataFolder);

// Sizes the view to the window's client area (left and top 0); false when the client area
// cannot be read, and then nothing is changed.
bool FitToClientArea(HWND window, ICoreWebView2Controller* controller);
