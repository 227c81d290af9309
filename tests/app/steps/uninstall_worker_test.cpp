// The uninstall worker run in this process over a sample installation laid out in the prefix.
#include <gtest/gtest.h>
#include <windows.h>
#include <shlwapi.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>

#include "app/run/app_state.h"
#include "app/run/install_location.h"
#include "app/steps/uninstall_worker.h"
#include "base/log/run_log.h"
#include "base/text/strings.h"
#include "base/win/system_info.h"
#include "tests/app/uninstall_test_support.h"
#include "tests/support/debug_capture.h"
#include "tests/support/sample_installation.h"
#include "tests/support/test_env.h"
#include "tests/support/token_helpers.h"

using namespace uninstall_test;

namespace {

void ResetAppState()
{
    free(g_app.reasons);
    free(g_app.cacheDir);
    free(g_app.installDir);
    g_app = AppState{};
    g_app.phase = PhaseFeedback;
}

class UninstallWorkerTest : public testing::Test {
protected:
    void SetUp() override
    {
        LoadOptionalFunctions();
        ResetAppState();
    }
    void TearDown() override
    {
        if (m_layout) m_layout->Clean();
        ResetAppState();
    }

    sample::Options BaseOptions()
    {
        sample::Options options;
        options.readerSource = TestBinPath(L"Lumora.exe");
        options.uninstallerSource = TestBinPath(L"Uninstaller.exe");
        options.windows8 = IsOsVersion(kWin8, 0);
        return options;
    }

    // Lays the installation out and points the run at it, as start-up would.
    sample::SampleInstallation& LayOut(const sample::Options& options)
    {
        m_layout = std::make_unique<sample::SampleInstallation>(options);
        std::wstring error;
        EXPECT_TRUE(m_layout->LayOut(&error)) << Utf8(error);
        g_app.installDir = WStrDup(m_layout->InstallDir().c_str());
        ResolvePaths();
        return *m_layout;
    }

    void ExpectAllAsIntended() { EXPECT_TRUE(m_layout->Mismatches().empty()) << Joined(m_layout->Mismatches()); }

