#include "app/entry.h"

#include <commctrl.h>
#include <objbase.h>

#include <cstdlib>

#include "app/run/app_state.h"
#include "app/run/exit_codes.h"
#include "app/run/install_location.h"
#include "app/run/relaunch.h"
#include "app/steps/uninstall_worker.h"
#include "base/log/debug_log.h"
#include "base/identity/desktop_user.h"
#include "base/files/files.h"
#include "base/files/folder_trust.h"
#include "base/text/format.h"
#include "base/win/handles.h"
#include "base/text/paths.h"
#include "base/identity/process.h"
#include "base/log/run_log.h"
#include "base/win/system_info.h"
#include "ui/gdiplus_include.h"
#include "app/window/main_window.h"

namespace {
// The windowed road: the main window and its message loop.
int RunWindowed()
{
    if (!RegisterMainWindowClass()) return g_app.wait ? kExitFailed : 1;
    if (!OpenMainWindow()) {
        if (!g_app.wait) return 1;
        // The window tells a missing installation ("Lumora installation not found.") apart.
        UniqueWStr reader(ReaderExePath());
        return FileExists(reader.get()) ? kExitFailed : kExitNotInstalled;
    }
    int quitCode = RunMessageLoop();
    if (!g_app.wait) return quitCode;
    // The window closes on the feedback page only when the user leaves without uninstalling.
    if (g_app.phase == PhaseFeedback) return kExitUserCancelled;
    return UninstallExitCode(CountedItems(), InstalledFilesFound());
}

// In a folder the desktop user can change, the log is that user's to write: opened with their
// rights, the elevated run creates nothing there that they could not. Elsewhere it is created
// for administrators alone, or appended to only when administrators own it.
bool OpenLogWithFittingRights(const wchar_t* path)
{
    UniqueWStr folder(PathParent(path));
    if (!OnlyAdministratorsCanChange(folder.get())) {
        // A process without administrators' rights has only its user's rights to open it with.
        DesktopUserScope scope;
        if (scope.impersonating() || !IsAdminMember()) return OpenRunLog(path, RunLogAccess::CallersRights);
        DebugLog(L"No desktop user's token to open the log %s with: only a file administrators own is written", path);
    }
    return OpenRunLog(path, RunLogAccess::AdministratorsOnly);
}

// /log "<file>": relative to the working folder of the process that was started, and so made
// full before anything changes that folder (the temporary copy is handed the full path).
void OpenRequestedLog()
{
    if (!g_app.logFile) return;
    wchar_t* full = g_app.logFile[0] ? PathNormalize(g_app.logFile) : nullptr;
    if (!full) {
        DebugLog(L"The log file given with /log names no file: the run goes on without it");
        free(g_app.logFile);
        g_app.logFile = nullptr;
        return;
    }
    free(g_app.logFile);
    g_app.logFile = full;
    // The desktop user is decided before the log opens (the log's folder is judged by that
    // user's rights), so the decision's line is written to the log here.
    RunDesktopUser();
    if (!OpenLogWithFittingRights(g_app.logFile)) return;
    UniqueWStr started(FormatWStr(L"Uninstaller %s started: %s", ProductVersion, GetCommandLineW()));
    RunLogLine(started.get());
    UniqueWStr desktopUser(RunDesktopUserLine());
    RunLogLine(desktopUser.get());
}

// The hand-over with /wait: the copy's result is the run's. Its counts are repeated as the
// record's last line, which this process writes after the copy's own. Unless the installation
// is gone (0, or 3010 with the rest left to the restart), this program's own file goes back
// into the installation folder first, so that the same command can be run again.
int WaitForTemporaryCopy(HANDLE copy, uint64_t logOffset)
{
    DWORD code = kExitFailed;
    if (WaitForSingleObject(copy, INFINITE) != WAIT_OBJECT_0 || !GetExitCodeProcess(copy, &code)) {
        DebugLog(L"The end of the temporary copy cannot be awaited (error %lu)", GetLastError());
        code = kExitFailed;
    }
    UniqueWStr ended(FormatWStr(L"The temporary copy ended with exit code %lu", code));
    RunLogLine(ended.get());
    // A code of none of the run's results is a copy that crashed or was ended: it did not finish.
    const int result = IsRunResult(code) ? static_cast<int>(code) : kExitFailed;
    if (result != kExitSuccess && result != kExitRestartRequired)
        ReturnParkedUninstaller();
    else
        ReleaseParkedUninstaller();
    ItemCounts counts;
    if (ReadSummaryWrittenAfter(logOffset, &counts)) {
        RunLogSummary(counts, result);
    } else if (RunLogIsOpen()) {
        UniqueWStr line(FormatWStr(L"Summary: the temporary copy wrote no summary; exit code %d", result));
        RunLogLine(line.get());
    }
    return result;
}

// The silent road. With /wait a folder that holds none of the installed files is no
// installation: nothing at all is removed and the result says so, as msiexec /x of a product
// that is not installed does. Without /wait the run goes on as it always did.
template <typename StartRuntime>
int RunSilent(StartRuntime& startRuntime)
{
    if (g_app.wait && !InstallationFound()) {
        DebugLog(L"No installation in %s: it holds none of the installed files; nothing is removed",
                 g_app.installDir ? g_app.installDir : L"(no folder)");
        return kExitNotInstalled;
    }
    LoadOptionalFunctions(OptionalLibraries::LookupOnly);
    startRuntime();
    UninstallWorker();
    return g_app.wait ? UninstallExitCode(CountedItems(), true) : 1;
}
}  // namespace

