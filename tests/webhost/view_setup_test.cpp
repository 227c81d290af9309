// Creation of a view: the environment and controller completions, the settings each flag switches
// off, muting, bounds from the client area, the first navigation, and every failure on the way.
#include "tests/support/debug_capture.h"
#include "tests/webhost/panorel_host.h"

namespace {

// The calls of the set-up, without the event registrations made in the middle of it.
std::vector<std::wstring> SetupCalls(const std::vector<std::wstring>& calls)
{
    // Drops the event registrations and the probes for the three interfaces, and keeps the other
    // lines in their order.
    std::vector<std::wstring> setup;
    for (const std::wstring& line : calls) {
        if (line.find(L".add_") != std::wstring::npos) continue;
        if (line.find(L"QueryInterface(ICoreWebView2_4)") != std::wstring::npos ||
            line.find(L"QueryInterface(ICoreWebView2_11)") != std::wstring::npos ||
            line.find(L"QueryInterface(ICoreWebView2_15)") != std::wstring::npos)
            continue;
        setup.push_back(line);
    }
    return setup;
}

std::wstring Lines(const std::vector<std::wstring>& lines)
{
    std::wstring text;
    // Joins the lines with newlines so that a failed comparison shows both lists as whole text.
    for (const std::wstring& line : lines) text += line + L"\n";
    return text;
}

InstanceOptions Options(const wchar_t* url = L"https://www.lumorareader.com/start")
{
    InstanceOptions options;
    options.url = url;
    return options;
}

}  // namespace

TEST_F(PanorelHost, CreationRunsItsStepsInOrderOnTheMessageLoop)
{
    HWND window = MakeWindow(320, 200);
    InstanceOptions options = Options();
    // initInstance only sends the environment request; every completion waits for the message
    // loop.
    ASSERT_TRUE(api.initInstance(window, nullptr, options));
    EXPECT_EQ(CallsWith(L"Environment#").size(), 0u) << "nothing but the request before the loop runs";
    Pump();
    const std::wstring w = HandleText(window);
    // An Invoke line is recorded after its handler returns, so the controller request comes before
    // the environment completion, and every step the controller completion runs comes before its
    // own line.
    std::vector<std::wstring> expected = {
        L"Loader.CreateCoreWebView2EnvironmentWithOptions(null,null,options,handler)",
        Calls()[1],  // the options, checked on their own
        L"Environment#1.CreateCoreWebView2Controller(" + w + L",handler)",
        L"EnvironmentCompleted.Invoke(0x00000000,Environment#1) -> 0x00000000",
        L"Controller#1.get_CoreWebView2()",
        L"Controller#1.get_ParentWindow()",
        L"WebView#1.get_Settings()",
        L"Settings#1.put_AreDevToolsEnabled(0)",
        L"Controller#1.put_Bounds(0,0,320,200)",
        L"WebView#1.Navigate(https://www.lumorareader.com/start)",
        L"ControllerCompleted.Invoke(0x00000000,Controller#1) -> 0x00000000",
    };
    // The two lists are compared as joined text, so a mismatch prints both lists in full.
    EXPECT_EQ(Lines(SetupCalls(Calls())), Lines(expected));
}

