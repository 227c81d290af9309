// Child frames: each tracked frame gets a FrameId, its messages carry it, script runs in it
// through any window's record, and its destruction removes it.
#include <cwctype>
#include <memory>

#include "tests/webhost/view_fixture.h"

namespace {

bool LooksLikeGuid(const std::wstring& id)
{
    if (id.size() != 38 || id.front() != L'{' || id.back() != L'}') return false;
    for (size_t i = 1; i < 37; ++i) {
        bool hyphen = i == 9 || i == 14 || i == 19 || i == 24;
        if (hyphen ? id[i] != L'-' : !(iswdigit(id[i]) || (id[i] >= L'A' && id[i] <= L'F'))) return false;
    }
    return true;
}

// The frame id of a recorded frame message "5:text@{id}".
std::wstring FrameIdOf(const std::wstring& event)
{
    size_t at = event.find(L'@');
    return at == std::wstring::npos ? std::wstring() : event.substr(at + 1);
}

}  // namespace

TEST_F(ReadyView, FrameMessagesCarryAStableIdPerFrame)
{
    ICoreWebView2Frame* first = StandIn_RaiseFrameCreated(view.Get(), L"toc", nullptr);
    ICoreWebView2Frame* second = StandIn_RaiseFrameCreated(view.Get(), L"notes", nullptr);
    ASSERT_TRUE(first && second);
    EXPECT_TRUE(Called(L"Frame#1.add_Destroyed(handler,token)"));
    EXPECT_TRUE(Called(L"Frame#1.add_WebMessageReceived(handler,token)"));
    StandIn_RaiseFrameWebMessage(first, L"one", true);
    StandIn_RaiseFrameWebMessage(second, L"two", true);
    StandIn_RaiseFrameWebMessage(first, L"three", true);
    StandIn_RaiseFrameWebMessage(first, L"{\"json\":1}", false);  // not a string: no event
    StandIn_RaiseWebMessage(view.Get(), L"main", true);
    ASSERT_EQ(events.size(), 4u);
    const std::wstring firstId = FrameIdOf(events[0]);
    const std::wstring secondId = FrameIdOf(events[1]);
    EXPECT_TRUE(LooksLikeGuid(firstId)) << firstId;
    EXPECT_TRUE(LooksLikeGuid(secondId)) << secondId;
    EXPECT_NE(firstId, secondId);
    EXPECT_EQ(events[0], L"5:one@" + firstId);
    EXPECT_EQ(events[1], L"5:two@" + secondId);
    EXPECT_EQ(events[2], L"5:three@" + firstId) << "the same frame, the same id";
    EXPECT_EQ(events[3], L"5:main") << "the main document has no frame id";
    // The frame reference from the creation event was given back; the web view alone holds it.
    EXPECT_TRUE(Called(L"FrameCreatedArgs#1.get_Frame()"));

    // A destroyed frame's id is gone: script for it runs nowhere, its late messages reach nobody.
    StandIn_RaiseFrameDestroyed(first);
    bool reported = false;
    EXPECT_TRUE(api.executeScript(window, firstId.c_str(), L"1", [&](HRESULT, const wchar_t*) { reported = true; }));
    Pump();
    EXPECT_FALSE(reported);
    EXPECT_TRUE(CallsWith(L"Frame#1.ExecuteScript").empty());
    EXPECT_TRUE(api.executeScript(window, secondId.c_str(), L"2", [&](HRESULT, const wchar_t*) { reported = true; }));
    Pump();
    EXPECT_TRUE(reported) << "the other frame is still tracked";
    EXPECT_TRUE(Called(L"Frame#2.ExecuteScript(2,handler)"));
}

// The entry keeps the frame without a reference: a frame whose end cannot be reported (its
// Destroyed handler refused) is never tracked, so no entry can outlive it; the next frame is.
TEST_F(ReadyView, AFrameThatCannotReportItsEndIsNotTracked)
{
    StandIn_FailCall(L"Frame.add_Destroyed", E_FAIL);
    ICoreWebView2Frame* unwatched = StandIn_RaiseFrameCreated(view.Get(), L"unwatched", nullptr);
    StandIn_FailCall(L"Frame.add_Destroyed", S_OK);
    ICoreWebView2Frame* watched = StandIn_RaiseFrameCreated(view.Get(), L"watched", nullptr);
    ASSERT_TRUE(unwatched && watched);
    EXPECT_TRUE(Called(L"Frame#1.add_Destroyed(handler,token)"));
    StandIn_RaiseFrameWebMessage(unwatched, L"from the unwatched frame", true);
    StandIn_RaiseFrameWebMessage(watched, L"from the watched frame", true);
    ASSERT_EQ(events.size(), 1u) << "only the watched frame's message has a frame to come from";
    const std::wstring id = FrameIdOf(events[0]);
    EXPECT_EQ(events[0], L"5:from the watched frame@" + id);
    EXPECT_TRUE(LooksLikeGuid(id)) << id;
    bool reported = false;
    EXPECT_TRUE(api.executeScript(window, id.c_str(), L"3", [&](HRESULT, const wchar_t*) { reported = true; }));
    Pump();
    EXPECT_TRUE(reported);
    EXPECT_TRUE(Called(L"Frame#2.ExecuteScript(3,handler)"));
    EXPECT_TRUE(CallsWith(L"Frame#1.ExecuteScript").empty());
}