    std::unique_ptr<sample::SampleInstallation> m_layout;
};

TEST_F(UninstallWorkerTest, SilentRunRemovesTheInstallationAndKeepsWhatIsNotItsOwn)
{
    auto& layout = LayOut(BaseOptions());
    StandInRecord record(L"C:\\lumora-scratch-reader.txt");
    g_app.silent = true;
    DebugCapture log;

    EXPECT_EQ(UninstallWorker(), 0u);

    ExpectAllAsIntended();
    EXPECT_EQ(g_app.phase, PhaseFinished);
    for (const char* message : kWorkerFailureMessages)
        EXPECT_FALSE(log.Contains(message)) << message << "\n" << log.Text();
    // The report went to the installed reader, with no reasons in a silent run.
    auto lines = record.CommandLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(DecodeReportCommandLine(lines[0], Utf8(layout.InstalledReader())),
              "act=remove&token=tok-5f3a9c&reason=(null)&version=2.12.71");
}

TEST_F(UninstallWorkerTest, ReportCarriesTheTickedReasons)
{
    auto& layout = LayOut(BaseOptions());
    StandInRecord record(L"C:\\lumora-scratch-reader.txt");
    g_app.silent = true;  // no completion message to wait for
    g_app.reasons = WStrDup(L"2,5,");
    g_app.keepCache = true;

    UninstallWorker();

    auto lines = record.CommandLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(DecodeReportCommandLine(lines[0], Utf8(layout.InstalledReader())),
              "act=remove&token=tok-5f3a9c&reason=2,5,&version=2.12.71");
}

TEST_F(UninstallWorkerTest, WaitsForTheReaderBeforeRemovingAnything)
{
    auto& layout = LayOut(BaseOptions());
    StandInRecord record(L"C:\\lumora-scratch-reader.txt");
    // The reader looks, after a while, whether the desktop shortcut (removed a few steps
    // later) is still there; and it runs from a file the worker deletes afterwards.
    EnvScope linger(L"LUMORA_STANDIN_LINGER_MS", L"1500");
    EnvScope probe(L"LUMORA_STANDIN_PROBE", layout.DesktopShortcut());
    g_app.silent = true;

    UninstallWorker();

    auto lines = record.Lines();
    ASSERT_EQ(lines.size(), 3u) << ReadTextFile(L"C:\\lumora-scratch-reader.txt");
    EXPECT_EQ(lines[1], "probe=present");
    EXPECT_EQ(lines[2], "ended");
    ExpectAllAsIntended();
}

TEST_F(UninstallWorkerTest, NoReportWithoutAToken)
{
    struct Case {
        const char* name;
        std::string content;  // token file content
        bool file;
    } cases[] = {
        {"no token file", "", false},
        {"empty token file", "", true},
        {"token file starting with a zero byte", std::string("\0tok", 4), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sample::Options options = BaseOptions();
        options.token.clear();
        auto& layout = LayOut(options);
        if (c.file) {
            CreateDirectoryW(layout.TokenPath().substr(0, layout.TokenPath().find_last_of(L'\\')).c_str(), nullptr);
            ASSERT_TRUE(WriteTextFile(layout.TokenPath(), c.content));
        }
        StandInRecord record(L"C:\\lumora-scratch-reader.txt");
        g_app.silent = true;

        UninstallWorker();

        EXPECT_TRUE(record.Lines().empty());
        ExpectAllAsIntended();
        m_layout->Clean();
        ResetAppState();
    }
}

// What fails is logged with its message; every other step still runs.
TEST_F(UninstallWorkerTest, FailuresAreLoggedAndTheRestGoesOn)
{
    struct Case {
        const char* name;
        std::function<void(sample::Options&)> change;
        const char* message;  // null: nothing is logged
    } cases[] = {
        {"locked installed file", [](sample::Options& o) { o.lockedFile = true; },
         "Couldn't remove installation directory"},
        {"missing cache folder", [](sample::Options& o) { o.cacheMissing = true; }, "Couldn't remove cache directory"},
        {"class key naming another program", [](sample::Options& o) { o.classCommandOfOtherProgram = true; },
         "Failed to delete uninstaller registry keys"},
        {"locked start-menu shortcut", [](sample::Options& o) { o.lockedStartMenuShortcut = true; },
         "Couldn't remove the shortcut"},
        {"machine-wide entry of another installation", [](sample::Options& o) { o.machineEntryOfOtherInstallation = true; },
         nullptr},
        {"user's file in the installation folder", [](sample::Options& o) { o.userFileInInstallDir = true; }, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sample::Options options = BaseOptions();
        c.change(options);
        auto& layout = LayOut(options);
        HANDLE locked = INVALID_HANDLE_VALUE;
        if (options.lockedFile || options.lockedStartMenuShortcut) {
            std::wstring path = options.lockedFile ? layout.LockedFilePath() : layout.StartMenuShortcut(false);
            locked = CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
            ASSERT_NE(locked, INVALID_HANDLE_VALUE);
        }
        g_app.silent = true;
        DebugCapture log;

        UninstallWorker();

        if (locked != INVALID_HANDLE_VALUE) CloseHandle(locked);
        ExpectAllAsIntended();
        for (const char* message : kWorkerFailureMessages) {
            bool expected = c.message && std::string(c.message) == message;
            EXPECT_EQ(log.Contains(message), expected) << message << "\n" << log.Text();
        }
        m_layout->Clean();
        ResetAppState();
    }
}

TEST_F(UninstallWorkerTest, KeptCacheIsNotTouchedButBrowserDataGoes)
{
    sample::Options options = BaseOptions();
    options.keepCache = true;
    LayOut(options);
    g_app.silent = true;
    g_app.keepCache = true;

    UninstallWorker();

    ExpectAllAsIntended();
}

// An "InstallLocation" that names the reader's executable still means this installation.
TEST_F(UninstallWorkerTest, MachineEntryNamingTheReaderIsRemoved)
{
    sample::Options options = BaseOptions();
    options.machineLocationNamesReader = true;
    LayOut(options);
    g_app.silent = true;

    UninstallWorker();

    ExpectAllAsIntended();
}

TEST_F(UninstallWorkerTest, UnknownCacheFolderIsSkippedWithAMessage)
{
    sample::Options options = BaseOptions();
    LayOut(options);
    free(g_app.cacheDir);
    g_app.cacheDir = nullptr;  // the local application-data folder could not be found
    g_app.silent = true;
    DebugCapture log;

    UninstallWorker();

    EXPECT_TRUE(log.Contains("Couldn't remove cache directory")) << log.Text();
    // Nothing was removed relative to the working folder; the cache itself is untouched.
    EXPECT_TRUE(PathExistsW(m_layout->CacheDir() + L"\\thumbs.db"));
}

// On a drive root the named files go, but the drive is not walked for empty folders.
TEST_F(UninstallWorkerTest, DriveRootInstallationKeepsTheDrivesFolders)
{
    const std::wstring emptyFolder = L"C:\\lumora-empty-probe";
    const std::wstring installedFile = L"C:\\Lumora.visualelementsmanifest.xml";
    CreateDirectoryW(emptyFolder.c_str(), nullptr);
    ASSERT_TRUE(WriteTextFile(installedFile, "<Application/>"));
    m_layout = std::make_unique<sample::SampleInstallation>(BaseOptions());  // cleans up afterwards
    g_app.installDir = WStrDup(L"C:\\");
    g_app.silent = true;
    DebugCapture log;

    UninstallWorker();

    bool emptyFolderKept = PathExistsW(emptyFolder);
    RemoveDirectoryW(emptyFolder.c_str());
    EXPECT_TRUE(emptyFolderKept);
    EXPECT_FALSE(PathExistsW(installedFile));
    EXPECT_TRUE(log.Contains("is a drive root")) << log.Text();
    DeleteFileW(installedFile.c_str());
}

// Called without a folder, the worker must not take the installed names relative to the
// working folder.
TEST_F(UninstallWorkerTest, NoFolderTouchesNothingInTheWorkingFolder)
{
    m_layout = std::make_unique<sample::SampleInstallation>(BaseOptions());  // cleans up afterwards
    ScratchDir dir(L"working");
    CreateDirectoryW((dir / L"empty").c_str(), nullptr);
    ASSERT_TRUE(WriteTextFile(dir / L"Panorel.dll", "not ours"));
    wchar_t previous[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, previous);
    SetCurrentDirectoryW(dir.path().c_str());
    g_app.installDir = WStrDup(L"");
    g_app.silent = true;
    DebugCapture log;

    UninstallWorker();

    SetCurrentDirectoryW(previous);
    EXPECT_TRUE(PathExistsW(dir / L"empty"));
    EXPECT_TRUE(PathExistsW(dir / L"Panorel.dll"));
    EXPECT_TRUE(log.Contains("Couldn't remove installation directory")) << log.Text();
}

TEST_F(UninstallWorkerTest, WindowedRunShowsTheCompletionControlsAndSignalsTheWindow)
{
    LayOut(BaseOptions());
    HWND window = CreateWindowW(L"STATIC", L"main", WS_OVERLAPPEDWINDOW, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    HWND completed = CreateWindowW(L"BUTTON", L"done", WS_CHILD, 0, 0, 5, 5, window, nullptr, nullptr, nullptr);
    HWND close = CreateWindowW(L"BUTTON", L"x", WS_CHILD, 0, 0, 5, 5, window, nullptr, nullptr, nullptr);
    g_app.mainWindow = window;
    g_app.completedButtonWindow = completed;
    g_app.closeButtonWindow = close;
    g_app.reasons = WStrDup(L"");
    g_app.phase = PhaseUninstalling;

    HANDLE thread = CreateThread(nullptr, 0, UninstallWorker, nullptr, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    DWORD finishedAt = 0, signalledAt = 0;
    MSG message;
    DWORD start = GetTickCount();
    while (!signalledAt && GetTickCount() - start < 120000) {
        if (!finishedAt && g_app.phase == PhaseFinished) finishedAt = GetTickCount();
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == UninstallDoneMessage && message.hwnd == window) signalledAt = GetTickCount();
            DispatchMessageW(&message);
        }
        Sleep(5);
    }
    WaitForSingleObject(thread, 10000);
    CloseHandle(thread);

    ASSERT_NE(finishedAt, 0u);
    ASSERT_NE(signalledAt, 0u);
    EXPECT_GE(signalledAt - finishedAt, 900u);  // the completion page stays about a second
    EXPECT_TRUE(IsWindowVisible(completed) || (GetWindowLongW(completed, GWL_STYLE) & WS_VISIBLE));
    EXPECT_TRUE(GetWindowLongW(close, GWL_STYLE) & WS_VISIBLE);
    ExpectAllAsIntended();
    DestroyWindow(window);
}

namespace {
// Runs the worker as the silent road does, or as the windowed road does (on its own thread, with
// the window's controls, until the completion message).
void RunWorkerOnRoad(bool windowed)
{
    if (!windowed) {
        g_app.silent = true;
        UninstallWorker();
        return;
    }
    HWND window = CreateWindowW(L"STATIC", L"main", WS_OVERLAPPEDWINDOW, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    g_app.mainWindow = window;
    g_app.completedButtonWindow = CreateWindowW(L"BUTTON", L"done", WS_CHILD, 0, 0, 5, 5, window, nullptr, nullptr, nullptr);
    g_app.closeButtonWindow = CreateWindowW(L"BUTTON", L"x", WS_CHILD, 0, 0, 5, 5, window, nullptr, nullptr, nullptr);
    g_app.reasons = WStrDup(L"1,");
    g_app.phase = PhaseUninstalling;
    HANDLE thread = CreateThread(nullptr, 0, UninstallWorker, nullptr, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    bool signalled = false;
    MSG message;
    while (!signalled && MsgWaitForMultipleObjects(0, nullptr, FALSE, 120000, QS_ALLINPUT) == WAIT_OBJECT_0) {
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == UninstallDoneMessage && message.hwnd == window) signalled = true;
            DispatchMessageW(&message);
        }
    }
    WaitForSingleObject(thread, 10000);
    CloseHandle(thread);
    EXPECT_TRUE(signalled);
    DestroyWindow(window);
    g_app.mainWindow = g_app.completedButtonWindow = g_app.closeButtonWindow = nullptr;
}

bool KeyExistsIn(HKEY root, const std::wstring& path)
{
    HKEY key;
    if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
}
}  // namespace

// Nobody at the desktop can be told (no source qualifies): no per-user step runs, with any
// rights, on either road. The user's traces stay as they are, the reader is not started, and the
// installation on C: (whose root a user owns) is not worked on with the process's rights; what
// is the machine's goes.
TEST_F(UninstallWorkerTest, WithoutADesktopUserNoPerUserStepRuns)
{
    for (bool windowed : {false, true}) {
        SCOPED_TRACE(windowed ? "windowed" : "silent");
        RunDesktopUserOverride none{DesktopUser{}};
        auto& layout = LayOut(BaseOptions());
        StandInRecord record(L"C:\\lumora-scratch-reader.txt");
        ResetItemCounts();
        DebugCapture log;

        RunWorkerOnRoad(windowed);

        auto steps = StepRightsOf(log);
        for (const char* step : kUserSteps) EXPECT_EQ(kNotRun, steps[step]) << step << "\n" << DescribeStepRights(steps);
        EXPECT_EQ(kNotRun, steps["installation"]) << "C:'s root is a user's: only a user's rights would do";
        EXPECT_EQ(kProcess, steps["uninstall entries (machine)"]);
        EXPECT_EQ(kProcess, steps["file associations (machine)"]);
        EXPECT_EQ(kProcess, steps["all users' start menu"]);
        EXPECT_TRUE(record.Lines().empty()) << "the reader was started";
        EXPECT_TRUE(PathExistsW(layout.CacheDir()));
        EXPECT_TRUE(PathExistsW(layout.BrowserDataDir()));
        EXPECT_TRUE(PathExistsW(layout.DesktopShortcut()));
        EXPECT_TRUE(PathExistsW(layout.StartMenuShortcut(false)));
        EXPECT_TRUE(PathExistsW(layout.InstalledReader()));
        EXPECT_TRUE(KeyExistsIn(HKEY_CURRENT_USER, sample::kUninstallKey));
        EXPECT_FALSE(PathExistsW(layout.StartMenuShortcut(true)));
        EXPECT_GE(CountedItems().failed, 1u) << "the installation that stays is a failure, not \"not installed\"";
        m_layout->Clean();
        ResetAppState();
    }
}

// Whatever source told who the desktop user is, when it is another account than the process's
// the per-user registry work goes to that account's own hive (HKEY_USERS\<SID>), never to the
// process's HKEY_CURRENT_USER.
TEST_F(UninstallWorkerTest, AnotherAccountsEntriesAndClassesGoFromItsOwnHive)
{
    const std::wstring other = L"S-1-5-21-7-7-7-1107";
    const std::wstring entry = other + L"\\" + sample::kUninstallKey;
    const std::wstring userClass = other + L"\\Software\\Classes\\Lumora.pdf";
    for (DesktopUserSource source : {DesktopUserSource::LinkedToken, DesktopUserSource::ShellWindow,
                                     DesktopUserSource::Taskbar, DesktopUserSource::ConsoleSession}) {
        SCOPED_TRACE(static_cast<int>(source));
        RunDesktopUserOverride user(ProcessAccountAsDesktopUser(source, other.c_str()));
        auto& layout = LayOut(BaseOptions());
        HKEY key;
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_USERS, entry.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                                 &key, nullptr));
        RegSetValueExW(key, L"InstallLocation", 0, REG_SZ, reinterpret_cast<const BYTE*>(layout.InstallDir().c_str()),
                       static_cast<DWORD>((layout.InstallDir().size() + 1) * sizeof(wchar_t)));
        RegCloseKey(key);
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_USERS, userClass.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                                 &key, nullptr));
        RegCloseKey(key);
        g_app.silent = true;

