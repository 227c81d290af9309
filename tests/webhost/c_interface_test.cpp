// The C interface of panorel_c.h beside the C++ one: the same views and callback table, calls
// from a callback of one kind into functions of the other, options converted field by field, and
// every host context released exactly once, also when the library is unloaded.
#include <string>
#include <vector>

#include "tests/support/debug_capture.h"
#include "tests/webhost/view_fixture.h"
#include "webhost/panorel_c.h"

namespace {

struct CExports {
    PanorelIsRuntimeInstalledFn isRuntimeInstalled = nullptr;
    PanorelSetEventCallbackFn setEventCallback = nullptr;
    PanorelInitInstanceFn initInstance = nullptr;
    PanorelRemoveInstanceFn removeInstance = nullptr;
    PanorelUpdateSizeFn updateSize = nullptr;
    PanorelNavigateFn navigate = nullptr;
    PanorelExecuteScriptFn executeScript = nullptr;
    PanorelSetContextMenuShowFn setContextMenuShow = nullptr;
    PanorelSetMutedFn setMuted = nullptr;
    PanorelSetVisibleFn setVisible = nullptr;
};

template <typename Fn>
void Resolve(HMODULE module, const char* name, Fn& fn)
{
    fn = reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)));
    ASSERT_NE(fn, nullptr) << name;
}

CExports ResolveC(HMODULE module)
{
    CExports c;
    Resolve(module, "Panorel_IsRuntimeInstalled", c.isRuntimeInstalled);
    Resolve(module, "Panorel_SetEventCallback", c.setEventCallback);
    Resolve(module, "Panorel_InitInstance", c.initInstance);
    Resolve(module, "Panorel_RemoveInstance", c.removeInstance);
    Resolve(module, "Panorel_UpdateSize", c.updateSize);
    Resolve(module, "Panorel_Navigate", c.navigate);
    Resolve(module, "Panorel_ExecuteScript", c.executeScript);
    Resolve(module, "Panorel_SetContextMenuShow", c.setContextMenuShow);
    Resolve(module, "Panorel_SetMuted", c.setMuted);
    Resolve(module, "Panorel_SetVisible", c.setVisible);
    return c;
}

// A host context: what its callback saw, how often it was released, and what it does when called.
struct Context {
    std::vector<std::wstring> seen;
    int releases = 0;
    std::function<int(const PanorelEvent&)> onEvent;
};

void __cdecl Release(void* context) { static_cast<Context*>(context)->releases++; }

int __cdecl OnEvent(void* context, const PanorelEvent* event)
{
    auto* self = static_cast<Context*>(context);
    self->seen.push_back(std::to_wstring(event->code) + L":" + (event->text ? event->text : std::to_wstring(event->value)));
    return self->onEvent ? self->onEvent(*event) : 1;
}

void __cdecl OnScript(void* context, HRESULT result, const wchar_t* json)
{
    static_cast<Context*>(context)->seen.push_back(std::to_wstring(result) + L":" + (json ? json : L"(null)"));
}

std::wstring Lines(const std::vector<std::wstring>& lines)
{
    std::wstring text;
    for (const std::wstring& line : lines) text += line + L"\n";
    return text;
}

}  // namespace

TEST_F(ReadyView, BothInterfacesShareViewsAndCallbacks)
{
    CExports c = ResolveC(panorel);
    // The view made through InitInstance is the C interface's view too.
    EXPECT_EQ(c.updateSize(window), 1);
    EXPECT_EQ(c.setVisible(window, 0), 1);
    EXPECT_TRUE(Called(L"Controller#1.put_IsVisible(0)"));
    EXPECT_EQ(c.navigate(window, L"https://www.lumorareader.com/c"), 1);
    EXPECT_TRUE(Called(L"WebView#1.Navigate(https://www.lumorareader.com/c)"));

    // A C registration replaces the C++ callback of its code only.
    Context starting;
    starting.onEvent = [](const PanorelEvent& event) { return wcscmp(event.text, L"https://ok/") == 0 ? 1 : 0; };
    ASSERT_EQ(c.setEventCallback(PANOREL_EVENT_NAVIGATION_STARTING, OnEvent, &starting, Release), 1);
    EXPECT_EQ(StandIn_RaiseNavigationStarting(view.Get(), L"https://ok/").cancel, -1);
    EXPECT_EQ(StandIn_RaiseNavigationStarting(view.Get(), L"https://no/").cancel, 1);
    StandIn_RaiseDocumentTitleChanged(view.Get(), L"still C++");
    EXPECT_EQ(Lines(starting.seen), L"0:https://ok/\n0:https://no/\n");
    EXPECT_EQ(Lines(events), L"3:still C++\n");

    // SetEventCallbackFun replaces the whole table, the C registration included: released once.
    ASSERT_TRUE(api.setEventCallbackFun(RecordingCallbacks()));
    EXPECT_EQ(starting.releases, 1);
    StandIn_RaiseNavigationStarting(view.Get(), L"https://cpp/");
    EXPECT_EQ(starting.seen.size(), 2u);
    EXPECT_EQ(events.back(), L"0:https://cpp/");
    EXPECT_EQ(starting.releases, 1);
}