TEST_F(ReadyView, ScriptRunsInAFrameFoundThroughAnotherWindow)
{
    HWND other = MakeWindow();
    InstanceOptions options;
    ASSERT_TRUE(CreateView(other, options));
    StandIn_ClearCalls();
    ICoreWebView2Frame* frame = StandIn_RaiseFrameCreated(view.Get(), L"chapter", nullptr);
    StandIn_RaiseFrameWebMessage(frame, L"ready", true);
    ASSERT_EQ(events.size(), 1u);
    const std::wstring id = FrameIdOf(events[0]);

    std::wstring result;
    StandIn_SetScriptResult(L"{\"words\":1200}");
    // The frame belongs to the first window's view; the second window's handle finds it too.
    EXPECT_TRUE(api.executeScript(other, id.c_str(), L"countWords()", [&](HRESULT hr, const wchar_t* json) {
        EXPECT_EQ(hr, S_OK);
        result = json;
    }));
    Pump();
    EXPECT_TRUE(Called(L"Frame#1.QueryInterface(ICoreWebView2Frame2)"));
    EXPECT_TRUE(Called(L"Frame#1.ExecuteScript(countWords(),handler)"));
    EXPECT_TRUE(CallsWith(L"WebView#").empty()) << "not run in either main document";
    EXPECT_EQ(result, L"{\"words\":1200}");

    // Ids compare exactly: another case is another id.
    std::wstring lower = id;
    for (wchar_t& c : lower) c = static_cast<wchar_t>(towlower(c));
    StandIn_ClearCalls();
    EXPECT_TRUE(api.executeScript(other, lower.c_str(), L"countWords()", ScriptCallback()));
    EXPECT_TRUE(CallsWith(L"ExecuteScript").empty());
}

TEST_F(PanorelHost, FramesWithoutNewerInterfacesOrWithoutARecord)
{
    StandIn_OfferInterface(L"ICoreWebView2Frame2", false);
    ASSERT_TRUE(api.setEventCallbackFun(RecordingCallbacks()));
    HWND window = MakeWindow();
    InstanceOptions options;
    ASSERT_TRUE(CreateView(window, options));
    ComPtr<ICoreWebView2> view = ViewOf(window);
    ICoreWebView2Frame* frame = StandIn_RaiseFrameCreated(view.Get(), L"old", nullptr);
    // Without ICoreWebView2Frame2: destruction is still watched, messages cannot be.
    EXPECT_TRUE(Called(L"Frame#1.add_Destroyed(handler,token)"));
    EXPECT_TRUE(CallsWith(L"Frame#1.add_WebMessageReceived").empty());
    StandIn_RaiseFrameDestroyed(frame);

    // A frame of a view that no record owns any more is not tracked, but its handlers are set up.
    StandIn_OfferInterface(L"ICoreWebView2Frame2", true);
    ASSERT_TRUE(api.removeInstance(window));
    ICoreWebView2Frame* orphan = StandIn_RaiseFrameCreated(view.Get(), L"orphan", nullptr);
    EXPECT_TRUE(Called(L"Frame#2.add_WebMessageReceived(handler,token)"));
    StandIn_RaiseFrameWebMessage(orphan, L"hello", true);
    EXPECT_TRUE(events.empty());
    StandIn_RaiseFrameDestroyed(orphan);
}

TEST_F(ReadyView, CallbackMayRemoveTheViewThatHoldsTheSendingFrame)
{
    ICoreWebView2Frame* frame = StandIn_RaiseFrameCreated(view.Get(), L"toc", nullptr);
    std::wstring idSeenAfterRemoval;
    EventCallbackMap callbacks;
    callbacks[WebMessageReceived] = [&](HWND w, const wchar_t* frameId, EventPayload) {
        EXPECT_TRUE(api.removeInstance(w));
        // The entry that held the id is gone with the record; the id handed over stays readable.
        idSeenAfterRemoval = frameId ? frameId : L"";
        return true;
    };
    ASSERT_TRUE(api.setEventCallbackFun(callbacks));
    StandIn_RaiseFrameWebMessage(frame, L"close me", true);
    EXPECT_EQ(idSeenAfterRemoval.size(), 38u);
    StandIn_RaiseFrameWebMessage(frame, L"again", true);  // no record, no event, no crash
}