        UninstallWorker();

        EXPECT_FALSE(KeyExistsIn(HKEY_USERS, entry)) << "the other account's entry stays";
        EXPECT_FALSE(KeyExistsIn(HKEY_USERS, userClass)) << "the other account's class stays";
        EXPECT_TRUE(KeyExistsIn(HKEY_CURRENT_USER, sample::kUninstallKey)) << "the process account's entry went";
        m_layout->Clean();
        SHDeleteKeyW(HKEY_USERS, other.c_str());
        ResetAppState();
    }
}

// A folder only the desktop user's own uninstall entry names (any program of that user writes
// it) does not decide about the machine's product class: that class stays; the user's own class
// naming that folder's reader goes, as that user.
TEST_F(UninstallWorkerTest, AFolderOnlyTheUsersEntryNamesLeavesTheMachinesProductClass)
{
    sample::Options options = BaseOptions();
    options.machineEntryOfOtherInstallation = true;
    m_layout = std::make_unique<sample::SampleInstallation>(options);
    std::wstring error;
    ASSERT_TRUE(m_layout->LayOut(&error)) << Utf8(error);
    ResolvePaths();  // no /d: the installation is looked for
    ASSERT_TRUE(g_app.installDirFromUserValue);
    const std::wstring userClass = L"Software\\Classes\\Lumora";
    std::wstring command = L"\"" + m_layout->InstalledReader() + L"\" \"%1\"";
    ASSERT_EQ(ERROR_SUCCESS, SHSetValueW(HKEY_CURRENT_USER, (userClass + L"\\Shell\\Open\\Command").c_str(), nullptr,
                                         REG_SZ, command.c_str(), static_cast<DWORD>((command.size() + 1) * 2)));
    g_app.silent = true;
    DebugCapture log;

    UninstallWorker();

    EXPECT_TRUE(KeyExistsIn(HKEY_LOCAL_MACHINE, L"Software\\Classes\\Lumora\\Shell\\Open\\Command"));
    EXPECT_FALSE(KeyExistsIn(HKEY_CURRENT_USER, userClass));
    EXPECT_EQ(kDesktopUser, StepRightsOf(log)["product class (user)"]) << DescribeStepRights(StepRightsOf(log));
}

