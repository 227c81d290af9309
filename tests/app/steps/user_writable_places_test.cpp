// The shipped Uninstaller.exe (elevated, as it always runs) over a sample installation whose
// per-user places a program of the desktop user has prepared: what that user's programs can
// write must not steer the uninstall into deleting anything else. And, since Wine runs every
// program as one account, the rights each step ran with, from the run's own log lines.
#include <gtest/gtest.h>
#include <windows.h>

#include <map>
#include <memory>
#include <vector>
#include <string>

#include "base/win/handles.h"
#include "tests/app/uninstall_test_support.h"
#include "tests/support/admin_only_drive.h"
#include "tests/support/debug_capture.h"
#include "tests/support/host_links.h"
#include "tests/support/sample_installation.h"
#include "tests/support/test_env.h"

using namespace uninstall_test;

namespace {

std::wstring Extended(const std::wstring& path) { return L"\\\\?\\" + path; }

bool WriteExact(const std::wstring& path, const std::string& text) { return WriteTextFile(Extended(path), text); }

bool KeyExists64(const std::wstring& path)
{
    HKEY key;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ | KEY_WOW64_64KEY, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

void DeleteKey64(const std::wstring& path)
{
    HKEY key;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_ALL_ACCESS | KEY_WOW64_64KEY, &key) != ERROR_SUCCESS)
        return;
    RegDeleteTreeW(key, nullptr);
    RegCloseKey(key);
    RegDeleteKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), KEY_WOW64_64KEY, 0);
}

bool SetString64(const std::wstring& path, const wchar_t* name, const std::wstring& value)
{
    HKEY key;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS | KEY_WOW64_64KEY, nullptr,
                        &key, nullptr) != ERROR_SUCCESS)
        return false;
    LSTATUS status = RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                    static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
    return status == ERROR_SUCCESS;
}

std::wstring TemporaryCopyPath()
{
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    return std::wstring(temp) + L"orv~inst.exe";
}

// Runs a command line on a window station of its own, which has no taskbar and no shell window:
// what a program sees that a deployment agent starts, or that runs after the user ended the
// shell. Waits up to timeoutMs for it to end.
ProcessResult RunWithoutTaskbar(const std::wstring& commandLine, DWORD timeoutMs, const std::wstring& currentDir)
{
    ProcessResult result;
    HWINSTA station = CreateWindowStationW(L"lumora-no-shell", 0, GENERIC_ALL, nullptr);
    if (!station) return result;
    std::wstring line = commandLine;
    wchar_t desktop[] = L"lumora-no-shell\\Default";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.lpDesktop = desktop;
    PROCESS_INFORMATION info{};
    result.started = CreateProcessW(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, currentDir.c_str(),
                                    &startup, &info) != FALSE;
    if (result.started) {
        result.pid = info.dwProcessId;
        result.finished = WaitForSingleObject(info.hProcess, timeoutMs) == WAIT_OBJECT_0;
        if (!result.finished) TerminateProcess(info.hProcess, 1);
        GetExitCodeProcess(info.hProcess, &result.exitCode);
        CloseHandle(info.hThread);
        CloseHandle(info.hProcess);
    }
    CloseWindowStation(station);
    return result;
}

class UserWritablePlacesTest : public testing::Test {
protected:
    void TearDown() override
    {
        if (m_layout) m_layout->Clean();
        for (const wchar_t* key : {sample::kUninstallKey, L"Software\\Lumora"}) DeleteKey64(key);
        DeleteFileW(TemporaryCopyPath().c_str());
    }

    sample::SampleInstallation& LayOut(sample::Options options)
    {
        options.readerSource = TestBinPath(L"Lumora.exe");
        options.uninstallerSource = TestBinPath(L"Uninstaller.exe");
        m_layout = std::make_unique<sample::SampleInstallation>(options);
        // A run that was ended half-way may have left its links in place of these folders.
        for (const std::wstring& folder : {m_layout->CacheDir(), m_layout->BrowserDataDir()})
            if (HostLinksAvailable() && IsHostLink(folder)) RemoveHostLink(folder);
        std::wstring error;
        EXPECT_TRUE(m_layout->LayOut(&error)) << Utf8(error);
        return *m_layout;
    }

