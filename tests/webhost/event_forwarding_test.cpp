// Events of a Ready view passed on to the host: payloads, what the library writes back into the
// event arguments, callbacks that call back into the library, and events for removed views.
#include <algorithm>
#include <memory>
#include <stdexcept>

#include "tests/support/debug_capture.h"
#include "tests/webhost/view_fixture.h"

namespace {

// Joins the lines into one string with a newline after each, so a failing EXPECT_EQ prints one
// call or event per line; for example {"a","b"} gives "a\nb\n", and an empty vector gives an empty
// string.
std::wstring Text(const std::vector<std::wstring>& lines)
{
    std::wstring text;
    for (const std::wstring& line : lines) text += line + L"\n";
    return text;
}

}  // namespace

// Checks which handlers are registered, in what order, and where the registrations fall in the
// creation sequence. The ".add_" filter keeps only registrations from the recorded calls.
TEST_F(PanorelHost, HandlersAreRegisteredOnceInOrderWhereTheRuntimeOffersThem)
{
    HWND window = MakeWindow();
    InstanceOptions options;
    ASSERT_TRUE(CreateView(window, options));
    std::vector<std::wstring> expected = {
        L"WebView#1.add_NavigationStarting(handler,token)",
        L"WebView#1.add_NavigationCompleted(handler,token)",
        L"WebView#1.add_NewWindowRequested(handler,token)",
        L"WebView#1.add_DocumentTitleChanged(handler,token)",
        L"WebView#1.add_WebMessageReceived(handler,token)",
        L"Controller#1.add_AcceleratorKeyPressed(handler,token)",
        L"WebView#1.add_FrameCreated(handler,token)",
        L"WebView#1.add_ContextMenuRequested(handler,token)",
        L"WebView#1.add_FaviconChanged(handler,token)",
    };
    EXPECT_EQ(Text(CallsWith(L".add_")), Text(expected));
    // After the settings and before the bounds and the first navigation.
    std::vector<std::wstring> calls = Calls();
    // Gives the index of the first recorded call equal to line. A call that was never made gives
    // calls.size(), so it counts as later than every call that was made.
    auto at = [&](const std::wstring& line) { return std::find(calls.begin(), calls.end(), line) - calls.begin(); };
    EXPECT_LT(at(L"Settings#1.put_AreDevToolsEnabled(0)"), at(expected.front()));
    EXPECT_LT(at(expected.back()), at(L"Controller#1.put_Bounds(0,0,640,480)"));
    ASSERT_TRUE(api.removeInstance(window));

    // A runtime without the newer web-view interfaces gets the first six only.
    StandIn_Reset();
    // After the reset, the runtime reports these three interfaces as missing. Only the
    // registrations that need none of them remain.
    for (const wchar_t* name : {L"ICoreWebView2_4", L"ICoreWebView2_11", L"ICoreWebView2_15"}) StandIn_OfferInterface(name, false);
    ASSERT_TRUE(CreateView(MakeWindow(), options));
    // Keeps the entries up to the controller's add_AcceleratorKeyPressed. The FrameCreated,
    // ContextMenuRequested and FaviconChanged registrations must then not appear.
    expected.resize(6);
    EXPECT_EQ(Text(CallsWith(L".add_")), Text(expected));
}

TEST_F(PanorelHost, WithoutCallbacksEveryNavigationIsCancelledTheFirstIncluded)
{
    StandIn_SetAutoNavigate(true);
    HWND window = MakeWindow();
    InstanceOptions options;
    options.url = L"https://www.lumorareader.com/";
    ASSERT_TRUE(CreateView(window, options));
    // Prints the whole call log when the first navigation was not cancelled.
    EXPECT_TRUE(Called(L"NavigationStartingArgs#1.put_Cancel(1)")) << Text(Calls());
    EXPECT_TRUE(CallsWith(L"NavigationCompletedArgs").empty()) << "a cancelled navigation goes nowhere";

    // A map whose entry for code 0 holds an empty callable is no better.
    EventCallbackMap empty;
    // A default-constructed EventCallback is empty. The map has an entry for code 0, but the view
    // still cancels, just as with no map.
    empty[NavigationStarting] = EventCallback();
    ASSERT_TRUE(api.setEventCallbackFun(empty));
    // Gives the runtime's web view for the window, so events can be raised on it directly.
    ComPtr<ICoreWebView2> view = ViewOf(window);
    EXPECT_EQ(StandIn_RaiseNavigationStarting(view.Get(), L"https://a/").cancel, 1);
}

