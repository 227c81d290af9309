// The options object the library hands to the runtime with each environment request: its values
// and the accessor rules the runtime relies on, read through the object the stand-in received.
#include <objbase.h>

#include "tests/webhost/panorel_host.h"
#include "tests/webhost/standin/webview2_stubs.h"

namespace {

const wchar_t kOptionsLine[] =
    L"Loader.options(AdditionalBrowserArguments=--allow-file-access-from-files;Language=null;"
    L"TargetCompatibleBrowserVersion=122.0.2365.46;AllowSingleSignOnUsingOSPrimaryAccount=0;"
    L"ExclusiveUserDataFolderAccess=0;IsCustomCrashReportingEnabled=0;CustomSchemeRegistrations=0,null;"
    L"EnableTrackingPrevention=1;AreBrowserExtensionsEnabled=0)";

// A scheme registration of the host's making, counting its references.
class SchemeRegistration final : public ICoreWebView2CustomSchemeRegistrationStub {
public:
    // Answers IUnknown and the registration interface with itself plus an added reference. For any
    // other interface it clears the out pointer and returns E_NOINTERFACE, as COM requires.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override
    {
        if (!object) return E_POINTER;
        *object = nullptr;
        if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, IID_ICoreWebView2CustomSchemeRegistration))
            return E_NOINTERFACE;
        *object = this;
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
    ULONG STDMETHODCALLTYPE Release() override { return --refs; }  // lives on the test's stack
    // Starts at 1 for the test's own hold. So 2 after SetCustomSchemeRegistrations means one
    // reference held by the options, and 3 means one more for a handed-out list entry.
    ULONG refs = 1;

protected:
    // Every other method of the registration answers E_NOTIMPL; the tests here only store the
    // pointers and read them back.
    HRESULT Unimplemented(const char*) override { return E_NOTIMPL; }
};

// DidAlloc returns 1 only for a block the COM task allocator gave out, so this tells a CoTaskMem
// copy apart from a pointer into the object's own storage.
bool FromCoTaskMem(void* p)
{
    ComPtr<IMalloc> allocator;
    return SUCCEEDED(CoGetMalloc(1, allocator.GetAddressOf())) && allocator->DidAlloc(p) == 1;
}

class EnvironmentOptionsTest : public PanorelHost {
protected:
    // Returning after a fatal failure in PanorelHost::SetUp keeps the rest of this set-up from
    // running on a half-made fixture.
    void SetUp() override
    {
        PanorelHost::SetUp();
        if (HasFatalFailure()) return;
        StandIn_FailCall(L"Loader.CreateCoreWebView2EnvironmentWithOptions", E_FAIL);  // only the options matter here
        InstanceOptions instance;
        api.initInstance(MakeWindow(), nullptr, instance);
        options = Adopt(StandIn_LastOptions());
        ASSERT_TRUE(options);
    }
    void TearDown() override
    {
        options.Reset();  // the object's code goes with the library
        PanorelHost::TearDown();
    }
    ComPtr<ICoreWebView2EnvironmentOptions> options;
};

}  // namespace

// InitInstance passes the user data folder through unchanged, and null as null, while the first
// argument of the request stays null.
TEST_F(PanorelHost, EnvironmentRequestCarriesTheUserDataFolderAndTheOptions)
{
    const struct {
        const wchar_t* folder;
        const wchar_t* expected;
    } cases[] = {
        {L"C:\\Users\\reader\\AppData\\Local\\Lumora\\Lumora.WebView2",
         L"Loader.CreateCoreWebView2EnvironmentWithOptions(null,C:\\Users\\reader\\AppData\\Local\\Lumora\\Lumora.WebView2,"
         L"options,handler)"},
        {nullptr, L"Loader.CreateCoreWebView2EnvironmentWithOptions(null,null,options,handler)"},
    };
    for (const auto& c : cases) {
        // Cleared for each case, so calls[0] is this case's request and not one left from the last
        // case.
        StandIn_ClearCalls();
        InstanceOptions instance;
        instance.url = L"https://www.lumorareader.com/";
        EXPECT_TRUE(api.initInstance(MakeWindow(), c.folder, instance));
        std::vector<std::wstring> calls = Calls();
        // The request is all that happens inside InitInstance; the rest waits for the message loop.
        ASSERT_EQ(calls.size(), 2u);
        EXPECT_EQ(calls[0], c.expected);
        EXPECT_EQ(calls[1], kOptionsLine);
        // Lets the pending creation finish before the next case starts another one.
        Pump();
    }
}