    // The staged Uninstaller.exe started elsewhere, silent, with /d and the folder (or without).
    ProcessResult RunSilent(const std::wstring& installDir)
    {
        std::wstring line = L"\"" + TestBinPath(L"Uninstaller.exe") + L"\" /s";
        if (!installDir.empty()) line += L" /d \"" + installDir + L"\"";
        return RunCommand(line, 120000, TestBinDir());
    }

    std::unique_ptr<sample::SampleInstallation> m_layout;
};

TEST_F(UserWritablePlacesTest, TopFoldersThatAreLinksAreNotEntered)
{
    if (!HostLinksAvailable()) GTEST_SKIP() << "links are made on Wine's host side";
    auto& layout = LayOut({});
    // Someone else's folders, with files and a subfolder each.
    ScratchDir elsewhere(L"elsewhere");
    for (const wchar_t* target : {L"cache target", L"browser target"}) {
        ASSERT_TRUE(CreateDirectoryW((elsewhere / target).c_str(), nullptr));
        ASSERT_TRUE(CreateDirectoryW((elsewhere / target + L"\\inner").c_str(), nullptr));
        ASSERT_TRUE(WriteTextFile(elsewhere / target + L"\\precious.txt", "precious"));
        ASSERT_TRUE(WriteTextFile(elsewhere / target + L"\\inner\\also.txt", "also"));
    }
    // The cache and the browser data folder are links to them.
    RemoveTree(layout.CacheDir());
    RemoveTree(layout.BrowserDataDir());
    ScopedHostLink cache(elsewhere / L"cache target", layout.CacheDir());
    ScopedHostLink browser(elsewhere / L"browser target", layout.BrowserDataDir());
    ASSERT_TRUE(cache.ok());
    ASSERT_TRUE(browser.ok());
    ChildDebugCapture log;
    ASSERT_TRUE(log.Ok());

    ProcessResult run = RunSilent(layout.InstallDir());

    ASSERT_TRUE(run.finished);
    EXPECT_EQ(1u, run.exitCode);
    for (const wchar_t* target : {L"cache target", L"browser target"}) {
        SCOPED_TRACE(Utf8(target));
        EXPECT_EQ("precious", ReadTextFile(elsewhere / target + L"\\precious.txt"));
        EXPECT_EQ("also", ReadTextFile(elsewhere / target + L"\\inner\\also.txt"));
    }
    EXPECT_TRUE(IsHostLink(layout.CacheDir())) << "the link itself stays";
    EXPECT_TRUE(IsHostLink(layout.BrowserDataDir()));
    EXPECT_TRUE(log.Contains("it is a link")) << log.Text();
    EXPECT_FALSE(PathExistsW(layout.InstalledReader())) << "the rest of the uninstall goes on";
}

TEST_F(UserWritablePlacesTest, NamesTheSystemWouldRewriteGoOnlyThemselves)
{
    auto& layout = LayOut({});
    const std::wstring cache = layout.CacheDir();
    // Beside the kept documents: the same names with a trailing dot or blank, which a plain
    // path strips to the kept document's name; reserved device names; a path past 260 units
    // and one past 1024.
    struct Entry {
        std::wstring relative;
        const char* content;
        bool stays;
    };
    std::wstring deep = L"deep";
    while (deep.size() < 1100) deep += L"\\" + std::wstring(120, L'p');
    std::vector<Entry> entries = {
        {L"book.xdm", "kept", true},      {L"book.xdm.", "dot", false},     {L"atlas.dtoc", "kept atlas", true},
        {L"atlas.dtoc ", "blank", false}, {L"CON", "device name", false},   {L"AUX.txt", "device name", false},
        {L"docs\\NUL", "device name", false},
        {L"long\\" + std::wstring(140, L'a') + L"\\" + std::wstring(140, L'b') + L".txt", "past 260", false},
        {deep + L"\\page.tmp", "past 1024", false},
    };
    for (const Entry& entry : entries) {
        std::wstring path = cache + L"\\" + entry.relative;
        for (size_t at = cache.size() + 1; (at = path.find(L'\\', at)) != std::wstring::npos; ++at)
            CreateDirectoryW(Extended(path.substr(0, at)).c_str(), nullptr);
        ASSERT_TRUE(WriteExact(path, entry.content)) << Utf8(entry.relative.substr(0, 40));
    }
    ASSERT_GT(cache.size() + 1 + entries.back().relative.size(), 1024u);

    ProcessResult run = RunSilent(layout.InstallDir());

    ASSERT_TRUE(run.finished);
    for (const Entry& entry : entries) {
        std::wstring path = cache + L"\\" + entry.relative;
        SCOPED_TRACE(Utf8(entry.relative.substr(0, 40)));
        if (entry.stays)
            EXPECT_EQ(entry.content, ReadTextFile(Extended(path)));
        else
            EXPECT_FALSE(PathExistsW(Extended(path)));
    }
    EXPECT_FALSE(PathExistsW(Extended(cache + L"\\long")));
    EXPECT_FALSE(PathExistsW(Extended(cache + L"\\deep")));
    EXPECT_TRUE(m_layout->Mismatches().empty()) << Joined(m_layout->Mismatches());
}

