// The relaunch road where every program of the user can write: the temporary folder (and, for
// the first start, the installation folder) may hold DLLs of system names and a planted
// "orv~inst.exe". The installed uninstaller and its temporary copy load no DLL from there, and
// nothing planted is written through.
//
// Wine prefers its own DLLs to one beside a program; overriding the decoys' names to "native,
// builtin" (what WINEDLLOVERRIDES "name=n,b" does, here set per program in Wine's AppDefaults
// key so that only the programs under test are concerned) makes it search the program's folder
// first, as Windows does for every DLL that is not a known system DLL. Known system DLLs
// (kernel32, user32, gdi32, advapi32, shell32, shlwapi, ole32, oleaut32, msvcrt and what they
// import) are never looked for beside a program on Windows, while Wine has no such list: they
// get no decoy here.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

#include "app/window/main_window.h"
#include "tests/app/staged_sample.h"
#include "tests/app/uninstall_test_support.h"
#include "tests/support/debug_capture.h"
#include "tests/support/host_links.h"
#include "tests/support/load_recorder.h"
#include "tests/support/sample_installation.h"
#include "tests/support/test_env.h"

using namespace uninstall_test;

namespace {

// What the program loads itself, what the system DLLs it uses load on its behalf (as Wine's
// loader shows them), and the names public advisories about installers found planted.
const wchar_t* const kDecoys[] = {
    L"version", L"gdiplus", L"uxtheme", L"dwmapi", L"comctl32", L"msimg32", L"netapi32", L"wtsapi32",
    L"dbghelp", L"ktmw32", L"uiautomationcore", L"bcrypt", L"crypt32", L"dnsapi", L"iphlpapi", L"oleacc",
    L"propsys", L"cryptbase", L"cryptsp", L"rsaenh", L"userenv", L"profapi", L"apphelp", L"sspicli",
    L"secur32", L"windowscodecs", L"dwrite", L"winmm", L"mpr", L"netutils", L"srvcli", L"wkscli",
    L"ntmarta", L"wininet", L"urlmon", L"iertutil", L"msftedit", L"riched20", L"xmllite", L"wldp",
};
// Wine loads these by name where Windows loads only known system DLLs: version.dll (its user32
// imports it) before a program runs its first instruction, uxtheme.dll when its X11 driver starts
// (for the program's first window, or the common controls' start-up). Their decoys are placed when
// a program starts running its own code; from then on every load by name is restricted to the
// system folder.
const wchar_t* const kWineStartupNames[] = {L"version", L"uxtheme"};
// The first DLL the program's own start-up loads (its optional functions), which nothing loads
// for it before: the load recorder's second signal that the program runs its own code, for where
// the breakpoint at its entry point does not arrive.
const wchar_t kStartMarker[] = L"dwmapi.dll";
const wchar_t* const kOurPrograms[] = {L"Uninstaller.exe", L"orv~inst.exe"};

std::wstring TempFolder()
{
    wchar_t temp[MAX_PATH];
    DWORD units = GetTempPathW(MAX_PATH, temp);
    std::wstring folder(temp, units);
    if (!folder.empty() && folder.back() == L'\\') folder.pop_back();
    return folder;
}

std::wstring TemporaryCopyPath() { return TempFolder() + L"\\orv~inst.exe"; }

std::wstring Lower(std::wstring text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](wchar_t c) { return (wchar_t)towlower(c); });
    return text;
}

bool IsOurs(const std::wstring& program)
{
    for (const wchar_t* name : kOurPrograms)
        if (!lstrcmpiW(program.c_str(), name)) return true;
    return false;
}

class RelaunchSafetyTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_markers = std::make_unique<ScratchDir>(L"decoy-markers");
        m_markerEnv = std::make_unique<EnvScope>(L"LUMORA_DECOY_MARKERS", m_markers->path());
    }
    void TearDown() override
    {
        if (m_layout) m_layout->Clean();
        for (const std::wstring& path : m_placed) DeleteFileW(path.c_str());
        DeleteFileW(TemporaryCopyPath().c_str());
        // Also removes the programs' DLL overrides.
        for (const wchar_t* program : {L"Uninstaller.exe", L"orv~inst.exe", L"decoy-control.exe"})
            SetProgramWindowsVersion(program, L"");
    }

    // Native first for the decoys' names, for these programs only (what WINEDLLOVERRIDES=name=n,b
    // does for a whole process tree).
    static void SearchProgramFolderFirst(const wchar_t* program)
    {
        std::wstring key = std::wstring(L"Software\\Wine\\AppDefaults\\") + program + L"\\DllOverrides";
        const std::wstring order = L"native,builtin";
        for (const wchar_t* name : kDecoys)
            SHSetValueW(HKEY_CURRENT_USER, key.c_str(), name, REG_SZ, order.c_str(),
                        (DWORD)((order.size() + 1) * sizeof(wchar_t)));
    }

    bool IsStartupName(const wchar_t* name) const
    {
        for (const wchar_t* startup : kWineStartupNames)
            if (!lstrcmpiW(name, startup)) return true;
        return false;
    }

    enum Which { All, BeforeStart, AtStart };
    void PlaceDecoys(const std::wstring& folder, Which which = All)
    {
        for (const wchar_t* name : kDecoys) {
            if (which != All && IsStartupName(name) != (which == AtStart)) continue;
            std::wstring path = folder + L"\\" + name + L".dll";
            ASSERT_TRUE(CopyFileW(TestBinPath(L"LumoraDecoy.dll").c_str(), path.c_str(), FALSE)) << Utf8(path);
            m_placed.push_back(path);
        }
    }

    sample::SampleInstallation& LayOut()
    {
        sample::SampleInstallation& layout = LayOutStagedSample(m_layout, {});
        for (const wchar_t* program : kOurPrograms) {
            SetProgramWindowsVersion(program, L"win10");
            SearchProgramFolderFirst(program);
        }
        return layout;
    }

    // Markers left by decoys, as "<dll>-by-<program>.txt".
    std::vector<std::wstring> Markers() const
    {
        std::vector<std::wstring> names;
        WIN32_FIND_DATAW entry;
        HANDLE find = FindFirstFileW((m_markers->path() + L"\\*.txt").c_str(), &entry);
        if (find == INVALID_HANDLE_VALUE) return names;
        do names.push_back(entry.cFileName);
        while (FindNextFileW(find, &entry));
        FindClose(find);
        return names;
    }

    std::unique_ptr<ScratchDir> m_markers;
    std::unique_ptr<EnvScope> m_markerEnv;
    std::unique_ptr<sample::SampleInstallation> m_layout;
    std::vector<std::wstring> m_placed;
};

// Without this, no marker below would prove anything.
TEST_F(RelaunchSafetyTest, AProgramInTheTemporaryFolderLoadsTheDecoyBesideIt)
{
    PlaceDecoys(TempFolder());
    const std::wstring control = TempFolder() + L"\\decoy-control.exe";
    ASSERT_TRUE(CopyFileW(TestBinPath(L"DecoyControl.exe").c_str(), control.c_str(), FALSE));
    m_placed.push_back(control);
    SearchProgramFolderFirst(L"decoy-control.exe");

    RecordedRun run = RunRecordingLoads(L"\"" + control + L"\"", TempFolder());

    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0u);
    std::string markers;
    for (const std::wstring& marker : Markers()) markers += Utf8(Lower(marker)) + " ";
    EXPECT_NE(markers.find("version.dll-by-decoy-control.exe.txt"), std::string::npos) << markers;
    bool recorded = false;
    for (const LoadedModule& module : run.modules)
        recorded = recorded || Lower(module.path) == Lower(TempFolder() + L"\\version.dll");
    EXPECT_TRUE(recorded) << "the load recorder sees where a DLL came from";
}

