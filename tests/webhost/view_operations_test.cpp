// The per-view exports after creation: script in the main document, navigation, visibility,
// muting, and removal.
#include <memory>

#include "tests/webhost/view_fixture.h"

TEST_F(ReadyView, ScriptResultComesBackThroughTheCallback)
{
    // Every later ExecuteScript completion hands back this JSON.
    StandIn_SetScriptResult(L"[1,2,3]");
    std::vector<std::wstring> results;
    EXPECT_TRUE(api.executeScript(window, nullptr, L"document.title", [&](HRESULT hr, const wchar_t* json) {
        results.push_back(std::to_wstring(hr) + L":" + (json ? json : L"(null)"));
    }));
    // executeScript returns before the result; the completion arrives only when Pump runs the
    // posted task.
    EXPECT_TRUE(results.empty()) << "later, from the message loop";
    Pump();
    EXPECT_TRUE(Called(L"WebView#1.ExecuteScript(document.title,handler)"));
    ASSERT_EQ(results.size(), 1u);
    // S_OK is 0, so to_wstring makes the prefix "0:".
    EXPECT_EQ(results[0], L"0:[1,2,3]");

    // A failed run reports its code.
    StandIn_FailCompletion(L"WebView.ExecuteScript", E_FAIL);
    // The run is accepted but its completion carries E_FAIL and a null result; HRESULT is signed,
    // so the expected text starts with -2147467259.
    EXPECT_TRUE(api.executeScript(window, nullptr, L"boom()", [&](HRESULT hr, const wchar_t* json) {
        results.push_back(std::to_wstring(hr) + L":" + (json ? json : L"(null)"));
    }));
    Pump();
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[1], std::to_wstring(E_FAIL) + L":(null)");

    // A refused run is not detected: the request was handed on.
    StandIn_FailCall(L"WebView.ExecuteScript", E_ACCESSDENIED);
    // The ExecuteScript call itself returns E_ACCESSDENIED, yet executeScript still answers true
    // and the callback never runs, so only two results remain.
    EXPECT_TRUE(api.executeScript(window, nullptr, L"refused()", [&](HRESULT, const wchar_t*) { results.push_back(L"x"); }));
    Pump();
    EXPECT_EQ(results.size(), 2u);
}

TEST_F(ReadyView, ScriptCallbackLivesExactlyAsLongAsItsRun)
{
    auto sentinel = std::make_shared<int>(0);
    std::weak_ptr<int> watch = sentinel;
    int calls = 0;
    // The lambda captures the sentinel by value, so the weak pointer expires only when the last
    // copy of the callback is gone.
    ScriptCallback callback = [sentinel, &calls](HRESULT, const wchar_t*) { ++calls; };
    sentinel.reset();
    EXPECT_TRUE(api.executeScript(window, nullptr, L"1", callback));
    // After the local sentinel and callback are cleared, only the copy held by the library keeps
    // the sentinel alive.
    callback = nullptr;
    EXPECT_FALSE(watch.expired()) << "the completion handler owns a copy";
    // Removed before the result arrives: the result is still handed over.
    ASSERT_TRUE(api.removeInstance(window));
    Pump();
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(watch.expired()) << "destroyed with the handler once the runtime let go";
}

TEST_F(ReadyView, RefusedScriptsDestroyTheirCallbackUncalled)
{
    const struct {
        const char* name;
        HWND window;
        const wchar_t* frameId;
        const wchar_t* script;
        bool accepted;
    } cases[] = {
        {"empty script", window, nullptr, L"", false},
        {"null script", window, nullptr, nullptr, false},
        {"unknown window", MakeWindow(), nullptr, L"1", false},
        {"unknown frame", window, L"{00000000-0000-0000-0000-000000000000}", L"1", true},
    };
    // Each refused or unanswered case must destroy its callback copy without calling it, including
    // the unknown frame, which is accepted.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto sentinel = std::make_shared<int>(0);
        std::weak_ptr<int> watch = sentinel;
        bool called = false;
        EXPECT_EQ(api.executeScript(c.window, c.frameId, c.script, [sentinel, &called](HRESULT, const wchar_t*) { called = true; }),
                  c.accepted);
        sentinel.reset();
        Pump();
        EXPECT_FALSE(called);
        EXPECT_TRUE(watch.expired());
    }
    // None of the four cases reached the runtime's ExecuteScript.
    EXPECT_TRUE(CallsWith(L"ExecuteScript").empty());
}

