// Uninstaller.exe run as a user runs it, over a sample installation laid out in the prefix:
// from the installation folder (it relaunches from a temporary copy) and with /d from
// elsewhere, under the Windows versions whose behaviour differs.
#include <gtest/gtest.h>
#include <windows.h>
#include <shlwapi.h>

#include <algorithm>
#include <memory>
#include <string>

#include "tests/app/staged_sample.h"
#include "tests/app/uninstall_test_support.h"
#include "tests/support/debug_capture.h"
#include "tests/support/restart_operations.h"
#include "tests/support/sample_installation.h"
#include "tests/support/test_env.h"

using namespace uninstall_test;

namespace {

// What a run from the installation folder logs when it cannot relaunch from a temporary copy.
const char* const kRelaunchFailureMessage = "Failed to copy uninstaller to temp directory";

std::wstring TemporaryCopyPath()
{
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    return std::wstring(temp) + L"orv~inst.exe";
}

struct UninstallRun {
    ProcessResult first;   // the program the user started
    long copyExitCode = -1;  // the temporary copy's, when there was one
    bool copyRan = false;
};

class UninstallScenarioTest : public testing::Test {
protected:
    void TearDown() override
    {
        if (m_layout) m_layout->Clean();
        SetProgramWindowsVersion(L"Uninstaller.exe", L"");
        SetProgramWindowsVersion(L"orv~inst.exe", L"");
        DeleteFileW(TemporaryCopyPath().c_str());
    }

    sample::SampleInstallation& LayOut(sample::Options options) { return LayOutStagedSample(m_layout, options); }

    // Runs a command line in a working folder and waits for it and for a relaunched copy.
    UninstallRun RunUninstaller(const std::wstring& windowsVersion, const std::wstring& commandLine,
                                const std::wstring& workingFolder)
    {
        SetProgramWindowsVersion(L"Uninstaller.exe", windowsVersion);
        SetProgramWindowsVersion(L"orv~inst.exe", windowsVersion);
        DeleteFileW(TemporaryCopyPath().c_str());
        UninstallRun run;
        run.first = RunCommand(commandLine, 120000, workingFolder);
        run.copyRan = !ProcessesNamed(L"orv~inst.exe").empty() || PathExistsW(TemporaryCopyPath());
        run.copyExitCode = WaitForProcessesNamed(L"orv~inst.exe", 120000);
        return run;
    }

    // "Uninstaller.exe /s" started in the installation folder (as the shell starts a program
    // there), or the staged one with /d and the folder.
    UninstallRun RunSilent(const std::wstring& windowsVersion, bool fromInstallation)
    {
        if (fromInstallation)
            return RunUninstaller(windowsVersion, L"\"" + m_layout->InstalledUninstaller() + L"\" /s",
                                  m_layout->InstallDir());
        return RunUninstaller(windowsVersion,
                              L"\"" + TestBinPath(L"Uninstaller.exe") + L"\" /s /d \"" + m_layout->InstallDir() + L"\"",
                              TestBinDir());
    }

    void ExpectAllAsIntended() { EXPECT_TRUE(m_layout->Mismatches().empty()) << Joined(m_layout->Mismatches()); }