// The real road: the installed Uninstaller.exe started in the installation folder copies itself
// to the temporary folder and the copy uninstalls (silently) or shows its window (closed from
// the feedback page). Decoys of every name lie in both folders.
TEST_F(RelaunchSafetyTest, NeitherTheInstalledProgramNorItsCopyLoadsADllFromItsFolder)
{
    for (bool silent : {true, false}) {
        SCOPED_TRACE(silent ? "silent" : "windowed");
        auto& layout = LayOut();
        PlaceDecoys(layout.InstallDir(), BeforeStart);
        PlaceDecoys(TempFolder(), BeforeStart);
        RecordOptions options;
        options.timeoutMs = 120000;
        options.startMarker = kStartMarker;
        int started = 0;
        options.atStart = [&](const std::wstring& program) {
            const size_t slash = program.find_last_of(L'\\');
            if (!IsOurs(program.substr(slash + 1))) return;  // the stand-in reader it starts
            ++started;
            PlaceDecoys(program.substr(0, slash), AtStart);
        };
        DeleteFileW(TemporaryCopyPath().c_str());
        StandInRecord record(L"C:\\lumora-scratch-reader.txt");
        bool closed = false;
        auto closeWindow = [&] {
            if (silent || closed) return;
            for (DWORD pid : ProcessesNamed(L"orv~inst.exe")) {
                HWND window = nullptr;
                while ((window = FindWindowExW(nullptr, window, MainWindowClassName, nullptr))) {
                    DWORD owner = 0;
                    GetWindowThreadProcessId(window, &owner);
                    if (owner == pid && IsWindowVisible(window)) {
                        Sleep(500);  // let it paint (GDI+, themes) before it goes
                        closed = PostMessageW(window, WM_CLOSE, 0, 0) != FALSE;
                    }
                }
            }
        };

        options.whileRunning = closeWindow;

        RecordedRun run = RunRecordingLoads(L"\"" + layout.InstalledUninstaller() + L"\"" + (silent ? L" /s" : L""),
                                            layout.InstallDir(), options);

        ASSERT_TRUE(run.finished);
        ASSERT_GE(run.programs.size(), 2u) << "the installed program and its temporary copy";
        EXPECT_EQ(started, 2) << "both programs were seen to run their own code, every decoy in place from then on";
        EXPECT_EQ(Lower(run.programs[0].path), Lower(layout.InstalledUninstaller()));
        EXPECT_EQ(Lower(run.programs[1].path), Lower(TemporaryCopyPath()));
        EXPECT_EQ(run.programs[0].exitCode, 0u) << "the installed program ends once its copy runs";
        EXPECT_EQ(run.programs[1].exitCode, silent ? 1u : 0u) << run.LogText();
        for (const RecordedProgram& program : run.programs) {
            if (!IsOurs(program.path.substr(program.path.find_last_of(L'\\') + 1))) continue;
            SCOPED_TRACE(Utf8(program.path));
            // The marker must stay a faithful stand-in for the entry point: loaded by the program's
            // own start-up, and the first thing loaded after the entry point wherever the
            // breakpoint there arrives.
            EXPECT_TRUE(program.startMarker) << "the program's own start-up loads " << Utf8(kStartMarker);
            if (program.entryBreakpoint && program.startMarker) {
                EXPECT_EQ(program.firstAfterEntry, program.markerModule)
                    << Utf8(kStartMarker) << " is the first DLL loaded after the entry point, not "
                    << (program.firstAfterEntry < run.modules.size() ? Utf8(run.modules[program.firstAfterEntry].path)
                                                                      : std::string("(none)"));
            } else if (program.entryWatched) {
                ADD_FAILURE() << "the breakpoint at the entry point never arrived";
            } else {
                std::printf("NOTE: %s: its entry point cannot be watched here (the system did not report the "
                            "loader's breakpoint where it stands, as under qemu-user); its start was taken from its load of %s, which "
                            "the lane that runs 32-bit code natively checks to be the first DLL loaded after "
                            "the entry point\n",
                            Utf8(program.path).c_str(), Utf8(kStartMarker).c_str());
            }
        }
        if (silent) {
            // The decoys keep the installation folder itself; everything else goes as intended.
            std::string mismatches;
            for (const std::wstring& line : m_layout->Mismatches())
                if (line.find(L"folder " + layout.InstallDir() + L":") == std::wstring::npos) mismatches += Utf8(line) + "\n";
            EXPECT_TRUE(mismatches.empty()) << mismatches;
        } else {
            EXPECT_TRUE(closed) << "the copy's window opened";
        }

        // The system folder (and Wine's own folder of its built-in DLLs, where ntdll.dll lies).
        auto isSystem = [](const std::wstring& path) {
            std::wstring lower = Lower(path);
            return lower.rfind(L"c:\\windows\\", 0) == 0 ||
                   (lower.rfind(L"unix\\", 0) == 0 && lower.find(L"\\wine\\") != std::wstring::npos);
        };
        int ours = 0;
        for (const LoadedModule& module : run.modules) {
            if (!IsOurs(module.program)) continue;
            ++ours;
            EXPECT_TRUE(isSystem(module.path)) << Utf8(module.program) << " loaded " << Utf8(module.path)
                                               << (module.afterStart ? " after" : " before")
                                               << " it started running its own code";
        }
        EXPECT_GT(ours, 10) << "the recorder saw the programs' DLLs";
        // The installed program only copies itself and starts the copy: nothing for drawing is
        // loaded there, and nothing connects it to the display (the common controls and GDI+ are
        // delay-loaded; uxtheme comes with the roads that go on).
        for (const LoadedModule& module : run.modules) {
            if (Lower(module.program) != L"uninstaller.exe") continue;
            const std::wstring name = Lower(module.path.substr(module.path.find_last_of(L'\\') + 1));
            for (const wchar_t* drawing : {L"comctl32.dll", L"gdiplus.dll", L"uxtheme.dll", L"winex11.drv"})
                EXPECT_NE(name, drawing) << "the relaunching program loaded " << Utf8(module.path);
        }
        for (const std::wstring& marker : Markers()) {
            bool byUs = marker.find(L"-by-Uninstaller.exe") != std::wstring::npos ||
                        marker.find(L"-by-orv~inst.exe") != std::wstring::npos;
            EXPECT_FALSE(byUs) << "decoy ran: " << Utf8(marker);
        }
        m_layout->Clean();
        for (const std::wstring& path : m_placed) DeleteFileW(path.c_str());
        m_placed.clear();
    }
}

}  // namespace

