#include "webhost/event_forwarding.h"

#include "webhost/panorel.h"

namespace {
EventCallbackMap g_callbacks;
}  // namespace

bool __cdecl SetEventCallbackFun(const EventCallbackMap& callbacks)
{
    try {
        g_callbacks = callbacks;
    } catch (...) {
    }
    return true;
}

void RegisterEventHandlers(ICoreWebView2Controller*, ICoreWebView2*) {}