TEST_F(ReadyView, CallbacksOfEitherKindCallFunctionsOfTheOther)
{
    CExports c = ResolveC(panorel);
    // A C callback removes its view through the C++ export and unregisters itself: released after
    // it has returned, not while it runs.
    Context title;
    title.onEvent = [&](const PanorelEvent& event) {
        EXPECT_TRUE(api.navigate(event.window, L"https://from-c/"));
        EXPECT_EQ(c.setEventCallback(PANOREL_EVENT_DOCUMENT_TITLE_CHANGED, nullptr, nullptr, nullptr), 1);
        EXPECT_EQ(title.releases, 0) << "not while it runs";
        return 1;
    };
    ASSERT_EQ(c.setEventCallback(PANOREL_EVENT_DOCUMENT_TITLE_CHANGED, OnEvent, &title, Release), 1);
    StandIn_RaiseDocumentTitleChanged(view.Get(), L"once");
    StandIn_RaiseDocumentTitleChanged(view.Get(), L"twice");
    EXPECT_EQ(Lines(title.seen), L"3:once\n");
    EXPECT_EQ(title.releases, 1);
    EXPECT_TRUE(Called(L"WebView#1.Navigate(https://from-c/)"));

    // A C++ callback runs a script through the C interface; its context goes after the result.
    Context script;
    EventCallbackMap callbacks;
    callbacks[WebMessageReceived] = [&](HWND w, const wchar_t*, EventPayload) {
        EXPECT_EQ(c.executeScript(w, nullptr, L"answer()", OnScript, &script, Release), 1);
        EXPECT_EQ(c.removeInstance(w), 1);
        return true;
    };
    ASSERT_TRUE(api.setEventCallbackFun(callbacks));
    StandIn_SetScriptResult(L"42");
    StandIn_RaiseWebMessage(view.Get(), L"go", true);
    EXPECT_FALSE(api.updateSize(window)) << "removed through the C interface";
    EXPECT_EQ(script.releases, 0) << "the result is still to come";
    Pump();
    EXPECT_EQ(Lines(script.seen), L"0:42\n") << "a result after removal still arrives";
    EXPECT_EQ(script.releases, 1);
}

TEST_F(PanorelHost, ViewOptionsAreReadByTheirSize)
{
    CExports c = ResolveC(panorel);
    DebugCapture log;
    HWND window = MakeWindow();
    PanorelViewOptions options{};
    options.size = sizeof options - 1;
    options.url = L"https://www.lumorareader.com/";
    EXPECT_EQ(c.initInstance(window, nullptr, &options), 0);
    EXPECT_TRUE(log.Contains("Panorel_InitInstance refused: the options' size")) << log.Text();
    EXPECT_EQ(c.removeInstance(window), 0) << "nothing was added";

    // Each field reaches the view's set-up: every flag off, and muted.
    options.size = sizeof options;
    options.muted = 1;
    ASSERT_EQ(c.initInstance(window, L"C:\\profile", &options), 1);
    Pump();
    for (const wchar_t* call : {L"Loader.CreateCoreWebView2EnvironmentWithOptions(null,C:\\profile,options,handler)",
                                L"Settings#1.put_IsStatusBarEnabled(0)", L"Settings#1.put_IsZoomControlEnabled(0)",
                                L"Settings#1.put_AreBrowserAcceleratorKeysEnabled(0)", L"WebView#1.put_IsMuted(1)",
                                L"WebView#1.Navigate(https://www.lumorareader.com/)"})
        EXPECT_TRUE(Called(call)) << call << "\n" << Lines(Calls());
    ComPtr<ICoreWebView2> view = ViewOf(window);
    EXPECT_EQ(StandIn_RaiseContextMenu(view.Get(), COREWEBVIEW2_CONTEXT_MENU_TARGET_KIND_PAGE, FALSE).handled, 1);
    view.Reset();
    EXPECT_EQ(c.removeInstance(window), 1);

    // No options: the defaults of InstanceOptions (no first page, nothing switched off).
    StandIn_ClearCalls();
    ASSERT_EQ(c.initInstance(window, nullptr, nullptr), 1);
    Pump();
    EXPECT_TRUE(CallsWith(L"put_IsStatusBarEnabled").empty());
    EXPECT_TRUE(CallsWith(L"Navigate").empty());
    EXPECT_EQ(c.isRuntimeInstalled(), 1);
}

TEST_F(PanorelHost, ContextsAreReleasedOnceAlsoWhenTheLibraryIsUnloaded)
{
    CExports c = ResolveC(panorel);
    Context refused, kept, message;
    // Refused at once: an unknown code, a script for a window without a view.
    EXPECT_EQ(c.setEventCallback(7, OnEvent, &refused, Release), 0);
    EXPECT_EQ(c.executeScript(MakeWindow(), nullptr, L"1", OnScript, &refused, Release), 0);
    EXPECT_EQ(refused.releases, 2);
    ASSERT_EQ(c.setEventCallback(PANOREL_EVENT_NAVIGATION_STARTING, OnEvent, &kept, Release), 1);
    ASSERT_EQ(c.setEventCallback(PANOREL_EVENT_WEB_MESSAGE_RECEIVED, OnEvent, &message, Release), 1);
    EXPECT_EQ(kept.releases + message.releases, 0);

    // FreeLibrary drops the registrations: each context is released, once.
    StandIn_Reset();
    ASSERT_TRUE(FreeLibrary(panorel));
    panorel = nullptr;
    EXPECT_EQ(kept.releases, 1);
    EXPECT_EQ(message.releases, 1);
    EXPECT_EQ(refused.releases, 2);
}