TEST_F(PanorelHost, EachFlagSwitchesOffItsSettings)
{
    // DevTools are always switched off. Each flag that is false adds its own setting, and zoom and
    // accelerator keys also query for a newer settings interface. When that interface is hidden,
    // only the query is recorded.
    const struct {
        const char* name;
        bool statusBar, zoom, acceleratorKeys;
        const wchar_t* hidden;  // interface the runtime does not offer
        std::vector<std::wstring> settings;
    } cases[] = {
        {"all on", true, true, true, nullptr, {L"Settings#1.put_AreDevToolsEnabled(0)"}},
        {"all off", false, false, false, nullptr,
         {L"Settings#1.put_AreDevToolsEnabled(0)", L"Settings#1.put_IsStatusBarEnabled(0)",
          L"Settings#1.put_IsZoomControlEnabled(0)", L"Settings#1.QueryInterface(ICoreWebView2Settings5)",
          L"Settings#1.put_IsPinchZoomEnabled(0)", L"Settings#1.QueryInterface(ICoreWebView2Settings3)",
          L"Settings#1.put_AreBrowserAcceleratorKeysEnabled(0)"}},
        {"status bar off", false, true, true, nullptr,
         {L"Settings#1.put_AreDevToolsEnabled(0)", L"Settings#1.put_IsStatusBarEnabled(0)"}},
        {"zoom off, no pinch zoom setting", true, false, true, L"ICoreWebView2Settings5",
         {L"Settings#1.put_AreDevToolsEnabled(0)", L"Settings#1.put_IsZoomControlEnabled(0)",
          L"Settings#1.QueryInterface(ICoreWebView2Settings5)"}},
        {"keys off, no accelerator key setting", true, true, false, L"ICoreWebView2Settings3",
         {L"Settings#1.put_AreDevToolsEnabled(0)", L"Settings#1.QueryInterface(ICoreWebView2Settings3)"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Resetting for each case restarts the object names at #1 and clears the record.
        StandIn_Reset();
        if (c.hidden) StandIn_OfferInterface(c.hidden, false);
        HWND window = MakeWindow();
        InstanceOptions options = Options();
        options.statusBarEnabled = c.statusBar;
        options.zoomEnabled = c.zoom;
        options.acceleratorKeysEnabled = c.acceleratorKeys;
        ASSERT_TRUE(CreateView(window, options));
        EXPECT_EQ(Lines(CallsWith(L"Settings#")), Lines(c.settings));
        // Settings come before the first navigation.
        std::vector<std::wstring> setup = SetupCalls(Calls());
        ASSERT_GE(setup.size(), 3u);
        // The last set-up line is the controller completion, so the navigation comes right before
        // it and after every setting.
        EXPECT_EQ(setup[setup.size() - 2], L"WebView#1.Navigate(https://www.lumorareader.com/start)");
        EXPECT_TRUE(api.removeInstance(window));
        // The view is removed and the loop pumped so that its release finishes before the next
        // reset.
        Pump();
    }
}

TEST_F(PanorelHost, MutedViewStartsMutedWhereTheRuntimeCanMute)
{
    for (bool offered : {true, false}) {
        SCOPED_TRACE(offered ? "ICoreWebView2_8 offered" : "no ICoreWebView2_8");
        StandIn_Reset();
        StandIn_OfferInterface(L"ICoreWebView2_8", offered);
        HWND window = MakeWindow();
        InstanceOptions options = Options();
        options.muted = true;
        ASSERT_TRUE(CreateView(window, options));
        // put_IsMuted(1) is called only when ICoreWebView2_8 is offered, but the query for it is
        // recorded either way.
        EXPECT_EQ(Lines(CallsWith(L"Muted")), Lines(offered ? std::vector<std::wstring>{L"WebView#1.put_IsMuted(1)"}
                                                             : std::vector<std::wstring>{}));
        EXPECT_TRUE(Called(L"WebView#1.QueryInterface(ICoreWebView2_8)"));
        // Muting happens after the settings and before the bounds.
        std::vector<std::wstring> setup = SetupCalls(Calls());
        auto at = [&](const std::wstring& line) { return std::find(setup.begin(), setup.end(), line) - setup.begin(); };
        EXPECT_LT(at(L"Settings#1.put_AreDevToolsEnabled(0)"), at(L"WebView#1.QueryInterface(ICoreWebView2_8)"));
        // 640x480 is the bounds line this test expects from the default MakeWindow.
        EXPECT_LT(at(L"WebView#1.QueryInterface(ICoreWebView2_8)"), at(L"Controller#1.put_Bounds(0,0,640,480)"));
        // Unmuting later goes through SetMuted, where the runtime can.
        EXPECT_EQ(api.setMuted(window, false), offered);
        if (offered) {
            EXPECT_TRUE(Called(L"WebView#1.put_IsMuted(0)"));
        }
        EXPECT_TRUE(api.removeInstance(window));
        Pump();
    }
    StandIn_ClearCalls();
    InstanceOptions loud = Options();
    ASSERT_TRUE(CreateView(MakeWindow(), loud));
    // The record is cleared without a reset, so any ICoreWebView2_8 query could only come from
    // this unmuted view.
    EXPECT_TRUE(CallsWith(L"ICoreWebView2_8").empty()) << "an unmuted view is left alone";
}

TEST_F(PanorelHost, BoundsFollowTheClientAreaAndAnEmptyUrlNavigatesNowhere)
{
    HWND empty = MakeWindow(0, 0, WS_POPUP);
    // A zero-size popup gives 0,0,0,0 bounds, and an empty URL sends no Navigate.
    ASSERT_TRUE(CreateView(empty, Options(L"")));
    EXPECT_TRUE(Called(L"Controller#1.put_Bounds(0,0,0,0)"));
    EXPECT_TRUE(CallsWith(L".Navigate(").empty());
    // The view is Ready all the same: the host's own navigation is the first.
    EXPECT_TRUE(api.navigate(empty, L"https://www.lumorareader.com/help"));
    EXPECT_TRUE(Called(L"WebView#1.Navigate(https://www.lumorareader.com/help)"));

    HWND sized = MakeWindow(517, 333);
    // No reset happened in between, so the second view's controller is Controller#2.
    ASSERT_TRUE(CreateView(sized, Options()));
    EXPECT_TRUE(Called(L"Controller#2.put_Bounds(0,0,517,333)"));
    // UpdateSize follows the window.
    SetWindowPos(sized, nullptr, 0, 0, 300, 250, SWP_NOMOVE | SWP_NOZORDER);
    RECT client;
    // The expected bounds are read back from the client area, because the window size includes the
    // frame.
    GetClientRect(sized, &client);
    EXPECT_TRUE(api.updateSize(sized));
    EXPECT_TRUE(Called(L"Controller#2.put_Bounds(0,0," + std::to_wstring(client.right) + L"," +
                       std::to_wstring(client.bottom) + L")"));
}

TEST_F(PanorelHost, PendingRecordRefusesBrowserOperationsUntilReady)
{
    HWND window = MakeWindow();
    InstanceOptions options = Options();
    // The record stays pending until Pump delivers the completions.
    ASSERT_TRUE(api.initInstance(window, nullptr, options));
    // Pending: only the context-menu switch is accepted.
    EXPECT_FALSE(api.navigate(window, L"https://www.lumorareader.com/"));
    EXPECT_FALSE(api.updateSize(window));
    EXPECT_FALSE(api.setMuted(window, true));
    EXPECT_FALSE(api.setVisible(window, false));
    bool called = false;
    EXPECT_FALSE(api.executeScript(window, nullptr, L"1+1", [&](HRESULT, const wchar_t*) { called = true; }));
    // The context-menu switch is the only operation accepted while the record is pending.
    EXPECT_TRUE(api.setContextMenuShow(window, false));
    Pump();
    EXPECT_FALSE(called) << "a refused script never reports";
    // Ready.
    EXPECT_TRUE(api.navigate(window, L"https://www.lumorareader.com/"));
    EXPECT_TRUE(api.updateSize(window));
    EXPECT_TRUE(api.setMuted(window, true));
    EXPECT_TRUE(api.setVisible(window, false));
    EXPECT_TRUE(Called(L"Controller#1.put_IsVisible(0)"));
}

TEST_F(PanorelHost, RecordsAreFoundByWindowInInsertionOrder)
{
    HWND first = MakeWindow(), middle = MakeWindow(), last = MakeWindow();
    InstanceOptions options = Options(L"");
    ASSERT_TRUE(CreateView(first, options));
    ASSERT_TRUE(CreateView(middle, options));
    ASSERT_TRUE(CreateView(last, options));
    // Removing the middle record leaves the first and last ones reachable, and their views keep
    // the names #1 and #3.
    EXPECT_TRUE(api.removeInstance(middle));
    EXPECT_FALSE(api.removeInstance(middle)) << "a second removal finds nothing";
    EXPECT_FALSE(api.navigate(middle, L"https://a/"));
    EXPECT_TRUE(api.navigate(first, L"https://first/"));
    EXPECT_TRUE(api.navigate(last, L"https://last/"));
    EXPECT_TRUE(Called(L"WebView#1.Navigate(https://first/)"));
    EXPECT_TRUE(Called(L"WebView#3.Navigate(https://last/)"));
    EXPECT_EQ(StandIn_LiveObjects(L"WebView"), 2) << "the removed view's objects were released";
    EXPECT_EQ(StandIn_LiveObjects(L"Controller"), 2);

    EXPECT_FALSE(api.initInstance(nullptr, nullptr, options)) << "no window, no record";
    // The null window is refused before any loader call, so only the three views' requests appear.
    EXPECT_TRUE(CallsWith(L"Loader.CreateCoreWebView2EnvironmentWithOptions(null,null").size() == 3u);
    EXPECT_FALSE(api.removeInstance(nullptr));
}

TEST_F(PanorelHost, RecordRemovedWhilePendingDropsTheLateView)
{
    HWND window = MakeWindow();
    InstanceOptions options = Options();
    ASSERT_TRUE(api.initInstance(window, nullptr, options));
    EXPECT_TRUE(api.removeInstance(window));
    Pump();
    // The completion finds no record and answers S_FALSE, which the record shows as 0x00000001. No
    // settings or navigation follow, and both late objects are released.
    EXPECT_TRUE(Called(L"ControllerCompleted.Invoke(0x00000000,Controller#1) -> 0x00000001"));
    EXPECT_TRUE(CallsWith(L"Settings#").empty());
    EXPECT_TRUE(CallsWith(L".Navigate(").empty());
    EXPECT_EQ(StandIn_LiveObjects(nullptr), 0) << "the late controller and web view are released";
}

TEST_F(PanorelHost, SecondRecordForAWindowLeavesTheFirstViewInPlace)
{
    HWND window = MakeWindow();
    InstanceOptions options = Options(L"https://first/");
    ASSERT_TRUE(CreateView(window, options));
    options.url = L"https://second/";
    ASSERT_TRUE(CreateView(window, options));
    // Look-ups by the window find the first record, which keeps its own view.
    EXPECT_TRUE(Called(L"ControllerCompleted.Invoke(0x00000000,Controller#2) -> 0x00000001"));
    EXPECT_TRUE(CallsWith(L"WebView#2.").size() == 0u);
    EXPECT_EQ(StandIn_LiveObjects(L"WebView"), 1);
    EXPECT_TRUE(api.navigate(window, L"https://again/"));
    EXPECT_TRUE(Called(L"WebView#1.Navigate(https://again/)"));
    EXPECT_TRUE(api.removeInstance(window));
    EXPECT_EQ(StandIn_LiveObjects(L"WebView"), 0);
    // The first removal took the first record; this one takes the second, and a third finds
    // nothing.
    EXPECT_TRUE(api.removeInstance(window)) << "the second record";
    EXPECT_FALSE(api.removeInstance(window));
}

TEST_F(PanorelHost, EveryFailureOnTheWayLeavesTheRecordPending)
{
    const struct {
        const char* name;
        void (*arrange)();
        bool initResult;
        // Only a refusal of the environment request itself makes the set-up fail at once. Every
        // other case sets up, and the recorded answer shows what its handler returned; for
        // example, a null controller is answered with E_POINTER (0x80004003).
        const wchar_t* handlerLine;  // what the failing step's handler answered the runtime
    } cases[] = {
        {"environment refused at once", [] { StandIn_FailCall(L"Loader.CreateCoreWebView2EnvironmentWithOptions", E_ACCESSDENIED); },
         false, nullptr},
        {"environment fails later",
         [] { StandIn_FailCompletion(L"Loader.CreateCoreWebView2EnvironmentWithOptions", HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)); },
         true, L"EnvironmentCompleted.Invoke(0x80070002,null) -> 0x80070002"},
        {"controller refused at once", [] { StandIn_FailCall(L"Environment.CreateCoreWebView2Controller", E_INVALIDARG); }, true,
         L"EnvironmentCompleted.Invoke(0x00000000,Environment#1) -> 0x80070057"},
        {"controller fails later", [] { StandIn_FailCompletion(L"Environment.CreateCoreWebView2Controller", E_ABORT); }, true,
         L"ControllerCompleted.Invoke(0x80004004,null) -> 0x80004003"},
        {"no web view", [] { StandIn_FailCall(L"Controller.get_CoreWebView2", E_NOINTERFACE); }, true,
         L"ControllerCompleted.Invoke(0x00000000,Controller#1) -> 0x80004002"},
        {"no parent window", [] { StandIn_FailCall(L"Controller.get_ParentWindow", E_UNEXPECTED); }, true,
         L"ControllerCompleted.Invoke(0x00000000,Controller#1) -> 0x8000FFFF"},
        {"null parent window", [] { StandIn_OverrideParentWindow(true, nullptr); }, true,
         L"ControllerCompleted.Invoke(0x00000000,Controller#1) -> 0x00000000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a reset, so a failure set for one case does not carry into the
        // next.
        StandIn_Reset();
        c.arrange();
        HWND window = MakeWindow();
        InstanceOptions options = Options();
        EXPECT_EQ(CreateView(window, options), c.initResult);
        if (c.handlerLine) {
            EXPECT_TRUE(Called(c.handlerLine)) << Lines(Calls());
        }
        // Pending for good: nothing was set up and browser operations keep failing.
        EXPECT_TRUE(CallsWith(L"Settings#").empty());
        EXPECT_TRUE(CallsWith(L".Navigate(").empty());
        EXPECT_FALSE(api.navigate(window, L"https://www.lumorareader.com/"));
        EXPECT_FALSE(api.updateSize(window));
        EXPECT_EQ(StandIn_LiveObjects(L"Controller"), 0) << "nothing of a failed creation is kept";
        EXPECT_TRUE(api.removeInstance(window)) << "the record stays until the host removes it";
        Pump();
        StandInFaults faults = StandIn_Faults();
        // After removal and a pump, a failed creation leaves no live objects, over-releases, late
        // calls or leaked handlers.
        EXPECT_EQ(faults.liveObjects + faults.overReleases + faults.callsOnReleased + faults.foreignLeaks, 0);
    }
}

TEST_F(PanorelHost, FailuresAfterTheRecordIsFoundSkipOnlyTheirStep)
{
    // Without settings the view is still muted, sized and navigated.
    StandIn_FailCall(L"WebView.get_Settings", E_FAIL);
    HWND window = MakeWindow(200, 100);
    InstanceOptions options = Options();
    options.muted = true;
    options.statusBarEnabled = false;
    ASSERT_TRUE(CreateView(window, options));
    EXPECT_TRUE(CallsWith(L"Settings#1.").empty());
    EXPECT_TRUE(Called(L"WebView#1.put_IsMuted(1)"));
    EXPECT_TRUE(Called(L"Controller#1.put_Bounds(0,0,200,100)"));
    EXPECT_TRUE(Called(L"WebView#1.Navigate(https://www.lumorareader.com/start)"));
    EXPECT_TRUE(Called(L"ControllerCompleted.Invoke(0x00000000,Controller#1) -> 0x00000000"));
    EXPECT_TRUE(api.removeInstance(window));

    // A window gone before the controller arrives: no bounds, the rest as usual.
    StandIn_Reset();
    HWND doomed = MakeWindow();
    // While tasks are held, posted messages run nothing, and StandIn_RunNextTask runs the queue
    // one task at a time by hand.
    StandIn_HoldTasks(true);
    ASSERT_TRUE(api.initInstance(doomed, nullptr, options));
    ASSERT_TRUE(StandIn_RunNextTask());  // the environment arrives; the controller is requested
    ASSERT_TRUE(Called(L"Environment#1.CreateCoreWebView2Controller(" + HandleText(doomed) + L",handler)"));
    // The window is destroyed before the controller completion runs, so the completion finds no
    // window to measure.
    DestroyWindow(doomed);
    StandIn_HoldTasks(false);
    Pump();
    // Without a window there are no bounds, but navigation still happens.
    EXPECT_TRUE(CallsWith(L"put_Bounds").empty());
    EXPECT_TRUE(Called(L"WebView#1.Navigate(https://www.lumorareader.com/start)"));
    EXPECT_TRUE(api.removeInstance(doomed));
}

TEST_F(PanorelHost, WhatTheHostIsNotToldIsLogged)
{
    // The capture collects the library's debug output lines for the checks below.
    DebugCapture log;
    InstanceOptions options = Options();
    EXPECT_FALSE(api.initInstance(nullptr, nullptr, options));
    EXPECT_TRUE(log.Contains("Panorel: InitInstance refused: no window")) << log.Text();

    StandIn_FailCompletion(L"Loader.CreateCoreWebView2EnvironmentWithOptions", E_ACCESSDENIED);
    HWND window = MakeWindow();
    ASSERT_TRUE(CreateView(window, options));
    EXPECT_TRUE(log.Contains("failed: the environment came with 0x80070005")) << log.Text();

    // Setting S_OK here undoes the earlier completion failure, so this creation completes
    // normally.
    StandIn_FailCompletion(L"Loader.CreateCoreWebView2EnvironmentWithOptions", S_OK);
    HWND removed = MakeWindow();
    ASSERT_TRUE(api.initInstance(removed, nullptr, options));
    ASSERT_TRUE(api.removeInstance(removed));
    Pump();
    // The late completion for a removed record is logged rather than reported to the host.
    EXPECT_TRUE(log.Contains("dropped: the window has no record any more")) << log.Text();
    // Each line starts with the local time.
    for (const std::string& line : log.Lines()) {
        if (line.find("Panorel:") == std::string::npos) continue;
        // Only the positions of the separators are checked, not the digits around them.
        EXPECT_TRUE(line.size() > 24 && line[4] == '-' && line[13] == ':' && line[19] == '.') << line;
    }
}