TEST_F(EnvironmentOptionsTest, LibraryKeepsNoReferenceAndAnswersItsSixInterfaces)
{
    // The stand-in's reference and ours: the library let go of its own right after the request.
    EXPECT_EQ(options->AddRef(), 3u);
    EXPECT_EQ(options->Release(), 2u);

    const IID* answered[] = {&IID_ICoreWebView2EnvironmentOptions,  &IID_ICoreWebView2EnvironmentOptions2,
                             &IID_ICoreWebView2EnvironmentOptions3, &IID_ICoreWebView2EnvironmentOptions4,
                             &IID_ICoreWebView2EnvironmentOptions5, &IID_ICoreWebView2EnvironmentOptions6};
    ComPtr<IUnknown> identity;
    // The pointer returned for IUnknown is the object's identity, and COM requires every interface
    // of one object to give back this same pointer.
    ASSERT_EQ(options->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(identity.GetAddressOf())), S_OK);
    for (const IID* iid : answered) {
        ComPtr<IUnknown> typed;
        ASSERT_EQ(options->QueryInterface(*iid, reinterpret_cast<void**>(typed.GetAddressOf())), S_OK);
        ComPtr<IUnknown> back;
        ASSERT_EQ(typed->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(back.GetAddressOf())), S_OK);
        EXPECT_EQ(back.Get(), identity.Get()) << "one object behind every interface";
    }
    const IID* refused[] = {&IID_ICoreWebView2, &IID_ICoreWebView2Settings, &IID_ICoreWebView2CustomSchemeRegistration};
    for (const IID* iid : refused) {
        // Preset to a non-null value so the check can see that a refusal clears the out pointer.
        void* object = reinterpret_cast<void*>(1);
        EXPECT_EQ(options->QueryInterface(*iid, &object), E_NOINTERFACE);
        EXPECT_EQ(object, nullptr);
    }
    // A null out pointer is refused instead of being written to.
    EXPECT_EQ(options->QueryInterface(IID_ICoreWebView2EnvironmentOptions2, nullptr), E_POINTER);
}

TEST_F(EnvironmentOptionsTest, StringAccessorsHandOutFreshCoTaskMemCopies)
{
    using Getter = HRESULT (STDMETHODCALLTYPE ICoreWebView2EnvironmentOptions::*)(LPWSTR*);
    using Setter = HRESULT (STDMETHODCALLTYPE ICoreWebView2EnvironmentOptions::*)(LPCWSTR);
    // Language starts unset; the other two start with the values shown in kOptionsLine.
    const struct {
        const char* name;
        Getter get;
        Setter put;
        const wchar_t* initial;
    } properties[] = {
        {"AdditionalBrowserArguments", &ICoreWebView2EnvironmentOptions::get_AdditionalBrowserArguments,
         &ICoreWebView2EnvironmentOptions::put_AdditionalBrowserArguments, L"--allow-file-access-from-files"},
        {"Language", &ICoreWebView2EnvironmentOptions::get_Language, &ICoreWebView2EnvironmentOptions::put_Language, nullptr},
        {"TargetCompatibleBrowserVersion", &ICoreWebView2EnvironmentOptions::get_TargetCompatibleBrowserVersion,
         &ICoreWebView2EnvironmentOptions::put_TargetCompatibleBrowserVersion, L"122.0.2365.46"},
    };
    for (const auto& p : properties) {
        SCOPED_TRACE(p.name);
        ICoreWebView2EnvironmentOptions* o = options.Get();
        LPWSTR first = nullptr;
        LPWSTR second = nullptr;
        ASSERT_EQ((o->*p.get)(&first), S_OK);
        // Two reads of the same property must give distinct buffers, and each is the caller's to
        // free.
        ASSERT_EQ((o->*p.get)(&second), S_OK);
        if (p.initial) {
            ASSERT_NE(first, nullptr);
            EXPECT_STREQ(first, p.initial);
            EXPECT_NE(first, second) << "each call hands out its own copy";
            EXPECT_TRUE(FromCoTaskMem(first));
        } else {
            EXPECT_EQ(first, nullptr) << "unset";
        }
        // CoTaskMemFree accepts null, so this also covers the unset Language.
        CoTaskMemFree(first);
        CoTaskMemFree(second);

        // The same text goes into all three properties; only the round trip is checked, not
        // whether the value makes sense.
        wchar_t value[] = L"fr-FR";
        ASSERT_EQ((o->*p.put)(value), S_OK);
        value[0] = L'X';  // the object keeps a copy, not the caller's buffer
        LPWSTR read = nullptr;
        ASSERT_EQ((o->*p.get)(&read), S_OK);
        EXPECT_STREQ(read, L"fr-FR");
        CoTaskMemFree(read);

        ASSERT_EQ((o->*p.put)(nullptr), S_OK);
        // Preset to a non-null value, so a getter that wrote nothing would fail the check.
        read = reinterpret_cast<LPWSTR>(1);
        ASSERT_EQ((o->*p.get)(&read), S_OK);
        EXPECT_EQ(read, nullptr) << "null clears the property";

        // A null out pointer gets E_POINTER, as for the other getters.
        EXPECT_EQ((o->*p.get)(nullptr), E_POINTER);
    }
}

