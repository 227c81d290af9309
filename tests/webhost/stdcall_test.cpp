// The runtime's calling convention as a 32-bit process sees it. The runtime's functions and
// methods are __stdcall: arguments pushed right to left, the callee removes them (and `this`),
// structures such as RECT and the 64-bit EventRegistrationToken passed by value on the stack. A
// mismatch there corrupts the stack without a word, so every call here goes through a thunk
// written from that rule alone (StandIn_CallStdcall), not through our declarations, and checks
// the stack and the callee-saved registers. The stand-in's objects are built from the same
// declarations as Panorel.dll, so what holds for them holds for the library's calls; the other
// direction, the runtime calling the library's handlers, is checked by the stand-in on every
// event and completion (StandInFaults::stackFaults).
#include <atomic>

#include "tests/webhost/view_fixture.h"
#include "tests/webhost/webview2_abi_table.h"

#if defined(__i386__)

namespace {

struct StdcallResult {
    int32_t imbalance;
    HRESULT result;
};

StdcallResult CallStdcall(const void* function, std::initializer_list<uint32_t> words)
{
    StdcallResult call{0, E_UNEXPECTED};
    call.imbalance = StandIn_CallStdcall(function, words.begin(), static_cast<uint32_t>(words.size()), &call.result);
    return call;
}

template <typename T> uint32_t Word(T value)
{
    static_assert(sizeof(T) == 4, "32-bit stack slot");
    if constexpr (std::is_pointer<T>::value) return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(value));
    else return static_cast<uint32_t>(value);
}

template <typename Interface, typename Method>
const void* Slot(Interface* object, Method method)
{
    return (*reinterpret_cast<void* const* const*>(object))[VtableSlotOf(method)];
}

HRESULT __cdecl CdeclTwo(void*, void*) { return S_FALSE; }
HRESULT __stdcall StdcallTwo(void*, void*) { return S_FALSE; }

// A host-made NavigationStarting handler that keeps what it was called with.
class NavigationWatcher final : public ICoreWebView2NavigationStartingEventHandler {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override
    {
        if (!object) return E_POINTER;
        *object = IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_ICoreWebView2NavigationStartingEventHandler) ? this : nullptr;
        if (!*object) return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
    ULONG STDMETHODCALLTYPE Release() override { return --refs; }
    HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender, ICoreWebView2NavigationStartingEventArgs* args) override
    {
        ++calls;
        lastSender = sender;
        if (args) args->get_Uri(&uri);
        return S_OK;
    }
    std::atomic<ULONG> refs{1};
    int calls = 0;
    ICoreWebView2* lastSender = nullptr;
    LPWSTR uri = nullptr;
};

}  // namespace

TEST(Stdcall, TheThunkTellsACallerCleanedFunctionFromACalleeCleanedOne)
{
    StdcallResult callee = CallStdcall(reinterpret_cast<const void*>(&StdcallTwo), {1, 2});
    EXPECT_EQ(callee.imbalance, 0);
    EXPECT_EQ(callee.result, S_FALSE);
    EXPECT_EQ(CallStdcall(reinterpret_cast<const void*>(&CdeclTwo), {1, 2}).imbalance, -8) << "a cdecl callee leaves its 8 bytes";
}

