#pragma once
// Events of a Ready view passed on to the host through its EventCallbackMap, the key and
// context-menu filters, and the tracking of child frames.
#include <cstdint>

#include "webhost/panorel.h"
#include "webhost/webview2_abi.h"

// Registers the view's event handlers, once, when the view becomes Ready.
void RegisterEventHandlers(ICoreWebView2Controller* controller, ICoreWebView2* webView);

// Replaces the host's callback for one event code; an empty callback removes it. The replaced
// callable is destroyed after the table has changed (it may run host code that calls back in).
// False only when memory runs out; the callbacks then stay as they were.
bool ReplaceEventCallback(int32_t code, EventCallback callback);