TEST_F(EnvironmentOptionsTest, BooleanAccessorsStoreAndReport)
{
    ComPtr<ICoreWebView2EnvironmentOptions2> o2;
    ComPtr<ICoreWebView2EnvironmentOptions3> o3;
    ComPtr<ICoreWebView2EnvironmentOptions5> o5;
    ComPtr<ICoreWebView2EnvironmentOptions6> o6;
    ASSERT_EQ(options.As(&o2), S_OK);
    ASSERT_EQ(options.As(&o3), S_OK);
    ASSERT_EQ(options.As(&o5), S_OK);
    ASSERT_EQ(options.As(&o6), S_OK);
    const struct {
        const char* name;
        // std::function holds each accessor because the five properties live on five different
        // interfaces, which a single member-pointer type could not cover.
        std::function<HRESULT(BOOL*)> get;
        std::function<HRESULT(BOOL)> put;
        BOOL initial;
    } properties[] = {
        {"AllowSingleSignOnUsingOSPrimaryAccount", [&](BOOL* v) { return options->get_AllowSingleSignOnUsingOSPrimaryAccount(v); },
         [&](BOOL v) { return options->put_AllowSingleSignOnUsingOSPrimaryAccount(v); }, FALSE},
        {"ExclusiveUserDataFolderAccess", [&](BOOL* v) { return o2->get_ExclusiveUserDataFolderAccess(v); },
         [&](BOOL v) { return o2->put_ExclusiveUserDataFolderAccess(v); }, FALSE},
        {"IsCustomCrashReportingEnabled", [&](BOOL* v) { return o3->get_IsCustomCrashReportingEnabled(v); },
         [&](BOOL v) { return o3->put_IsCustomCrashReportingEnabled(v); }, FALSE},
        {"EnableTrackingPrevention", [&](BOOL* v) { return o5->get_EnableTrackingPrevention(v); },
         [&](BOOL v) { return o5->put_EnableTrackingPrevention(v); }, TRUE},
        {"AreBrowserExtensionsEnabled", [&](BOOL* v) { return o6->get_AreBrowserExtensionsEnabled(v); },
         [&](BOOL v) { return o6->put_AreBrowserExtensionsEnabled(v); }, FALSE},
    };
    for (const auto& p : properties) {
        SCOPED_TRACE(p.name);
        // 7 is neither TRUE nor FALSE, so a getter that wrote nothing would fail the check.
        BOOL value = 7;
        ASSERT_EQ(p.get(&value), S_OK);
        EXPECT_EQ(value, p.initial);
        // Writing the opposite of the starting value shows the put was stored and not just a fixed
        // value read back.
        ASSERT_EQ(p.put(!p.initial), S_OK);
        ASSERT_EQ(p.get(&value), S_OK);
        EXPECT_EQ(value, !p.initial);
        EXPECT_EQ(p.get(nullptr), E_POINTER);
    }
}

TEST_F(EnvironmentOptionsTest, SchemeRegistrationsAreHeldByReference)
{
    ComPtr<ICoreWebView2EnvironmentOptions4> o4;
    ASSERT_EQ(options.As(&o4), S_OK);
    UINT32 count = 5;
    // Both outputs are preset to junk, so the empty answer must actively write 0 and null.
    ICoreWebView2CustomSchemeRegistration** list = reinterpret_cast<ICoreWebView2CustomSchemeRegistration**>(1);
    ASSERT_EQ(o4->GetCustomSchemeRegistrations(&count, &list), S_OK);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(o4->GetCustomSchemeRegistrations(nullptr, &list), E_POINTER);
    EXPECT_EQ(o4->GetCustomSchemeRegistrations(&count, nullptr), E_POINTER);

    SchemeRegistration first, second;
    ICoreWebView2CustomSchemeRegistration* given[] = {&first, &second};
    // The options object takes a reference on each entry, so refs goes from 1 to 2.
    ASSERT_EQ(o4->SetCustomSchemeRegistrations(2, given), S_OK);
    EXPECT_EQ(first.refs, 2u);
    EXPECT_EQ(second.refs, 2u);

    ASSERT_EQ(o4->GetCustomSchemeRegistrations(&count, &list), S_OK);
    ASSERT_EQ(count, 2u);
    ASSERT_NE(list, nullptr);
    // The array itself is CoTaskMem; below, the caller releases each entry and then frees the
    // array.
    EXPECT_TRUE(FromCoTaskMem(list));
    EXPECT_EQ(list[0], &first);
    EXPECT_EQ(list[1], &second);
    EXPECT_EQ(first.refs, 3u) << "each handed-out entry carries a reference";
    // Gives back the reference each handed-out entry carried, returning both counts to 2 before
    // the array is freed.
    list[0]->Release();
    list[1]->Release();
    CoTaskMemFree(list);

    // Replacing the registrations lets go of the old ones.
    ICoreWebView2CustomSchemeRegistration* only[] = {&second};
    ASSERT_EQ(o4->SetCustomSchemeRegistrations(1, only), S_OK);
    // first was dropped, and second, present in both lists, is held once by the options, not
    // twice.
    EXPECT_EQ(first.refs, 1u);
    EXPECT_EQ(second.refs, 2u);
    // A null list with a count of 1 is refused with E_POINTER.
    EXPECT_EQ(o4->SetCustomSchemeRegistrations(1, nullptr), E_POINTER);
    EXPECT_EQ(second.refs, 2u) << "a refused call changes nothing";

    // The last release of the options object releases what it holds.
    o4.Reset();
    options.Reset();
    StandIn_Reset();
    EXPECT_EQ(second.refs, 1u);
}
