// Does the uninstall pay for its window? Lays out the sample installation with a cache of many
// files, uninstalls it silently (Uninstaller.exe /s /d ...), lays it out again and uninstalls it
// through the window (the keep-cache tick cleared, so both remove the same), each started from
// outside the installation folder, and compares the times. Run only inside the private prefix.
// Usage: uninstall_bench [cache files] [rounds]
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "benchmarks/bench_clock.h"
#include "tests/support/sample_installation.h"
#include "tests/support/test_env.h"
#include "tests/support/window_driver.h"

using namespace window_driver;
using bench::Median;
using bench::NowMs;

namespace {

// The sample installation with `files` more files in its cache, 500 to a folder.
bool LayOut(sample::SampleInstallation& layout, int files)
{
    std::wstring error;
    if (!layout.LayOut(&error)) {
        fwprintf(stderr, L"lay-out failed: %ls\n", error.c_str());
        return false;
    }
    for (int i = 0; i < files; ++i) {
        std::wstring folder = layout.CacheDir() + L"\\pages" + std::to_wstring(i / 500);
        if (i % 500 == 0) CreateDirectoryW(folder.c_str(), nullptr);
        std::wstring name = folder + L"\\page" + std::to_wstring(i) + L".cache";
        HANDLE file = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        if (file == INVALID_HANDLE_VALUE) return false;
        DWORD written = 0;
        WriteFile(file, "cached page", 11, &written, nullptr);
        CloseHandle(file);
    }
    return true;
}

// Files left under a folder: after either uninstall the cache keeps only its documents of the kept
// extensions (three in the sample installation).
int CountFiles(const std::wstring& folder)
{
    int count = 0;
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return 0;
    do {
        std::wstring name = data.cFileName;
        if (name == L"." || name == L"..") continue;
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            count += CountFiles(folder + L"\\" + name);
        else
            ++count;
    } while (FindNextFileW(find, &data));
    FindClose(find);
    return count;
}

std::wstring Quoted(const std::wstring& s)
{
    return L"\"" + s + L"\"";
}

// The tightest plain walk: FindFirstFileW and DeleteFileW, each entry by its full path, each folder
// removed once emptied; no check of what an entry is. The yardstick of the uninstall's own walk.
void PlainWalk(const std::wstring& folder)
{
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return;
    do {
        const wchar_t* name = data.cFileName;
        if (name[0] == L'.' && (!name[1] || (name[1] == L'.' && !name[2]))) continue;
        std::wstring path = folder + L"\\" + name;
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            PlainWalk(path);
        else
            DeleteFileW(path.c_str());
    } while (FindNextFileW(find, &data));
    FindClose(find);
    RemoveDirectoryW(folder.c_str());
}

// Seconds of the plain walk over the same installation and cache.
double Plain(sample::SampleInstallation& layout)
{
    const double start = NowMs();
    PlainWalk(layout.CacheDir());
    PlainWalk(layout.InstallDir());
    return (NowMs() - start) / 1000.0;
}

// Seconds of a silent uninstall from its start to its end.
double Silent(sample::SampleInstallation& layout)
{
    Program program;
    const double start = NowMs();
    if (!program.Start(Quoted(TestBinPath(L"Uninstaller.exe")) + L" /s /d " + Quoted(layout.InstallDir()),
                       TestBinDir()))
        return -1;
    DWORD code = 0;
    if (!program.WaitForExit(600000, &code)) return -1;
    return (NowMs() - start) / 1000.0;
}

// The "Uninstallation completed" button: the worker shows it when it has finished.
HWND CompletedButton(HWND main, int dpi)
{
    for (HWND child = GetWindow(main, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        RECT r{};
        GetWindowRect(child, &r);
        if (r.right - r.left == MulDiv(230, dpi, 96) && r.bottom - r.top == MulDiv(48, dpi, 96)) return child;
    }
    return nullptr;
}

struct WindowedTimes {
    double toFinished = -1;  // from the press of Uninstall to the thank-you page (the worker's end)
    double toClosed = -1;    // to the window's end
    double toExit = -1;      // to the end of the process (the page shows for a second first)
};

WindowedTimes Windowed(sample::SampleInstallation& layout)
{
    WindowedTimes times;
    Program program;
    if (!program.Start(Quoted(TestBinPath(L"Uninstaller.exe")) + L" /d " + Quoted(layout.InstallDir()),
                       TestBinDir()))
        return times;
    MainWindow window(FindProcessWindow(program.Id(), kMainWindowClass, nullptr, 30000));
    if (!window.hwnd()) return times;
    window.CaptureFeedbackPage();
    HWND completed = CompletedButton(window.hwnd(), window.Dpi());
    window.Click(layout::KeepCacheBox);  // cleared: the cache goes, as in the silent run
    window.PointerAway();
    Sleep(300);
    const double start = NowMs();
    MainWindow::PressKey(VK_RETURN);
    while (program.Running() && !(completed && IsWindowVisible(completed))) Sleep(5);
    times.toFinished = (NowMs() - start) / 1000.0;
    while (program.Running() && IsWindow(window.hwnd())) Sleep(5);
    times.toClosed = (NowMs() - start) / 1000.0;
    DWORD code = 0;
    if (program.WaitForExit(600000, &code)) times.toExit = (NowMs() - start) / 1000.0;
    return times;
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    SetProcessDPIAware();
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    const int files = argc > 1 ? _wtoi(argv[1]) : 20000;
    const int rounds = argc > 2 ? _wtoi(argv[2]) : 3;

    sample::Options options;
    options.readerSource = TestBinPath(L"Lumora.exe");
    options.uninstallerSource = TestBinPath(L"Uninstaller.exe");
    options.keepCache = false;
    sample::SampleInstallation layout(options);

    std::vector<double> silent, finished, closed, exited, plain;
    int leftSilent = 0, leftWindowed = 0;
    for (int round = 0; round < rounds; ++round) {
        // The order turns, so that no road always runs on a machine just busied by laying out
        // the files.
        for (int road = 0; road < 3; ++road) {
            if (!LayOut(layout, files)) return 1;
            int kind = (road + round) % 3;
            if (kind == 2) {
                plain.push_back(Plain(layout));
            } else if (kind == 0) {
                silent.push_back(Silent(layout));
                leftSilent += CountFiles(layout.CacheDir());
            } else {
                WindowedTimes w = Windowed(layout);
                finished.push_back(w.toFinished);
                closed.push_back(w.toClosed);
                exited.push_back(w.toExit);
                leftWindowed += CountFiles(layout.CacheDir());
            }
        }
    }
    layout.Clean();

    const double s = Median(silent), f = Median(finished), e = Median(exited), p = Median(plain);
    printf("  each round, silent / windowed to the thank-you page / plain walk:");
    for (size_t i = 0; i < silent.size() && i < finished.size() && i < plain.size(); ++i)
        printf(" %.2f / %.2f / %.2f s;", silent[i], finished[i], plain[i]);
    printf("\n");
    printf("Uninstall of the sample installation with %d cache files, started from outside it (%d round%s)\n", files,
           rounds, rounds == 1 ? "" : "s");
    printf("  silent, start to end                                 %7.2f s\n", s);
    printf("  plain walk of the same tree (FindFirstFileW + DeleteFileW) %7.2f s\n", p);
    printf("  windowed, Uninstall pressed to the thank-you page     %7.2f s\n", f);
    printf("  windowed, Uninstall pressed to the window's close     %7.2f s\n", Median(closed));
    printf("  windowed, Uninstall pressed to the process's end      %7.2f s\n", e);
    printf("  cache files left, all rounds (the kept documents, 3 an uninstall): silent %d, windowed %d\n", leftSilent,
           leftWindowed);
    const double walkRatio = p > 0 ? s / p : 0;
    printf("  %-52s %6.2f x    goal <= 1.30 x  %s\n", "silent uninstall / plain walk", walkRatio,
           s > 0 && p > 0 && walkRatio <= 1.30 ? "met" : "MISSED");
    const double ratio = s > 0 ? f / s : 0;
    printf("  %-52s %6.2f x    goal <= 1.10 x  %s\n", "windowed / silent", ratio,
           s > 0 && f > 0 && ratio <= 1.10 ? "met" : "MISSED");
    return 0;
}