TEST_F(ReadyView, EmptyScriptCallbackRunsTheScriptWithoutReporting)
{
    // An empty ScriptCallback reaches the runtime as a null handler, which the record shows as
    // "null".
    EXPECT_TRUE(api.executeScript(window, nullptr, L"track()", ScriptCallback()));
    Pump();
    EXPECT_TRUE(Called(L"WebView#1.ExecuteScript(track(),null)"));
}

TEST_F(ReadyView, ScriptCallbackMayCallBackIntoTheLibrary)
{
    bool removed = false;
    EXPECT_TRUE(api.executeScript(window, nullptr, L"1", [&](HRESULT, const wchar_t*) {
        // Removing the view from inside its own callback works, and a second script on the removed
        // window is refused right away.
        removed = api.removeInstance(window);
        EXPECT_FALSE(api.executeScript(window, nullptr, L"2", ScriptCallback()));
    }));
    Pump();
    EXPECT_TRUE(removed);
}

TEST_F(ReadyView, NavigateNeedsAUrl)
{
    // Empty and null URLs are refused before any runtime call is made.
    EXPECT_FALSE(api.navigate(window, L""));
    EXPECT_FALSE(api.navigate(window, nullptr));
    EXPECT_TRUE(CallsWith(L"Navigate").empty());
    StandIn_FailCall(L"WebView.Navigate", E_INVALIDARG);
    // The runtime returns E_INVALIDARG here, but navigate still answers true.
    EXPECT_TRUE(api.navigate(window, L"not a url")) << "the runtime's answer is not looked at";
    EXPECT_TRUE(Called(L"WebView#1.Navigate(not a url)"));
}

TEST_F(ReadyView, VisibilityAndMutingReportTheRuntimesAnswer)
{
    EXPECT_TRUE(api.setVisible(window, false));
    EXPECT_TRUE(api.setVisible(window, true));
    EXPECT_TRUE(api.setMuted(window, true));
    EXPECT_TRUE(api.setMuted(window, false));
    std::vector<std::wstring> expected = {L"Controller#1.put_IsVisible(0)", L"Controller#1.put_IsVisible(1)",
                                          L"WebView#1.put_IsMuted(1)", L"WebView#1.put_IsMuted(0)"};
    // Filtering on ".put_Is" keeps both methods in call order, so the visibility calls and then
    // the muting calls are expected.
    std::vector<std::wstring> seen = CallsWith(L".put_Is");
    EXPECT_EQ(seen, expected);

    StandIn_FailCall(L"Controller.put_IsVisible", E_FAIL);
    StandIn_FailCall(L"WebView.put_IsMuted", E_FAIL);
    EXPECT_FALSE(api.setVisible(window, false));
    EXPECT_FALSE(api.setMuted(window, true));

    // With ICoreWebView2_8 hidden and put_IsMuted no longer failing, setMuted still fails because
    // the interface is not offered.
    StandIn_OfferInterface(L"ICoreWebView2_8", false);
    StandIn_FailCall(L"WebView.put_IsMuted", S_OK);
    EXPECT_FALSE(api.setMuted(window, true)) << "a runtime that cannot mute";

    HWND unknown = MakeWindow();
    EXPECT_FALSE(api.setVisible(unknown, true));
    EXPECT_FALSE(api.setMuted(unknown, true));
    EXPECT_FALSE(api.updateSize(unknown));
}

TEST_F(ReadyView, RemovalReleasesTheViewAndLeavesItsRegistrations)
{
    ICoreWebView2Frame* frame = StandIn_RaiseFrameCreated(view.Get(), L"toc", nullptr);
    ASSERT_NE(frame, nullptr);
    view.Reset();
    controller.Reset();
    // The test's own references are gone, but the library still holds the controller.
    EXPECT_EQ(StandIn_LiveObjects(L"Controller"), 1);
    ASSERT_TRUE(api.removeInstance(window));
    // The library's references were the last ones: the runtime's objects go, nothing is closed.
    EXPECT_EQ(StandIn_LiveObjects(nullptr), 0);
    EXPECT_TRUE(CallsWith(L".Close(").empty());
    EXPECT_TRUE(CallsWith(L".remove_").empty());
    EXPECT_FALSE(api.removeInstance(window));
    EXPECT_FALSE(api.setContextMenuShow(window, true));
}