TEST_F(UserWritablePlacesTest, EntriesInThe64BitViewAreRemovedThere)
{
    BOOL wow64 = FALSE;
    if (!IsWow64Process(GetCurrentProcess(), &wow64) || !wow64)
        GTEST_SKIP() << "only a 32-bit program on 64-bit Windows has two registry views";
    auto& layout = LayOut({});
    // The machine-wide entry and product key live in the 64-bit view only; a neighbour there
    // whose name merely begins alike stays.
    for (const wchar_t* key : {sample::kUninstallKey, L"Software\\Lumora"}) SHDeleteKeyW(HKEY_LOCAL_MACHINE, key);
    ASSERT_TRUE(SetString64(sample::kUninstallKey, L"InstallLocation", layout.InstallDir()));
    ASSERT_TRUE(SetString64(L"Software\\Lumora\\Settings", L"Language", L"cn"));
    ASSERT_TRUE(SetString64(L"Software\\LumoraSync64", L"Account", L"someone"));

    ProcessResult run = RunSilent(layout.InstallDir());

    ASSERT_TRUE(run.finished);
    EXPECT_FALSE(KeyExists64(sample::kUninstallKey));
    EXPECT_FALSE(KeyExists64(L"Software\\Lumora"));
    EXPECT_TRUE(KeyExists64(L"Software\\LumoraSync64"));
    DeleteKey64(L"Software\\LumoraSync64");
}

// Makes the desktop user's Desktop a link to a folder elsewhere holding what the Desktop held, as
// Wine's own prefixes have it (a link to the home folder) and a moved profile folder on Windows;
// puts the real folder back at the end, also when the test fails half-way.
class DesktopAsLink {
public:
    explicit DesktopAsLink(const std::wstring& elsewhere) : m_desktop(sample::KnownFolder(CSIDL_DESKTOP)), m_real(elsewhere)
    {
        m_ok = !m_desktop.empty() && MoveFileW(m_desktop.c_str(), m_real.c_str()) && MakeHostSymlink(m_real, m_desktop);
    }
    ~DesktopAsLink()
    {
        if (IsHostLink(m_desktop)) RemoveHostLink(m_desktop);
        if (PathExistsW(m_real)) MoveFileW(m_real.c_str(), m_desktop.c_str());
    }
    DesktopAsLink(const DesktopAsLink&) = delete;
    DesktopAsLink& operator=(const DesktopAsLink&) = delete;
    bool ok() const { return m_ok; }
    const std::wstring& desktop() const { return m_desktop; }

private:
    std::wstring m_desktop, m_real;
    bool m_ok = false;
};