TEST_F(ReadyView, EachEventReachesTheHostWithItsPayload)
{
    // The recording callbacks store each event as "code:payload". Here 0 is NavigationStarting, 1
    // is NavigationCompleted with 1 or 0 for success, 2 is NewWindowRequested, 3 is the title and
    // 5 is a web message. A cancel of -1 means the library wrote no cancel value.
    EXPECT_EQ(StandIn_RaiseNavigationStarting(view.Get(), L"https://www.lumorareader.com/a").cancel, -1)
        << "allowed: left to go on";
    StandIn_RaiseNavigationCompleted(view.Get(), TRUE);
    StandIn_RaiseNavigationCompleted(view.Get(), FALSE);
    StandInOutcome newWindow = StandIn_RaiseNewWindowRequested(view.Get(), L"https://popup/");
    StandIn_RaiseDocumentTitleChanged(view.Get(), L"Lumora \u6587\u6863");
    StandIn_RaiseWebMessage(view.Get(), L"{\"page\":3}", true);
    // Only string messages reach the host, so expected has six entries for seven raised events.
    StandIn_RaiseWebMessage(view.Get(), L"{\"page\":4}", false);  // posted as JSON: not passed on
    std::vector<std::wstring> expected = {
        L"0:https://www.lumorareader.com/a",
        L"1:1",
        L"1:0",
        L"2:https://popup/",
        L"3:Lumora \u6587\u6863",
        L"5:{\"page\":3}",
    };
    EXPECT_EQ(Text(events), Text(expected));
    EXPECT_EQ(newWindow.handled, 1) << "the view never opens windows of its own";
    // Raises two more events after the comparison, so they don't affect it. Each must find exactly
    // one registered handler, and that handler must return S_OK to the runtime.
    for (const StandInOutcome& outcome :
         {StandIn_RaiseNavigationCompleted(view.Get(), TRUE), StandIn_RaiseWebMessage(view.Get(), L"x", true)}) {
        EXPECT_EQ(outcome.handlers, 1);
        EXPECT_EQ(outcome.handlerResult, S_OK);
    }
}

TEST_F(ReadyView, NavigationStartingCancelsWhatTheHostRefuses)
{
    EventCallbackMap callbacks;
    std::vector<std::wstring> asked;
    callbacks[NavigationStarting] = [&](HWND w, const wchar_t* frameId, EventPayload uri) {
        EXPECT_EQ(w, window);
        EXPECT_EQ(frameId, nullptr);
        asked.push_back(reinterpret_cast<const wchar_t*>(uri));
        return asked.back().rfind(L"https://", 0) == 0;
    };
    ASSERT_TRUE(api.setEventCallbackFun(callbacks));
    EXPECT_EQ(StandIn_RaiseNavigationStarting(view.Get(), L"https://ok/").cancel, -1);
    EXPECT_EQ(StandIn_RaiseNavigationStarting(view.Get(), L"file:///C:/secret.txt").cancel, 1);
    EXPECT_EQ(asked.size(), 2u);
    // The host's answer also decides Navigate's navigations; Navigate itself only asks.
    StandIn_SetAutoNavigate(true);
    EXPECT_TRUE(api.navigate(window, L"ftp://elsewhere/"));
    Pump();
    EXPECT_EQ(asked.back(), L"ftp://elsewhere/");
    // The third NavigationStarting args object belongs to the ftp navigation. It fails the https
    // prefix test, so the view cancels it.
    EXPECT_TRUE(Called(L"NavigationStartingArgs#3.put_Cancel(1)"));
}

