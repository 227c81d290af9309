// How soon does the feedback page show? From the start of a process to the moment its window's
// pixels are on the screen and stay as they end up, for three programs started the same way:
//   - PlainWindow.exe, the yardstick: a window of the same size filled with one colour;
//   - Uninstaller.exe /d <installation>, started from outside the installation folder: the
//     window straight away;
//   - the installed Uninstaller.exe started in the installation folder: it copies itself to the
//     temporary folder and starts the copy, whose window is measured from the first start.
// The screen is read at five points of the window (sky, white band, the Uninstall button) every
// millisecond or so; a start's time is the first reading from which every point keeps the colour
// it shows once the window has settled. Rounds alternate the three; the medians are compared.
// Each window is closed (nothing is removed) before the next start. Run only in the private prefix.
// Usage: startup_bench [rounds] [settle ms]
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

// Points of the window's client area in 96-DPI units: sky at three places, the white band, and
// the Uninstall button.
constexpr POINT kProbes[] = {{40, 60}, {590, 200}, {150, 300}, {300, 395}, {546, 382}};
constexpr int kProbeCount = sizeof kProbes / sizeof kProbes[0];

struct Reading {
    double atMs;
    uint32_t colours[kProbeCount];
    bool operator==(const Reading& o) const { return std::equal(colours, colours + kProbeCount, o.colours); }
};

uint32_t ScreenPixel(HDC screen, HDC memory, const uint32_t* bits, int x, int y)
{
    BitBlt(memory, 0, 0, 1, 1, screen, x, y, SRCCOPY);
    GdiFlush();
    return bits[0] & 0xFFFFFF;
}

// The window's class; empty for none.
struct Start {
    const wchar_t* name;
    const wchar_t* windowClass;
    std::wstring commandLine;
    std::wstring workingDir;
    bool relaunches;
};

// Milliseconds from the start to the settled pixels; negative when the window never showed.
double TimeToPixels(const Start& start, DWORD settleMs, int dpi)
{
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), 1, -1, 1, 32, BI_RGB};
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(memory, bitmap);

    std::vector<Reading> readings;
    Program program;
    const double t0 = NowMs();
    double foundAt = -1;
    HWND window = nullptr;
    if (program.Start(start.commandLine, start.workingDir)) {
        while (NowMs() - t0 < 60000) {
            if (!window) {
                HWND found = FindWindowW(start.windowClass, nullptr);
                if (found && IsWindowVisible(found)) {
                    window = found;
                    foundAt = NowMs();
                }
            }
            if (window) {
                RECT r{};
                GetWindowRect(window, &r);
                Reading reading{NowMs(), {}};
                for (int i = 0; i < kProbeCount; ++i) {
                    reading.colours[i] = ScreenPixel(screen, memory, static_cast<const uint32_t*>(bits),
                                                     r.left + MulDiv(kProbes[i].x, dpi, 96),
                                                     r.top + MulDiv(kProbes[i].y, dpi, 96));
                }
                readings.push_back(reading);
                if (NowMs() - foundAt > settleMs) break;
            }
            Sleep(1);
        }
    }
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);

    // Close the window (the feedback page: nothing is removed) and wait for every process.
    DWORD windowProcessId = 0;
    if (window) GetWindowThreadProcessId(window, &windowProcessId);
    HANDLE windowProcess = windowProcessId ? OpenProcess(SYNCHRONIZE, FALSE, windowProcessId) : nullptr;
    if (window) PostMessageW(window, WM_CLOSE, 0, 0);
    if (windowProcess) {
        WaitForSingleObject(windowProcess, 30000);
        CloseHandle(windowProcess);
    }
    DWORD code = 0;
    if (!program.WaitForExit(30000, &code)) fwprintf(stderr, L"%ls: the first process did not end\n", start.name);
    if (!window || readings.empty()) return -1;

    const Reading& settled = readings.back();
    size_t first = readings.size() - 1;
    while (first > 0 && readings[first - 1] == settled) --first;
    return readings[first].atMs - t0;
}

std::wstring Quoted(const std::wstring& s)
{
    return L"\"" + s + L"\"";
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    SetProcessDPIAware();
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    const int rounds = std::max(argc > 1 ? _wtoi(argv[1]) : 5, 1);
    const DWORD settleMs = argc > 2 ? static_cast<DWORD>(_wtoi(argv[2])) : 2000;
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(nullptr, screen);

    sample::Options options;
    options.readerSource = TestBinPath(L"Lumora.exe");
    options.uninstallerSource = TestBinPath(L"Uninstaller.exe");
    sample::SampleInstallation layout(options);
    std::wstring error;
    if (!layout.LayOut(&error)) {
        fwprintf(stderr, L"lay-out failed: %ls\n", error.c_str());
        return 1;
    }
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    const std::wstring tempCopy = std::wstring(temp) + L"orv~inst.exe";

    const Start starts[] = {
        {L"plain window", L"LumoraPlainWindow", Quoted(TestBinPath(L"PlainWindow.exe")), TestBinDir(), false},
        {L"uninstaller", kMainWindowClass,
         Quoted(TestBinPath(L"Uninstaller.exe")) + L" /d " + Quoted(layout.InstallDir()), TestBinDir(), false},
        {L"relaunch", kMainWindowClass, Quoted(layout.InstalledUninstaller()), layout.InstallDir(), true},
    };
    std::vector<double> times[3];
    for (int round = 0; round < rounds; ++round) {
        for (int i = 0; i < 3; ++i) {
            const double ms = TimeToPixels(starts[i], settleMs, dpi);
            if (ms >= 0) times[i].push_back(ms);
            if (starts[i].relaunches) DeleteFileW(tempCopy.c_str());
        }
    }
    layout.Clean();

    printf("Start to the window's pixels on the screen at %d DPI, %d rounds (each round's figures in ms):\n", dpi,
           rounds);
    const char* names[] = {"plain window (yardstick)", "feedback page, started directly",
                           "feedback page, relaunched from the installation"};
    for (int i = 0; i < 3; ++i) {
        printf("  %-48s %8.1f ms median   (", names[i], Median(times[i]));
        for (double t : times[i]) printf(" %.0f", t);
        printf(" )\n");
    }
    const double plain = Median(times[0]);
    const double direct = plain > 0 ? Median(times[1]) / plain : 0;
    const double relaunch = plain > 0 ? Median(times[2]) / plain : 0;
    printf("  %-48s %8.2f x    goal <= 1.5 x  %s\n", "started directly / plain window", direct,
           direct > 0 && direct <= 1.5 ? "met" : "MISSED");
    printf("  %-48s %8.2f x    goal <= 2.2 x  %s\n", "relaunched / plain window", relaunch,
           relaunch > 0 && relaunch <= 2.2 ? "met" : "MISSED");
    return 0;
}
