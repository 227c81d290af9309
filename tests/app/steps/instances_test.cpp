// Ending the running processes of an executable, told apart by file identity.
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>

#include "app/run/app_state.h"
#include "app/steps/instances.h"
#include "tests/app/uninstall_test_support.h"
#include "tests/support/test_env.h"
#include "tests/support/token_helpers.h"

using namespace uninstall_test;

namespace {

class TerminateInstancesTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_reader = m_installed / L"Lumora.exe";
        m_sameName = m_other / L"Lumora.exe";
        ASSERT_TRUE(CopyFileW(TestBinPath(L"Lumora.exe").c_str(), m_reader.c_str(), FALSE));
        ASSERT_TRUE(CopyFileW(TestBinPath(L"Lumora.exe").c_str(), m_sameName.c_str(), FALSE));
    }
    std::unique_ptr<RunningProgram> Start(const std::wstring& exe)
    {
        auto program = std::make_unique<RunningProgram>(L"\"" + exe + L"\" --stay");
        EXPECT_TRUE(program->Running());
        return program;
    }

    ScratchDir m_installed{L"installed"};
    ScratchDir m_other{L"other"};
    std::wstring m_reader, m_sameName;
};

TEST_F(TerminateInstancesTest, EndsEveryCopyOfTheFileAndNothingElse)
{
    auto first = Start(m_reader);
    auto second = Start(m_reader);
    auto lookalike = Start(m_sameName);

    // Reached by another spelling of the same file: identity counts, not text.
    std::wstring upper = m_reader;
    for (auto& c : upper) c = towupper(c);
    EXPECT_EQ(TerminateInstances(upper.c_str()), 2);

    EXPECT_FALSE(first->Running());
    EXPECT_FALSE(second->Running());
    EXPECT_TRUE(lookalike->Running());
    EXPECT_TRUE(DeleteFileW(m_reader.c_str())) << "the ended copies no longer hold the file";
}

TEST_F(TerminateInstancesTest, NothingMatchingEndsNothing)
{
    auto lookalike = Start(m_sameName);
    EXPECT_EQ(TerminateInstances(m_reader.c_str()), 0);
    EXPECT_EQ(TerminateInstances((m_installed / L"missing.exe").c_str()), 0);
    EXPECT_TRUE(lookalike->Running());
}

TEST_F(TerminateInstancesTest, TerminateIfImageChecksTheProcessesExecutable)
{
    auto reader = Start(m_reader);
    EXPECT_FALSE(TerminateIfImage(reader->Id(), m_sameName.c_str()));
    EXPECT_TRUE(reader->Running());
    EXPECT_FALSE(TerminateIfImage(0xFFFFFFF0u, m_reader.c_str()));  // no such process
    EXPECT_TRUE(TerminateIfImage(reader->Id(), m_reader.c_str()));
    EXPECT_FALSE(reader->Running()) << "ended and waited for";
}

// A folder that only the desktop user's own uninstall entry names may be any program's: its
// processes are ended only as that user could end them, and not at all without a desktop user.
// Any other folder's are ended with the process's rights, desktop user or not.
TEST_F(TerminateInstancesTest, AFolderOnlyTheUsersEntryNamesNeedsTheDesktopUser)
{
    struct Case {
        const char* name;
        bool fromUserValue, desktopUser;
        int ended;
    } cases[] = {
        {"trusted folder, desktop user", false, true, 1},
        {"trusted folder, no desktop user", false, false, 1},
        {"only the user's entry, desktop user", true, true, 1},
        {"only the user's entry, no desktop user", true, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_app.installDirFromUserValue = c.fromUserValue;
        RunDesktopUserOverride user(c.desktopUser ? ProcessAccountAsDesktopUser(DesktopUserSource::LinkedToken)
                                                  : DesktopUser{});
        auto reader = Start(m_reader);

        EXPECT_EQ(c.ended, TerminateInstancesOfInstallation(m_reader.c_str()));

        EXPECT_EQ(c.ended == 0, reader->Running());
        EXPECT_FALSE(ThreadHasToken()) << "the desktop user's rights end with the call";
    }
    g_app.installDirFromUserValue = false;
}

}  // namespace
