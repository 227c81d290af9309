// The uninstall report handed to the reader: what the reader decodes from its argument.
#include <gtest/gtest.h>
#include <windows.h>
#include <shlobj.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/run/app_state.h"
#include "app/steps/uninstall_report.h"
#include "base/text/strings.h"
#include "base/win/handles.h"
#include "base/win/system_info.h"
#include "tests/app/uninstall_test_support.h"
#include "tests/support/debug_capture.h"
#include "tests/support/test_env.h"

using namespace uninstall_test;

namespace {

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
        // Only the first 20 bytes go into the trace, so the 600-character token does not flood the
        // output.
        SCOPED_TRACE(Utf8(c.token).substr(0, 20));
        UniqueWStr arguments(BuildReportArguments(c.token, c.reasons));
        ASSERT_TRUE(arguments);
        // A quoted program name is put before the arguments, as the reader's command line carries
        // it.
        std::string request = DecodeReportCommandLine("\"reader\" " + Utf8(arguments.get()), "reader");
        // The long case's expected request is built here, since it is too long to write out in the
        // table.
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
    // RemoveDirectoryW removes only an empty folder, so a roaming folder already holding files
    // stays and only an empty one is recreated by the call.
    RemoveDirectoryW(folder.c_str());

    UniqueWStr path(GetReportTokenPath());

    ASSERT_TRUE(path);
    EXPECT_EQ(std::wstring(path.get()), folder + L"\\Lumora.key");
    DWORD attributes = GetFileAttributesW(folder.c_str());
    EXPECT_TRUE(attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY));
    if (!existed) RemoveDirectoryW(folder.c_str());
}

// The reader runs without the process's elevation, in the installation folder, and the
// uninstall waits for it only so long (the bound shortened here).
TEST(UninstallReport, TheReaderRunsInTheInstallationFolderAndIsWaitedForBoundedly)
{
    LoadOptionalFunctions();
    ScratchDir install(L"report-install");
    ASSERT_TRUE(CopyFileW(TestBinPath(L"Lumora.exe").c_str(), (install / L"Lumora.exe").c_str(), FALSE));
    UniqueWStr tokenPath(GetReportTokenPath());
    ASSERT_TRUE(tokenPath);
    std::string savedToken = ReadTextFile(tokenPath.get());
    // The token file's earlier content is saved and written back afterwards; a file that did not
    // exist before is deleted.
    bool hadToken = PathExistsW(tokenPath.get());
    ASSERT_TRUE(WriteTextFile(tokenPath.get(), "tok-bounded"));
    StandInRecord record(install / L"record.txt");
    // The reader is kept running for a minute against a 500 ms wait, so the wait has to give up;
    // the record then has no "ended" line, and the log reports the timeout.
    EnvScope linger(L"LUMORA_STANDIN_LINGER_MS", L"60000");
    EnvScope recordFolder(L"LUMORA_STANDIN_RECORD_CWD", L"1");
    g_app.installDir = WStrDup(install.path().c_str());
    g_app.reasons = nullptr;
    SetReaderWaitMilliseconds(500);
    DebugCapture log;
    // The calling thread's working folder is somewhere the reader must not inherit.
    wchar_t previous[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, previous);
    // The test binaries folder becomes the working folder, so a reader that inherited it would
    // record the wrong cwd line.
    SetCurrentDirectoryW(TestBinDir().c_str());

    SendUninstallReport();

    SetCurrentDirectoryW(previous);
    SetReaderWaitMilliseconds(0);
    std::vector<std::string> lines = record.Lines();
    for (DWORD id : ProcessesNamed(L"Lumora.exe")) {
        UniqueHandle process(OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, id));
        if (process && TerminateProcess(process.get(), 0)) WaitForSingleObject(process.get(), 10000);
    }
    if (hadToken)
        WriteTextFile(tokenPath.get(), savedToken);
    else
        DeleteFileW(tokenPath.get());
    free(g_app.installDir);
    g_app.installDir = nullptr;

    ASSERT_GE(lines.size(), 2u) << "the reader was not started";
    // The record's first line is the reader's command line after an 8-character prefix; its second
    // is the reader's working folder.
    EXPECT_EQ(DecodeReportCommandLine(lines[0].substr(8), Utf8(install / L"Lumora.exe")),
              "act=remove&token=tok-bounded&reason=(null)&version=2.12.71");
    EXPECT_EQ("cwd=" + Utf8(install.path()), lines[1]);
    EXPECT_EQ(lines.end(), std::find(lines.begin(), lines.end(), "ended")) << "the uninstall waited for the reader's end";
    EXPECT_TRUE(log.Contains("The reader has not ended within")) << log.Text();
    // Either of the two non-elevated modes is accepted, but never the process's full rights.
    EXPECT_TRUE(log.Contains("Step \"reader\" runs with the desktop user's rights") ||
                log.Contains("Step \"reader\" runs with the process's rights without administrators"))
        << log.Text();
    EXPECT_FALSE(log.Contains("Step \"reader\" runs with the process's own rights")) << log.Text();
}

}  // namespace
