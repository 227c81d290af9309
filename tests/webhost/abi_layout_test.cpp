// Our WebView2 declarations against the facts they were written from: every IID, and the vtable
// slot of every method as the compiler lays it out (inherited chains included).
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <string>

#include "tests/webhost/webview2_abi_table.h"

namespace {

std::string IidText(const IID& iid)
{
    wchar_t wide[40];
    StringFromGUID2(iid, wide, 40);
    std::string text;
    for (const wchar_t* p = wide + 1; *p && *p != L'}'; ++p) text += static_cast<char>(std::tolower(*p));
    return text;
}

}  // namespace

TEST(WebView2Abi, EveryInterfaceIdMatches)
{
    for (const AbiInterfaceFact& fact : kAbiInterfaces) EXPECT_EQ(IidText(*fact.declared), fact.iid) << fact.name;
    // ComPtr::As and QueryInterface helpers find the same ids through __uuidof.
    EXPECT_TRUE(IsEqualIID(__uuidof(ICoreWebView2_15), IID_ICoreWebView2_15));
    EXPECT_TRUE(IsEqualIID(__uuidof(ICoreWebView2Settings5), IID_ICoreWebView2Settings5));
    EXPECT_TRUE(IsEqualIID(__uuidof(ICoreWebView2Frame2), IID_ICoreWebView2Frame2));
}

TEST(WebView2Abi, EveryMethodSitsInItsSlot)
{
    int checked = 0;
    for (const AbiSlotFact& fact : kAbiSlots) {
        EXPECT_EQ(fact.declaredSlot(), fact.slot) << fact.interfaceName << "::" << fact.method;
        ++checked;
    }
    EXPECT_EQ(checked, 1715);  // every method of every interface, bases included
}

TEST(WebView2Abi, ValueTypesHaveTheRuntimeSizes)
{
    EXPECT_EQ(sizeof(COREWEBVIEW2_KEY_EVENT_KIND), 4u);
    EXPECT_EQ(sizeof(COREWEBVIEW2_CONTEXT_MENU_TARGET_KIND), 4u);
    EXPECT_EQ(sizeof(COREWEBVIEW2_FAVICON_IMAGE_FORMAT), 4u);
    EXPECT_EQ(sizeof(EventRegistrationToken), 8u);
    EXPECT_EQ(COREWEBVIEW2_KEY_EVENT_KIND_SYSTEM_KEY_DOWN, 2);
    EXPECT_EQ(COREWEBVIEW2_CONTEXT_MENU_TARGET_KIND_PAGE, 0);
    EXPECT_EQ(COREWEBVIEW2_FAVICON_IMAGE_FORMAT_PNG, 0);
}