namespace {

// A planted "orv~inst.exe" on the real road: the run completes, the copy taking the name or the
// program staying in place with the copy failure logged, and nothing outside changes.
TEST_F(RelaunchSafetyTest, APlantedTemporaryNameIsNeverWrittenThrough)
{
    if (!HostLinksAvailable()) GTEST_SKIP() << "needs host links (Wine)";
    enum Outcome { Relaunched, InPlace, Either };
    enum Kind { LinkToFileOutside, FolderWithFile, ReadOnlyFile };
    struct Case {
        const char* name;
        Kind kind;
        Outcome outcome;
    } cases[] = {
        {"link to a file outside", LinkToFileOutside, Relaunched},
        {"folder", FolderWithFile, InPlace},
        // Windows refuses to replace a read-only file, Wine does not.
        {"read-only file", ReadOnlyFile, Either},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto& layout = LayOut();
        ScratchDir outside(L"outside");
        const std::wstring target = outside / L"victim.dll", name = TemporaryCopyPath();
        ASSERT_TRUE(WriteTextFile(target, "the original"));
        DeleteFileW(name.c_str());
        std::unique_ptr<ScopedHostLink> link;
        switch (c.kind) {
        case LinkToFileOutside:
            link = std::make_unique<ScopedHostLink>(target, name);
            ASSERT_TRUE(link->ok());
            break;
        case FolderWithFile:
            ASSERT_TRUE(CreateDirectoryW(name.c_str(), nullptr));
            ASSERT_TRUE(WriteTextFile(name + L"\\planted.txt", "planted"));
            break;
        case ReadOnlyFile:
            ASSERT_TRUE(WriteTextFile(name, "planted"));
            ASSERT_TRUE(SetFileAttributesW(name.c_str(), FILE_ATTRIBUTE_READONLY));
            break;
        }
        const DWORD targetAttributes = GetFileAttributesW(target.c_str());
        ChildDebugCapture log;
        ASSERT_TRUE(log.Ok());

        ProcessResult first =
            RunCommand(L"\"" + layout.InstalledUninstaller() + L"\" /s", 120000, layout.InstallDir());
        bool relaunched = !ProcessesNamed(L"orv~inst.exe").empty() ||
                          (!IsHostLink(name) && ReadTextFile(name).rfind("MZ", 0) == 0);
        long copyExitCode = WaitForProcessesNamed(L"orv~inst.exe", 120000);

        ASSERT_TRUE(first.finished);
        EXPECT_EQ(ReadTextFile(target), "the original");
        EXPECT_EQ(GetFileAttributesW(target.c_str()), targetAttributes);
        if (c.outcome != Either) {
            EXPECT_EQ(relaunched, c.outcome == Relaunched) << log.Text();
        }
        if (relaunched) {
            EXPECT_EQ(first.exitCode, 0u);
            EXPECT_EQ(copyExitCode, 1) << "the copy's silent run";
            EXPECT_FALSE(IsHostLink(name));
            EXPECT_TRUE(m_layout->Mismatches().empty());
        } else {
            EXPECT_EQ(first.exitCode, 1u) << "the silent run in place";
            EXPECT_TRUE(log.Contains("Failed to copy uninstaller to temp directory")) << log.Text();
            if (c.kind == FolderWithFile) {
                EXPECT_EQ(ReadTextFile(name + L"\\planted.txt"), "planted");
            }
            if (c.kind == ReadOnlyFile) {
                EXPECT_EQ(ReadTextFile(name), "planted");
            }
        }
        link.reset();
        SetFileAttributesW(name.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileW((name + L"\\planted.txt").c_str());
        RemoveDirectoryW(name.c_str());
        DeleteFileW(name.c_str());
        m_layout->Clean();
    }
}

}  // namespace