int UninstallerMain()
{
    RestrictDllSearch();  // before anything can load a library by name
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    // The functions the program keeps; the libraries it only looks into come later, on the
    // roads that go on (the window loads them once its page has painted).
    LoadOptionalFunctions(OptionalLibraries::Kept);

    g_app.phase = PhaseFeedback;
    ParseCommandLine(GetCommandLineW());

    // COM, the common controls and GDI+ start only on the roads that use them: a run from the
    // installation folder only copies itself and starts the copy, and the copy shows the window
    // sooner for every library its parent did not load first (GDI+ and the common controls are
    // delay-loaded; the common controls' start-up connects a process to the display).
    bool runtimeStarted = false;
    ULONG_PTR gdiplusToken = 0;
    auto startRuntime = [&] {
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);  // result ignored: COM is best effort here
        INITCOMMONCONTROLSEX controls{sizeof controls,
                                      ICC_WIN95_CLASSES | ICC_DATE_CLASSES | ICC_USEREX_CLASSES | ICC_COOL_CLASSES};
        InitCommonControlsEx(&controls);
        Gdiplus::GdiplusStartupInput gdiplusInput;  // version 1, no debug callback
        Gdiplus::GdiplusStartup(&gdiplusToken, &gdiplusInput, nullptr);
        runtimeStarted = true;
    };

    int exitCode = 0;
    if (g_app.showUsage) {
        LoadOptionalFunctions(OptionalLibraries::LookupOnly);
        startRuntime();
        ShowUsageBox();
    } else {
        OpenRequestedLog();
        LogCommandLineRepairs();
        ResolvePaths();
        const uint64_t logOffset = RunLogSize();
        UniqueHandle copy;
        if (RelaunchFromTemp(&copy)) {
            // The temporary copy carries on; this process only cleans up, or with /wait returns
            // the copy's result once it has ended.
            exitCode = g_app.wait ? WaitForTemporaryCopy(copy.get(), logOffset) : 0;
        } else {
            if (g_app.silent) {
                exitCode = RunSilent(startRuntime);
            } else {
                startRuntime();
                exitCode = RunWindowed();
            }
            RunLogSummary(CountedItems(), exitCode);
        }
        CloseRunLog();
    }

    free(g_app.reasons);
    g_app.reasons = nullptr;
    free(g_app.cacheDir);
    g_app.cacheDir = nullptr;
    free(g_app.installDir);
    g_app.installDir = nullptr;
    free(g_app.logFile);
    g_app.logFile = nullptr;
    free(g_app.parkedUninstaller);
    g_app.parkedUninstaller = nullptr;
    if (runtimeStarted) {
        Gdiplus::GdiplusShutdown(gdiplusToken);
        CoUninitialize();
    }
    return exitCode;
}
