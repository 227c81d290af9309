// IsRuntimeInstalled: the loader's version text decides; only "0,0,0,0", no text and a failing
// query mean no runtime.
#include "tests/webhost/panorel_host.h"

TEST_F(PanorelHost, RuntimeIsInstalledUnlessTheVersionTextSaysOtherwise)
{
    const struct {
        const wchar_t* version;
        bool installed;
    } cases[] = {
        {L"0,0,0,0", false},
        {L"", false},
        {nullptr, false},
        {L"0,0,0,0 ", true},      // any difference at all counts as a version
        {L"0.0.0.0", true},
        {L"0,0,0", true},
        {L" 0,0,0,0", true},
        {L"0,0,0,0,0", true},
        {L"122.0.2365.92", true},  // no minimum version is asked for
        {L"86.0.622.38", true},
        {L"1", true},
    };
    for (const auto& c : cases) {
        StandIn_SetVersion(c.version);
        EXPECT_EQ(api.isRuntimeInstalled(), c.installed) << (c.version ? c.version : L"(null)");
    }
    EXPECT_TRUE(Called(L"Loader.GetAvailableCoreWebView2BrowserVersionString(null)")) << "the installed runtime is asked";
}

TEST_F(PanorelHost, FailingVersionQueryMeansNoRuntime)
{
    for (HRESULT failure : {HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), E_FAIL, E_OUTOFMEMORY}) {
        StandIn_FailCall(L"Loader.GetAvailableCoreWebView2BrowserVersionString", failure);
        EXPECT_FALSE(api.isRuntimeInstalled());
    }
    StandIn_FailCall(L"Loader.GetAvailableCoreWebView2BrowserVersionString", S_OK);
    EXPECT_TRUE(api.isRuntimeInstalled());
    // The question touches no view: it may come before anything else and changes nothing.
    EXPECT_TRUE(CallsWith(L"CreateCoreWebView2Environment").empty());
}
