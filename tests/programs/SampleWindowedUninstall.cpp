// The windowed sample uninstall of scripts/run.sh: lays out a sample installation of the reader in
// the current Wine prefix, starts its Uninstaller.exe from the installation folder (as a user
// would: it relaunches from a temporary copy, whose window opens), and then either drives the
// window as a person would (ticks reasons 2 and 4, leaves "Keep cached files" ticked, presses
// "Uninstall") or waits while a person at the display does it. Each page is saved as a screenshot
// when it appears. At the end it prints what was removed, what was kept, what the reader was handed
// for the report, and anything that did not turn out as intended. Run it only inside a private
// Wine prefix.
//
// Usage: SampleWindowedUninstall.exe drive|person SCREENSHOT_FOLDER
// Exit code 0 when the window closed by itself after the uninstall and everything turned out as
// intended; 1 otherwise (a window closed without uninstalling counts as not intended).
#include <windows.h>

#include <cstdio>
#include <string>

#include "../support/sample_run.h"
#include "../support/window_driver.h"

using namespace window_driver;

namespace {

using sample::Print;

// The uninstaller's main window, whichever process shows it (the temporary copy).
HWND FindUninstallerWindow(DWORD timeoutMs)
{
    DWORD start = GetTickCount();
    for (;;) {
        HWND window = FindWindowW(kMainWindowClass, nullptr);
        if (window && IsWindowVisible(window)) return window;
        if (GetTickCount() - start > timeoutMs) return nullptr;
        Sleep(100);
    }
}

bool IsWhite(uint32_t c) { return Near(c, Rgb(255, 255, 255), 10); }

// The page on the screen: the white band lies under the feedback page only; the white bar of
// "Uninstallation completed" only on the finished page.
enum class Page { Unknown, Feedback, Ring, Finished };
Page PageShown(const MainWindow& w, const Screenshot& s)
{
    if (s.Empty()) return Page::Unknown;
    const bool band = IsWhite(s.At(w.X(350), w.Y(385)));
    const bool completed = IsWhite(s.At(w.X(195), w.Y(254)));
    if (band) return Page::Feedback;
    if (completed) return Page::Finished;
    return s.CountIf(w.Units(205, 86, 190, 190), IsWhite) > 400 ? Page::Ring : Page::Unknown;
}

class Screenshots {
public:
    explicit Screenshots(std::wstring folder) : m_folder(std::move(folder))
    {
        CreateDirectoryW(m_folder.c_str(), nullptr);
    }
    void Save(const Screenshot& shot, const wchar_t* name)
    {
        std::wstring path = m_folder + L"\\" + name + L".bmp";
        if (shot.SaveBmp(path)) Print(L"  screenshot: " + path);
    }

private:
    std::wstring m_folder;
};

// Waits for the uninstaller's process to end, saving each page once as it appears; true when
// the uninstall ran (the ring was seen or the finished page was).
bool WatchUntilClosed(const MainWindow& window, HANDLE process, Screenshots& shots, bool* sawFinished)
{
    bool sawRing = false;
    *sawFinished = false;
    while (WaitForSingleObject(process, 40) == WAIT_TIMEOUT) {
        Screenshot now = window.Capture();
        Page page = PageShown(window, now);
        if (page == Page::Ring && !sawRing) {
            sawRing = true;
            Print(L"The ring turns while the uninstall runs.");
            shots.Save(now, L"2-ring");
        }
        if (page == Page::Finished && !*sawFinished) {
            *sawFinished = true;
            Print(L"The finished page is shown; the window closes by itself a second later.");
            Sleep(150);  // its button's caption paints just after the page
            shots.Save(window.Capture(), L"3-finished");
        }
    }
    return sawRing || *sawFinished;
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    const bool drive = argc > 1 && std::wstring(argv[1]) == L"drive";
    Screenshots shots(argc > 2 ? argv[2] : L"C:\\lumora-screenshots");
    SetProcessDPIAware();

    sample::Options options;
    options.windows8 = sample::RunningOnWindows8();
    options.keepCache = true;  // the page leaves "Keep cached files" ticked
    sample::SampleRun run(options);
    if (!run.LayOut()) return 2;
    sample::SampleInstallation& installation = run.Installation();
    // The reader takes a moment over the report, so that the ring can be seen turning.
    SetEnvironmentVariableW(L"LUMORA_STANDIN_LINGER_MS", L"2000");

    const std::wstring commandLine = L"\"" + installation.InstalledUninstaller() + L"\"";
    Print(L"Running " + commandLine + L" (it relaunches from a temporary copy, which opens the window)");
    Program first;
    if (!first.Start(commandLine, installation.InstallDir())) {
        Print(L"Could not start the uninstaller.");
        return 2;
    }
    MainWindow window(FindUninstallerWindow(60000));
    if (!window.hwnd()) {
        Print(L"The uninstaller's window did not open.");
        return 1;
    }
    DWORD copyId = 0;
    GetWindowThreadProcessId(window.hwnd(), &copyId);
    HANDLE copy = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION, FALSE, copyId);

    Screenshot page = window.CaptureFeedbackPage();
    shots.Save(page, L"1-feedback");
    if (drive) {
        Print(L"Ticking \"Can't copy, paste\" and \"No function I need\", leaving \"Keep cached files\" ticked, "
              L"pressing \"Uninstall\".");
        window.Click(layout::ReasonBox(2));
        window.Click(layout::ReasonBox(4));
        window.PointerAway();
        shots.Save(window.CaptureSettled(), L"1-feedback-ticked");
        window.Click(layout::UninstallButton);
    } else {
        Print(L"The window is open on your display: tick your reasons and press \"Uninstall\" "
              L"(closing it leaves everything installed).");
    }

    bool sawFinished = false;
    const bool uninstalled = copy && WatchUntilClosed(window, copy, shots, &sawFinished);
    DWORD exitCode = 1;
    if (copy) {
        GetExitCodeProcess(copy, &exitCode);
        CloseHandle(copy);
    }
    Print(L"The window closed; the uninstaller ended with exit code " + std::to_wstring(exitCode) + L".");
    if (!uninstalled) {
        Print(L"It was closed without uninstalling: everything stays installed.");
        return 1;
    }

    run.PrintOutcome();

    // What a person chose on the page decides which cache files stay: compare with the page's
    // default only when the program drove it.
    const bool asIntended =
        run.PrintMismatches(drive ? L"\nNot as intended:" : L"\nDiffering from an uninstall that keeps the cache:");
    if (drive && asIntended && sawFinished && exitCode == 0) {
        Print(L"\nEverything was removed or kept as intended.");
        return 0;
    }
    return drive ? 1 : 0;
}