    std::unique_ptr<sample::SampleInstallation> m_layout;
};

TEST_F(UninstallScenarioTest, FromTheInstallationFolderTheTemporaryCopyUninstalls)
{
    auto& layout = LayOut({});
    StandInRecord record(L"C:\\lumora-scratch-reader.txt");
    ChildDebugCapture log;
    ASSERT_TRUE(log.Ok());

    UninstallRun run = RunSilent(L"win10", true);

    ASSERT_TRUE(run.first.finished);
    EXPECT_EQ(run.first.exitCode, 0u) << "the program started by the user ends once its copy runs";
    EXPECT_TRUE(run.copyRan);
    EXPECT_EQ(run.copyExitCode, 1) << "a silent run ends with exit code 1";
    EXPECT_TRUE(PathExistsW(TemporaryCopyPath()));
    EXPECT_TRUE(PendingAtRestartMentions(TemporaryCopyPath()));
    ExpectAllAsIntended();
    auto lines = record.CommandLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(DecodeReportCommandLine(lines[0], Utf8(layout.InstalledReader())),
              "act=remove&token=tok-5f3a9c&reason=(null)&version=2.12.71");
    for (const char* message : kWorkerFailureMessages)
        EXPECT_FALSE(log.Contains(message)) << message << "\n" << log.Text();
    EXPECT_FALSE(log.Contains(kRelaunchFailureMessage)) << log.Text();
}

// Started inside the installation with a relative folder: the copy, which works elsewhere,
// must still remove this installation and nothing in its own folder.
TEST_F(UninstallScenarioTest, RelativeFolderFromInsideTheInstallation)
{
    LayOut({});

    UninstallRun run =
        RunUninstaller(L"win10", L"\"" + m_layout->InstalledUninstaller() + L"\" /s /d .", m_layout->InstallDir());

    ASSERT_TRUE(run.first.finished);
    EXPECT_EQ(run.first.exitCode, 0u);
    EXPECT_TRUE(run.copyRan);
    EXPECT_EQ(run.copyExitCode, 1);
    ExpectAllAsIntended();
}

// Each Windows version where the uninstall behaves differently: unpinning on Vista to 8.1,
// the registered-application values on Windows 8.
TEST_F(UninstallScenarioTest, UnderEachWindowsVersion)
{
    struct Case {
        const wchar_t* version;
        bool fromInstallation;
        bool programsAsFolder;
    } cases[] = {
        {L"win7", false, true},
        {L"win8", true, false},
        {L"win10", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Utf8(c.version) + (c.fromInstallation ? " from the installation" : " with /d"));
        sample::Options options;
        options.windows8 = std::wstring(c.version) == L"win8";
        options.programsAsFolder = c.programsAsFolder;
        auto& layout = LayOut(options);
        VerbRecording verbs(L"C:\\lumora-scratch-verbs.txt");

        UninstallRun run = RunSilent(c.version, c.fromInstallation);

        ASSERT_TRUE(run.first.finished);
        EXPECT_EQ(run.first.exitCode, c.fromInstallation ? 0u : 1u);
        EXPECT_EQ(run.copyRan, c.fromInstallation);
        if (c.fromInstallation) {
            EXPECT_EQ(run.copyExitCode, 1);
        }
        ExpectAllAsIntended();
        bool pins = std::wstring(c.version) != L"win10";
        EXPECT_EQ(verbs.Unpinned(pins), VerbRecording::ExpectedUnpins(pins, layout.StartMenuShortcut(true),
                                                                      layout.StartMenuShortcut(false)));
        m_layout->Clean();
    }
}

// What cannot be removed is logged; everything else still goes.
TEST_F(UninstallScenarioTest, FailuresAreLoggedAndEverythingElseGoes)
{
    sample::Options options;
    options.lockedFile = true;
    options.machineEntryOfOtherInstallation = true;
    options.classCommandOfOtherProgram = true;
    options.cacheMissing = true;
    auto& layout = LayOut(options);
    HANDLE locked = CreateFileW(layout.LockedFilePath().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(locked, INVALID_HANDLE_VALUE);
    ChildDebugCapture log;
    ASSERT_TRUE(log.Ok());

    UninstallRun run = RunSilent(L"win10", true);
    CloseHandle(locked);

    ASSERT_TRUE(run.first.finished);
    EXPECT_EQ(run.copyExitCode, 1);
    ExpectAllAsIntended();
    EXPECT_TRUE(log.Contains("Couldn't remove installation directory")) << log.Text();
    EXPECT_TRUE(log.Contains("Couldn't remove cache directory")) << log.Text();
    EXPECT_TRUE(log.Contains("Failed to delete uninstaller registry keys")) << log.Text();
    EXPECT_FALSE(log.Contains("Couldn't remove the shortcut")) << log.Text();
}

}  // namespace