TEST_F(ReadyView, NewWindowIsHandledEvenWithoutACallback)
{
    // An empty map leaves no callback at all. Handled is still set to 1, so the runtime opens no
    // window of its own.
    ASSERT_TRUE(api.setEventCallbackFun(EventCallbackMap()));
    EXPECT_EQ(StandIn_RaiseNewWindowRequested(view.Get(), L"https://popup/").handled, 1);
    // get_Uri now fails with E_FAIL, and the view still marks the request handled.
    StandIn_FailCall(L"NewWindowRequestedArgs.get_Uri", E_FAIL);
    EXPECT_EQ(StandIn_RaiseNewWindowRequested(view.Get(), L"https://popup/").handled, 1) << "also when the URI is unreadable";
}

TEST_F(ReadyView, UnreadableEventArgumentsEndTheHandlerQuietly)
{
    // Each case pairs the call made to fail with a function that raises the event whose handler
    // makes that call. The lambdas capture nothing, so they convert to the function pointer.
    const struct {
        const wchar_t* failing;
        StandInOutcome (*raise)(ICoreWebView2*);
    } cases[] = {
        {L"NavigationStartingArgs.get_Uri", [](ICoreWebView2* v) { return StandIn_RaiseNavigationStarting(v, L"https://a/"); }},
        {L"NavigationCompletedArgs.get_IsSuccess", [](ICoreWebView2* v) { return StandIn_RaiseNavigationCompleted(v, TRUE); }},
        {L"WebView.get_DocumentTitle", [](ICoreWebView2* v) { return StandIn_RaiseDocumentTitleChanged(v, L"t"); }},
        {L"WebMessageArgs.TryGetWebMessageAsString", [](ICoreWebView2* v) { return StandIn_RaiseWebMessage(v, L"m", true); }},
        {L"WebView.GetFavicon", [](ICoreWebView2* v) { return StandIn_RaiseFaviconChanged(v); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.failing);
        StandIn_FailCall(c.failing, E_FAIL);
        StandInOutcome outcome = c.raise(view.Get());
        // The favicon case finishes through the message loop, so Pump lets it complete before the
        // checks.
        Pump();
        EXPECT_EQ(outcome.handlerResult, S_OK);
        // For the other events cancel stays -1 as well, because nothing writes it.
        EXPECT_EQ(outcome.cancel, -1) << "a navigation whose URI cannot be read goes on";
        // Clears the failure, so the next case fails only its own call.
        StandIn_FailCall(c.failing, S_OK);
    }
    EXPECT_TRUE(events.empty());
}

TEST_F(ReadyView, FaviconArrivesAsAPngStream)
{
    std::string received;
    EventCallbackMap callbacks = RecordingCallbacks();
    callbacks[FaviconChanged] = [&](HWND w, const wchar_t*, EventPayload payload) {
        EXPECT_EQ(w, window);
        auto* stream = reinterpret_cast<IStream*>(payload);
        char buffer[256];
        ULONG read = 0;
        if (stream && SUCCEEDED(stream->Read(buffer, sizeof buffer, &read))) received.assign(buffer, read);
        return true;
    };
    ASSERT_TRUE(api.setEventCallbackFun(callbacks));
    StandIn_RaiseFaviconChanged(view.Get());
    EXPECT_TRUE(Called(L"WebView#1.GetFavicon(0,handler)")) << "asked for PNG";
    // The fetch completes asynchronously, so nothing has arrived before Pump.
    EXPECT_TRUE(received.empty()) << "the image comes later, from the message loop";
    Pump();
    size_t size = 0;
    const char* png = StandIn_FaviconBytes(&size);
    EXPECT_EQ(received, std::string(png, size));

    // A failed fetch reaches nobody.
    received.clear();
    // The fetch now completes with E_FAIL and no stream. Its completion handler still returns
    // S_OK, but no callback runs.
    StandIn_FailCompletion(L"WebView.GetFavicon", E_FAIL);
    StandIn_RaiseFaviconChanged(view.Get());
    Pump();
    EXPECT_TRUE(received.empty());
    EXPECT_TRUE(Called(L"GetFaviconCompleted.Invoke(0x80004005,null) -> 0x00000000"));
}

TEST_F(ReadyView, CallbackMayReplaceTheMapWhileItRuns)
{
    int firstCalls = 0, secondCalls = 0;
    EventCallbackMap second;
    second[NavigationStarting] = [&](HWND, const wchar_t*, EventPayload) {
        ++secondCalls;
        return false;
    };
    EventCallbackMap first;
    // second is captured by value, so a copy lives inside this callable. Replacing the map
    // destroys this callable while it runs, and its true answer must still be used.
    first[NavigationStarting] = [&, second](HWND, const wchar_t*, EventPayload) {
        ++firstCalls;
        // Replaces the map, and so destroys the map entry that holds this very callable.
        EXPECT_TRUE(api.setEventCallbackFun(second));
        return true;
    };
    ASSERT_TRUE(api.setEventCallbackFun(first));
    // cancel -1 comes from the first map's callback, which returned true.
    EXPECT_EQ(StandIn_RaiseNavigationStarting(view.Get(), L"https://a/").cancel, -1) << "its answer still counts";
    // The new map's callback answered false, so this navigation is cancelled.
    EXPECT_EQ(StandIn_RaiseNavigationStarting(view.Get(), L"https://b/").cancel, 1) << "the new map answers next";
    EXPECT_EQ(firstCalls, 1);
    EXPECT_EQ(secondCalls, 1);
    // The library holds copies: the host's maps may go.
    first.clear();
    second.clear();
    // The host's maps are cleared, yet the library's copy of second still answers false and counts
    // the call.
    EXPECT_EQ(StandIn_RaiseNavigationStarting(view.Get(), L"https://c/").cancel, 1);
    EXPECT_EQ(secondCalls, 2);
}

TEST_F(ReadyView, CallbackMayRemoveItsOwnView)
{
    EventCallbackMap callbacks = RecordingCallbacks();
    // Records the title, then removes its own view. The title handler then returns with the record
    // gone.
    callbacks[DocumentTitleChanged] = [&](HWND w, const wchar_t*, EventPayload title) {
        events.push_back(std::wstring(L"3:") + reinterpret_cast<const wchar_t*>(title));
        EXPECT_TRUE(api.removeInstance(w));
        return true;
    };
    ASSERT_TRUE(api.setEventCallbackFun(callbacks));
    StandInOutcome outcome = StandIn_RaiseDocumentTitleChanged(view.Get(), L"Goodbye");
    EXPECT_EQ(outcome.handlerResult, S_OK);
    // The window has no view any more, so navigate fails.
    EXPECT_FALSE(api.navigate(window, L"https://a/"));
    // The runtime keeps the view alive here (the test holds it): its events find no record now.
    EXPECT_EQ(StandIn_RaiseNavigationStarting(view.Get(), L"https://a/").cancel, 1);
    StandIn_RaiseDocumentTitleChanged(view.Get(), L"Again");
    EXPECT_EQ(Text(events), L"3:Goodbye\n");
}

TEST_F(ReadyView, EventsAfterRemovalFindNoView)
{
    // After removal each handler still runs but finds no record. Navigations are cancelled and new
    // windows are handled. The favicon and context-menu handlers return S_FALSE, F12 is left
    // unhandled (-1), nothing reaches the host and no favicon fetch starts.
    ASSERT_TRUE(api.removeInstance(window));
    EXPECT_EQ(StandIn_RaiseNavigationStarting(view.Get(), L"https://late/").cancel, 1) << "no record: cancelled";
    StandIn_RaiseNavigationCompleted(view.Get(), TRUE);
    EXPECT_EQ(StandIn_RaiseNewWindowRequested(view.Get(), L"https://late/").handled, 1);
    StandIn_RaiseDocumentTitleChanged(view.Get(), L"late");
    StandIn_RaiseWebMessage(view.Get(), L"late", true);
    EXPECT_EQ(StandIn_RaiseFaviconChanged(view.Get()).handlerResult, S_FALSE);
    EXPECT_EQ(StandIn_RaiseContextMenu(view.Get(), COREWEBVIEW2_CONTEXT_MENU_TARGET_KIND_PAGE, FALSE).handlerResult, S_FALSE);
    EXPECT_EQ(StandIn_RaiseAcceleratorKey(controller.Get(), COREWEBVIEW2_KEY_EVENT_KIND_KEY_DOWN, VK_F12).handled, -1);
    Pump();
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(CallsWith(L"GetFavicon").empty());
}

TEST_F(ReadyView, FaviconFetchedBeforeRemovalIsDropped)
{
    // The fetch starts before removal and completes after it.
    StandIn_RaiseFaviconChanged(view.Get());
    ASSERT_TRUE(api.removeInstance(window));
    Pump();
    // The completion gets S_OK with a stream and returns S_OK, but no event reaches the host.
    EXPECT_TRUE(Called(L"GetFaviconCompleted.Invoke(0x00000000,stream) -> 0x00000000"));
    EXPECT_TRUE(events.empty());
}

// On 32-bit x86 an exception cannot unwind from the host's code into the library's frames (each
// module has its own DWARF unwinder), so the guard that panorel.h builds into the host stops it.
TEST_F(ReadyView, ThrowingCallbackCancelsAndIsContained)
{
    // Captures the debug output, so the logged exception lines can be checked.
    DebugCapture log;
    EventCallbackMap callbacks = RecordingCallbacks();
    callbacks[NavigationStarting] = [](HWND, const wchar_t*, EventPayload) -> bool { throw std::runtime_error("host bug"); };
    // Throws a non-std::exception type, which the log reports as "not a std::exception".
    callbacks[DocumentTitleChanged] = [](HWND, const wchar_t*, EventPayload) -> bool { throw 42; };
    ASSERT_TRUE(api.setEventCallbackFun(callbacks));
    StandInOutcome outcome = StandIn_RaiseNavigationStarting(view.Get(), L"https://a/");
    // A callback that threw counts as an answer of false.
    EXPECT_EQ(outcome.cancel, 1) << "a callback that threw has not let the navigation go on";
    EXPECT_EQ(outcome.handlerResult, S_OK);
    EXPECT_EQ(StandIn_RaiseDocumentTitleChanged(view.Get(), L"t").handlerResult, S_OK);
    // The script-result callback throws as well. The completion below still returns S_OK to the
    // runtime.
    EXPECT_TRUE(api.executeScript(window, nullptr, L"1", [](HRESULT, const wchar_t*) { throw std::logic_error("script bug"); }));
    Pump();
    EXPECT_TRUE(Called(L"ExecuteScriptCompleted.Invoke(0x00000000,null) -> 0x00000000")) << Text(Calls());

    // Each is logged where it happened, and the view goes on working.
    EXPECT_TRUE(log.Contains("Panorel: a host callback ended with an exception (host bug); caught in the host, it answers false"))
        << log.Text();
    EXPECT_TRUE(log.Contains("(not a std::exception); caught in the host, it answers false")) << log.Text();
    EXPECT_TRUE(log.Contains("(script bug); caught in the host")) << log.Text();
    // The only recorded event is this completion, because both throwing callbacks recorded nothing
    // before they threw.
    StandIn_RaiseNavigationCompleted(view.Get(), TRUE);
    EXPECT_TRUE(api.navigate(window, L"https://b/"));
    EXPECT_EQ(Text(events), L"1:1\n");
}
