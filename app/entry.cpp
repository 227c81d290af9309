#include "app/entry.h"

#include <commctrl.h>
#include <objbase.h>

#include <cstdlib>

#include "app/app_state.h"
#include "app/install_location.h"
#include "app/uninstall_worker.h"
#include "base/system_info.h"
#include "ui/gdiplus_include.h"
#include "app/window/main_window.h"

namespace {
// The windowed road: the main window and its message loop.
int RunWindowed()
{
    if (!RegisterMainWindowClass()) return 1;
    if (!OpenMainWindow()) return 1;
    return RunMessageLoop();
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
        ResolvePaths();
        if (RelaunchFromTemp()) {
            // The temporary copy carries on; this process only cleans up.
            exitCode = 0;
        } else if (g_app.silent) {
            LoadOptionalFunctions(OptionalLibraries::LookupOnly);
            startRuntime();
            UninstallWorker();
            exitCode = 1;
        } else {
            startRuntime();
            exitCode = RunWindowed();
        }
    }

    free(g_app.reasons);
    g_app.reasons = nullptr;
    free(g_app.cacheDir);
    g_app.cacheDir = nullptr;
    free(g_app.installDir);
    g_app.installDir = nullptr;
    if (runtimeStarted) {
        Gdiplus::GdiplusShutdown(gdiplusToken);
        CoUninitialize();
    }
    return exitCode;
}