// A shell folder that is a link is not a tree deleted whole: the one named shortcut in it is the
// desktop user's own to remove, through the link. And a shortcut that is not there is no failure,
// counted once or twice: the uninstall is clean, 0, not 1603.
TEST_F(UserWritablePlacesTest, ADesktopThatIsALinkLosesItsShortcutAndAMissingOneIsNoFailure)
{
    if (!WaitForTaskbar()) GTEST_SKIP() << "no desktop user without a display";
    if (!HostLinksAvailable()) GTEST_SKIP() << "links are made on Wine's host side";
    for (bool withShortcut : {true, false}) {
        SCOPED_TRACE(withShortcut ? "a shortcut on the Desktop" : "no shortcut on the Desktop");
        auto& layout = LayOut({});
        ScratchDir scratch(L"linked desktop");
        DesktopAsLink link(scratch / L"Desktop");
        ASSERT_TRUE(link.ok());
        ASSERT_TRUE(PathExistsW(layout.DesktopShortcut())) << "reached through the link";
        if (!withShortcut) {
            ASSERT_TRUE(DeleteFileW(layout.DesktopShortcut().c_str()));
        }

        ProcessResult run = RunCommand(L"\"" + TestBinPath(L"Uninstaller.exe") + L"\" /s /wait /log \"" +
                                           (scratch / L"run.log") + L"\" /d \"" + layout.InstallDir() + L"\"",
                                       120000, TestBinDir());

        ASSERT_TRUE(run.finished);
        std::string record = ReadTextFile(scratch / L"run.log");
        EXPECT_EQ(0u, run.exitCode) << record;
        EXPECT_FALSE(PathExistsW(layout.DesktopShortcut())) << record;
        EXPECT_EQ(std::string::npos, record.find("Failed: ")) << record;
        EXPECT_NE(std::string::npos, record.find(", failed 0; exit code 0")) << record;
        EXPECT_EQ(withShortcut, record.find("Removed: shortcut " + Utf8(layout.DesktopShortcut())) != std::string::npos)
            << record;
        EXPECT_TRUE(PathExistsW(link.desktop() + L"\\Other Reader.lnk")) << "another program's shortcut stays";
        EXPECT_TRUE(IsHostLink(link.desktop())) << "the link itself stays";
        EXPECT_FALSE(PathExistsW(layout.InstalledReader()));
    }
}

