// The uninstall report handed to the reader: what the reader decodes from its argument.
#include <gtest/gtest.h>
#include <windows.h>
#include <shlobj.h>

#include <string>

#include "app/uninstall_report.h"
#include "base/handles.h"
#include "base/system_info.h"
#include "tests/app/uninstall_test_support.h"

using namespace uninstall_test;

namespace {

// Each case goes through BuildReportArguments, then DecodeReportCommandLine, which strips the
// quoted reader and two Decode64 layers, so the comparison is against the plain request text.
TEST(UninstallReport, ArgumentsDecodeToTheRequest)
{
    const std::wstring longToken(600, L'x');  // takes the formatter past its first buffer
    struct {
        const wchar_t* token;
        const wchar_t* reasons;
        const char* request;
    } cases[] = {
        {L"tok-5f3a9c", nullptr, "act=remove&token=tok-5f3a9c&reason=(null)&version=2.12.71"},  // silent run
        {L"tok-5f3a9c", L"", "act=remove&token=tok-5f3a9c&reason=&version=2.12.71"},           // nothing ticked
        {L"tok-5f3a9c", L"2,5,", "act=remove&token=tok-5f3a9c&reason=2,5,&version=2.12.71"},
        {L"a b&c=d\r\n", L"1,2,3,4,5,", "act=remove&token=a b&c=d\r\n&reason=1,2,3,4,5,&version=2.12.71"},
        {longToken.c_str(), L"1,", nullptr},
    };
    for (const auto& c : cases) {
        // Only the first 20 UTF-8 bytes of the token are traced, so a failure names its case
        // without printing the whole 600-character token.
        SCOPED_TRACE(Utf8(c.token).substr(0, 20));
        UniqueWStr arguments(BuildReportArguments(c.token, c.reasons));
        ASSERT_TRUE(arguments);
        // The quoted reader name in this command line must match the head that the decoder is told
        // to expect.
        std::string request = DecodeReportCommandLine("\"reader\" " + Utf8(arguments.get()), "reader");
        // A null request marks the long-token case, whose expectation is built here rather than
        // written into the table.
        std::string expected = c.request ? c.request
                                         : "act=remove&token=" + std::string(600, 'x') + "&reason=1,&version=2.12.71";
        EXPECT_EQ(request, expected);
    }
}

TEST(UninstallReport, TokenPathIsInTheRoamingFolderWhichItCreates)
{
    LoadOptionalFunctions();
    wchar_t appData[MAX_PATH];
    ASSERT_EQ(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, appData), S_OK);
    const std::wstring folder = std::wstring(appData) + L"\\Lumora";
    bool existed = GetFileAttributesW(folder.c_str()) != INVALID_FILE_ATTRIBUTES;
    // Removing the folder only succeeds when it is empty; clearing it lets the call below show
    // that it creates the folder.
    RemoveDirectoryW(folder.c_str());

    UniqueWStr path(GetReportTokenPath());

    ASSERT_TRUE(path);
    EXPECT_EQ(std::wstring(path.get()), folder + L"\\Lumora.key");
    DWORD attributes = GetFileAttributesW(folder.c_str());
    EXPECT_TRUE(attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY));
    // Only a folder this test created is removed again, so a folder the user already had stays.
    if (!existed) RemoveDirectoryW(folder.c_str());
}

}  // namespace
