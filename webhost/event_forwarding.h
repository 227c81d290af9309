#pragma once
// Events of a Ready view passed on to the host through its EventCallbackMap, the key and
// context-menu filters, and the tracking of child frames.
#include "webhost/webview2_abi.h"

// Registers the view's event handlers, once, when the view becomes Ready.
void RegisterEventHandlers(ICoreWebView2Controller* controller, ICoreWebView2* webView);
