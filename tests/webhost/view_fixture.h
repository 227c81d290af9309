#pragma once
// A test host with one Ready view whose events are recorded as text ("code:payload@frameId").
#include "tests/webhost/panorel_host.h"

class ReadyView : public PanorelHost {
protected:
    void SetUp() override
    {
        PanorelHost::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(api.setEventCallbackFun(RecordingCallbacks()));
        window = MakeWindow();
        InstanceOptions options;
        options.url = L"https://www.lumorareader.com/";
        ASSERT_TRUE(CreateView(window, options));
        view = ViewOf(window);
        controller = ControllerOf(window);
        ASSERT_TRUE(view && controller);
        events.clear();
        StandIn_ClearCalls();
    }
    void TearDown() override
    {
        // The test's own references go first, so the object counts show only the library's.
        view.Reset();
        controller.Reset();
        PanorelHost::TearDown();
    }

    HWND window = nullptr;
    ComPtr<ICoreWebView2> view;
    ComPtr<ICoreWebView2Controller> controller;
};