// Both calls of the shortcut removal visit the user's folders: a shortcut that stays (held open
// by a program that shares no deletion) is one failed item, not two.
TEST_F(UserWritablePlacesTest, AShortcutThatStaysIsCountedOnce)
{
    if (!WaitForTaskbar()) GTEST_SKIP() << "no desktop user without a display";
    auto& layout = LayOut({});
    ScratchDir scratch(L"held shortcut");
    UniqueFile held(CreateFileW(layout.DesktopShortcut().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(held);

    ProcessResult run = RunCommand(L"\"" + TestBinPath(L"Uninstaller.exe") + L"\" /s /wait /log \"" +
                                       (scratch / L"run.log") + L"\" /d \"" + layout.InstallDir() + L"\"",
                                   120000, TestBinDir());
    held.reset();

    ASSERT_TRUE(run.finished);
    std::string record = ReadTextFile(scratch / L"run.log");
    EXPECT_EQ(1603u, run.exitCode) << record;
    const std::string failed = "Failed: shortcut " + Utf8(layout.DesktopShortcut());
    size_t first = record.find(failed);
    ASSERT_NE(std::string::npos, first) << record;
    EXPECT_EQ(std::string::npos, record.find(failed, first + failed.size())) << record;
    EXPECT_NE(std::string::npos, record.find(", failed 1; exit code 1603")) << record;
}

// Every road: silent with /d, silent without /d (the folder from the uninstall entries), and
// started from the installation folder (the temporary copy runs with /d). The windowed road is
// in tests/app/window/windowed_uninstall_test.cpp.
TEST_F(UserWritablePlacesTest, EachStepRunsWithTheRightsTheRuleGivesIt)
{
    struct Road {
        const char* name;
        bool relaunch;
        bool withFolder;
    } roads[] = {{"silent with /d", false, true}, {"silent without /d", false, false}, {"relaunched", true, false}};
    ChildDebugCapture log;
    ASSERT_TRUE(log.Ok());
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        auto& layout = LayOut({});
        size_t first = log.Lines().size();
        if (road.relaunch) {
            RunCommand(L"\"" + layout.InstalledUninstaller() + L"\" /s", 120000, layout.InstallDir());
            WaitForProcessesNamed(L"orv~inst.exe", 120000);
        } else {
            RunSilent(road.withFolder ? layout.InstallDir() : L"");
        }
        // The installation lies on C:, whose root the prefix's user owns: that user's rights.
        EXPECT_EQ(ExpectedStepRights(false), StepRightsOf(log, first)) << DescribeStepRights(StepRightsOf(log, first));
        EXPECT_FALSE(PathExistsW(layout.InstalledReader()));
        // Decided once in each process (the installed program and its copy), from the sources
        // no program of the user controls: under Wine, the linked token.
        std::vector<std::string> decided = DesktopUserLinesOf(log, first);
        EXPECT_EQ(road.relaunch ? 2u : 1u, decided.size()) << log.Text();
        for (const std::string& line : decided) EXPECT_NE(std::string::npos, line.find(" (linked token)")) << line;
    }
}

// Program Files on Windows: only administrators may change the folder and its path. There the
// process's own rights remove the installation, unless only the desktop user's own uninstall
// entry named the folder: a value every program of that user can write.
TEST_F(UserWritablePlacesTest, TheInstallationFolderGetsTheProcessRightsOnlyWhereOnlyAdministratorsCanChangeIt)
{
    if (!HostLinksAvailable()) GTEST_SKIP() << "the drive is made on Wine's host side";
    AdministratorsOnlyDrive drive;
    ASSERT_TRUE(drive.ok());
    ASSERT_TRUE(drive.MakeFolder(L"Programs", true));
    struct Case {
        const char* name;
        bool machineEntryNamesIt;  // else only the per-user entry does
        bool withFolder;
        bool processRights;
    } cases[] = {
        {"with /d", true, true, true},
        {"found through both entries", true, false, true},
        {"named only by the user's entry", false, false, false},
    };
    ChildDebugCapture log;
    ASSERT_TRUE(log.Ok());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sample::Options options;
        options.installDir = drive.root() + L"Programs\\Lumora Reader";
        options.machineEntryOfOtherInstallation = !c.machineEntryNamesIt;
        auto& layout = LayOut(options);
        ASSERT_EQ(0, RunHostShell(L"chown -R nobody:nogroup " + ShellQuoted(drive.HostPath(L"Programs/Lumora Reader"))));
        size_t first = log.Lines().size();

        RunSilent(c.withFolder ? layout.InstallDir() : L"");

        std::map<std::string, std::string> steps = StepRightsOf(log, first);
        EXPECT_EQ(c.processRights ? kProcess : kDesktopUser, steps["installation"]) << DescribeStepRights(steps);
        EXPECT_FALSE(PathExistsW(layout.InstalledReader())) << "Wine's one account may delete either way";
        m_layout->Clean();
    }
}

// Without a taskbar (a deployment agent's session, a user who ended the shell) the desktop user
// is still told by the sources no program of the user controls: no step of that user's runs with
// the process's own rights, and the per-user places still go with that user's.
TEST_F(UserWritablePlacesTest, WithoutATaskbarNoPerUserStepRunsWithTheProcessRights)
{
    auto& layout = LayOut({});
    ChildDebugCapture log;
    ASSERT_TRUE(log.Ok());

    ProcessResult run = RunWithoutTaskbar(
        L"\"" + TestBinPath(L"Uninstaller.exe") + L"\" /s /d \"" + layout.InstallDir() + L"\"", 120000, TestBinDir());

    ASSERT_TRUE(run.started);
    ASSERT_TRUE(run.finished);
    std::map<std::string, std::string> steps = StepRightsOf(log);
    for (const char* step : kUserSteps) EXPECT_EQ(kDesktopUser, steps[step]) << step << "\n" << DescribeStepRights(steps);
    EXPECT_EQ(std::vector<std::string>{"Desktop user: " + Utf8(ExpectedAccount()) + " (linked token)"},
              DesktopUserLinesOf(log))
        << log.Text();
    EXPECT_FALSE(PathExistsW(layout.BrowserDataDir()));
    EXPECT_FALSE(PathExistsW(layout.DesktopShortcut()));
    EXPECT_FALSE(PathExistsW(layout.InstalledReader()));
}

}  // namespace