TEST_F(PanorelHost, LoaderFunctionsAreStdcallUnderTheirUndecoratedNames)
{
    // Panorel.dll imports them by these names (its import table is checked from the outside).
    HMODULE loader = GetModuleHandleW(L"WebView2Loader.dll");
    ASSERT_NE(loader, nullptr);
    auto version = reinterpret_cast<const void*>(GetProcAddress(loader, "GetAvailableCoreWebView2BrowserVersionString"));
    auto create = reinterpret_cast<const void*>(GetProcAddress(loader, "CreateCoreWebView2EnvironmentWithOptions"));
    ASSERT_TRUE(version && create);
    EXPECT_EQ(GetProcAddress(loader, "GetAvailableCoreWebView2BrowserVersionString@8"), nullptr);

    LPWSTR text = nullptr;
    StdcallResult asked = CallStdcall(version, {Word(L"C:\\Edge"), Word(&text)});
    EXPECT_EQ(asked.imbalance, 0) << "8 bytes of arguments removed by the callee";
    EXPECT_EQ(asked.result, S_OK);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, L"122.0.2365.92");
    CoTaskMemFree(text);

    StdcallResult created = CallStdcall(create, {Word(L"C:\\Edge"), Word(L"C:\\Data"), Word(static_cast<void*>(nullptr)),
                                                 Word(static_cast<void*>(nullptr))});
    EXPECT_EQ(created.imbalance, 0) << "16 bytes of arguments removed by the callee";
    EXPECT_EQ(created.result, E_POINTER) << "no completion handler";
    EXPECT_TRUE(Called(L"Loader.GetAvailableCoreWebView2BrowserVersionString(C:\\Edge)"));
    EXPECT_TRUE(Called(L"Loader.CreateCoreWebView2EnvironmentWithOptions(C:\\Edge,C:\\Data,null,null)"));
}

TEST_F(ReadyView, RectanglesAndTokensTravelByValueOnTheStack)
{
    // put_Bounds(RECT): this plus four 32-bit fields, 20 bytes removed by the callee.
    StdcallResult put =
        CallStdcall(Slot(controller.Get(), &ICoreWebView2Controller::put_Bounds), {Word(controller.Get()), 11, 22, 333, 444});
    EXPECT_EQ(put.imbalance, 0);
    EXPECT_TRUE(Called(L"Controller#1.put_Bounds(11,22,333,444)"));
    RECT bounds{};
    StdcallResult got = CallStdcall(Slot(controller.Get(), &ICoreWebView2Controller::get_Bounds), {Word(controller.Get()), Word(&bounds)});
    EXPECT_EQ(got.imbalance, 0);
    EXPECT_EQ(bounds.left + bounds.top * 10 + bounds.right * 100 + bounds.bottom * 1000, 11 + 220 + 33300 + 444000);

    // add_: the runtime writes a 64-bit token through the pointer; remove_ takes it back by value
    // as two stack words, the low half first.
    NavigationWatcher watcher;
    EventRegistrationToken token{};
    ICoreWebView2NavigationStartingEventHandler* handler = &watcher;
    StdcallResult added =
        CallStdcall(Slot(view.Get(), &ICoreWebView2::add_NavigationStarting), {Word(view.Get()), Word(handler), Word(&token)});
    EXPECT_EQ(added.imbalance, 0);
    EXPECT_EQ(added.result, S_OK);
    watcher.Release();  // as the library does: the runtime's reference keeps the handler
    const uint32_t low = static_cast<uint32_t>(token.value), high = static_cast<uint32_t>(token.value >> 32);
    EXPECT_TRUE(low != 0 && high != 0 && low != high) << "both halves written";
    StandInOutcome both = StandIn_RaiseNavigationStarting(view.Get(), L"https://a/");
    EXPECT_EQ(both.handlers, 2) << "the library's handler and ours";
    EXPECT_EQ(watcher.calls, 1);
    EXPECT_EQ(watcher.lastSender, view.Get());
    ASSERT_NE(watcher.uri, nullptr);
    EXPECT_STREQ(watcher.uri, L"https://a/");
    CoTaskMemFree(watcher.uri);

    StdcallResult removed = CallStdcall(Slot(view.Get(), &ICoreWebView2::remove_NavigationStarting), {Word(view.Get()), low, high});
    EXPECT_EQ(removed.imbalance, 0) << "this plus 8 bytes of token";
    wchar_t expected[64];
    swprintf(expected, 64, L"WebView#1.remove_NavigationStarting(0x%08X%08X)", high, low);
    EXPECT_TRUE(Called(expected)) << expected;
    EXPECT_EQ(StandIn_RaiseNavigationStarting(view.Get(), L"https://b/").handlers, 1) << "ours is gone, the library's stays";
    EXPECT_EQ(watcher.calls, 1);
    EXPECT_EQ(watcher.refs, 0u) << "the runtime let go of ours";
}

#endif
