/*
 * Tests process launching and the admin-membership check. The fixture copies a helper program,
 * which records what it was started with into the file named by RECORD_ARGS_FILE, into a folder
 * whose path contains spaces. `Run` clears the old record, launches the program, waits for it and
 * returns the new record. The launch tests check the command-line quoting, waiting versus
 * returning at once, the exit code and null results. The last test impersonates a token without
 * Administrators and checks that `IsAdminMember` follows the thread's token.
 */
#include "base/identity/process.h"

#include <gtest/gtest.h>

#include <string>

#include "base/win/handles.h"
#include "tests/support/test_env.h"
#include "tests/support/token_helpers.h"

namespace {
// Makes two calls: the first, with no buffer, returns the UTF-8 byte count and the second fills a
// string of that size. An empty input gives 0 bytes and an empty string.
std::string Utf8(const std::wstring& text)
{
    int bytes = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), (int)text.size(), nullptr, 0, nullptr, nullptr);
    std::string out(bytes, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), (int)text.size(), &out[0], bytes, nullptr, nullptr);
    return out;
}

// record_args.exe copied to a folder with spaces, with a decoy where an unquoted command line
// would look first ("<scratch>\dir.exe" for "<scratch>\dir with spaces\...").
class LaunchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::wstring folder = dir / L"dir with spaces";
        ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
        program = folder + L"\\record args.exe";
        ASSERT_TRUE(CopyFileW(TestBinPath(L"record_args.exe").c_str(), program.c_str(), FALSE));
        ASSERT_TRUE(CopyFileW(TestBinPath(L"record_args.exe").c_str(), (dir / L"dir.exe").c_str(), FALSE));
        record = dir / L"record.txt";
        // Each test reads the program's record back from this path.
        SetEnvironmentVariableW(L"RECORD_ARGS_FILE", record.c_str());
    }
    void TearDown() override
    {
        // Clearing all three variables keeps a sleep or exit code set by one test out of the next
        // test's launches.
        for (const wchar_t* name : {L"RECORD_ARGS_FILE", L"RECORD_ARGS_SLEEP_MS", L"RECORD_ARGS_EXIT_CODE"})
            SetEnvironmentVariableW(name, nullptr);
    }
    // Runs the program to its end and returns what it recorded.
    std::string Run(const wchar_t* arguments)
    {
        // Deleting the old record first means a launch that wrote nothing reads back as empty, not
        // as an earlier run's text.
        DeleteFileW(record.c_str());
        UniqueHandle process(LaunchProcess(program.c_str(), arguments, true));
        EXPECT_TRUE(process);
        return ReadTextFile(record);
    }

    ScratchDir dir{L"launch"};
    std::wstring program, record;
};
}  // namespace

TEST_F(LaunchTest, StartsExactlyThatProgramWithArgumentsUnchanged)
{
    std::string quoted = "\"" + Utf8(program) + "\"";
    std::string self = Utf8(program) + "\n";
    // A null argument gives just the quoted path, while an empty one still adds a separating
    // space, so "" and null stay distinguishable. Embedded quotes, doubled spaces and non-ASCII
    // text must arrive byte for byte.
    struct Case {
        const wchar_t* arguments;
        std::string commandLine;
    } cases[] = {
        {nullptr, quoted},
        {L"/s", quoted + " /s"},
        {L"/d \"C:\\Program Files\\Lumora\\\"  two  spaces", quoted + " /d \"C:\\Program Files\\Lumora\\\"  two  spaces"},
        {L"", quoted + " "},
        {L"\u4e2d\u6587 text", quoted + " " + Utf8(L"\u4e2d\u6587 text")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.commandLine);
        // The record holds the program's own path on one line, then its full command line on the
        // next.
        EXPECT_EQ(self + c.commandLine + "\n", Run(c.arguments));
    }
}

TEST_F(LaunchTest, WaitsForTheEndAndHandsOverAWorkingHandle)
{
    // The 1.5 s sleep means the zero-timeout wait below is signalled only if `LaunchProcess`
    // really waited for the end.
    SetEnvironmentVariableW(L"RECORD_ARGS_SLEEP_MS", L"1500");
    SetEnvironmentVariableW(L"RECORD_ARGS_EXIT_CODE", L"7");
    UniqueHandle process(LaunchProcess(program.c_str(), L"waited", true));
    ASSERT_TRUE(process);
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(process.get(), 0));
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeProcess(process.get(), &code));
    EXPECT_EQ(7u, code);
    EXPECT_NE(std::string::npos, ReadTextFile(record).find("waited"));
}

TEST_F(LaunchTest, WithoutWaitingReturnsWhileTheProgramRuns)
{
    SetEnvironmentVariableW(L"RECORD_ARGS_SLEEP_MS", L"3000");
    UniqueHandle process(LaunchProcess(program.c_str(), L"later", false));
    ASSERT_TRUE(process);
    // With a 3 s sleep, a zero-timeout wait must time out; the 30 s wait then lets the record be
    // read complete.
    EXPECT_EQ(static_cast<DWORD>(WAIT_TIMEOUT), WaitForSingleObject(process.get(), 0));
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(process.get(), 30000));
    EXPECT_NE(std::string::npos, ReadTextFile(record).find("later"));
}

TEST_F(LaunchTest, MissingProgramGivesNull)
{
    EXPECT_EQ(nullptr, LaunchProcess((dir / L"no such program.exe").c_str(), L"x", true));
    EXPECT_EQ(nullptr, LaunchProcess(nullptr, L"x", false));
    // The decoy was never started: nothing recorded.
    EXPECT_FALSE(PathExistsW(record));
}

TEST(AdminMembership, FollowsTheThreadsCurrentToken)
{
    EXPECT_TRUE(IsAdminMember()) << "Wine's process token is an elevated administrator's";
    UniqueHandle standard = MakeTokenWithoutAdministrators();
    ASSERT_TRUE(standard);
    {
        // Impersonation lasts only for this block; afterwards the thread uses the process token
        // again, which is checked below.
        ThreadImpersonation as(standard.get());
        ASSERT_TRUE(as.ok());
        EXPECT_FALSE(IsAdminMember());
    }
    EXPECT_TRUE(IsAdminMember());
}