// Unpinning (Vista to 8.1) and the registered-application values (Windows 8 only) depend on
// the version the system reports: the same uninstall runs under each.
TEST(UninstallUnderWindowsVersions, PinsAndRegisteredApplications)
{
    if (!RequestedWindowsVersion().empty()) GTEST_SKIP() << "this is the child run";
    for (const wchar_t* version : {L"win7", L"win8", L"win81", L"win10"}) {
        EXPECT_EQ(RunSelfUnderWindowsVersion(version, L"UninstallWorkerTest.UnderRequestedWindowsVersion"), 0)
            << Utf8(version);
    }
}

TEST_F(UninstallWorkerTest, UnderRequestedWindowsVersion)
{
    const std::wstring version = RequestedWindowsVersion();
    if (version.empty()) GTEST_SKIP() << "run by UninstallUnderWindowsVersions.PinsAndRegisteredApplications";
    const bool pins = version != L"win10";
    ASSERT_EQ(IsOsVersion(kWin8, 0), version == L"win8");
    ASSERT_EQ(IsOsAtLeast(kWin10), version == L"win10");
    sample::Options options = BaseOptions();
    options.programsAsFolder = version == L"win7";
    auto& layout = LayOut(options);
    VerbRecording verbs(L"C:\\lumora-scratch-verbs.txt");
    g_app.silent = true;

    UninstallWorker();

    ExpectAllAsIntended();
    EXPECT_EQ(verbs.Unpinned(pins),
              VerbRecording::ExpectedUnpins(pins, layout.StartMenuShortcut(true), layout.StartMenuShortcut(false)));
}

}  // namespace
