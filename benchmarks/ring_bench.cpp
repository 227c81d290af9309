// Measures the main window's progress ring under a real display, with the program's own window,
// artwork and paced message loop:
//   - one ring frame: the WM_PAINT of the ring's rectangle (the whole page is drawn into the back
//     buffer, the blit is clipped to the ring), next to the page's three image decodes and a
//     plain fill and blit of the same back buffer;
//   - how many of the ring timer's 100 ticks a second are handled and how many frames reach the
//     screen while the paced loop runs;
//   - the CPU time the paced loop uses on the idle feedback page and while the ring turns.
// Usage: ring_bench [repetitions] [seconds per loop run]
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include "app/app_state.h"
#include "app/entry.h"
#include "base/system_info.h"
#include "ui/back_buffer.h"
#include "ui/gdiplus_include.h"
#include "ui/main_window.h"
#include "ui/png_image.h"
#include "ui/skin_control.h"

namespace {

struct Timing {
    double median;  // milliseconds
    double mean;
};

double Now()
{
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    return 1000.0 * static_cast<double>(counter.QuadPart) / static_cast<double>(frequency.QuadPart);
}

Timing Measure(int repetitions, const std::function<void()>& run)
{
    run();  // warm up: fonts, DPI record
    std::vector<double> times;
    for (int i = 0; i < repetitions; ++i) {
        double start = Now();
        run();
        times.push_back(Now() - start);
    }
    std::sort(times.begin(), times.end());
    double sum = 0;
    for (double t : times) sum += t;
    return Timing{times[times.size() / 2], sum / times.size()};
}

void Report(const char* what, const Timing& t)
{
    printf("  %-52s %8.3f ms median %8.3f ms mean\n", what, t.median, t.mean);
}

// Counts what reaches the main window while the loop runs.
struct Counts {
    int ticks = 0;   // ring timer messages handled
    int paints = 0;  // WM_PAINTs, each putting the newest ring angle on the screen
};
Counts g_counts;

LRESULT CALLBACK CountingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR)
{
    if (message == WM_TIMER && wParam == RingTimer) ++g_counts.ticks;
    if (message == WM_PAINT) ++g_counts.paints;
    return DefSubclassProc(window, message, wParam, lParam);
}

constexpr UINT_PTR kStopTimer = 77;
void CALLBACK StopLoop(HWND window, UINT, UINT_PTR id, DWORD)
{
    KillTimer(window, id);
    PostQuitMessage(0);
}

double ThreadCpuMs()
{
    FILETIME created, exited, kernel, user;
    GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user);
    auto ms = [](const FILETIME& f) {
        return static_cast<double>((static_cast<ULONGLONG>(f.dwHighDateTime) << 32) | f.dwLowDateTime) / 10000.0;
    };
    return ms(kernel) + ms(user);
}

double ProcessCpuMs()
{
    FILETIME created, exited, kernel, user;
    GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
    auto ms = [](const FILETIME& f) {
        return static_cast<double>((static_cast<ULONGLONG>(f.dwHighDateTime) << 32) | f.dwLowDateTime) / 10000.0;
    };
    return ms(kernel) + ms(user);
}

// Runs the program's own paced loop for the given time; prints what it did.
void RunLoop(const char* what, double seconds, bool ring)
{
    HWND window = g_app.mainWindow;
    g_counts = Counts{};
    if (ring) SetTimer(window, RingTimer, kRingPeriodMs, nullptr);
    SetTimer(window, kStopTimer, static_cast<UINT>(seconds * 1000), StopLoop);
    const int angleBefore = g_app.ringAngle;
    const double wallStart = Now(), threadStart = ThreadCpuMs(), processStart = ProcessCpuMs();
    RunMessageLoop();
    const double wall = Now() - wallStart;
    const double thread = ThreadCpuMs() - threadStart, process = ProcessCpuMs() - processStart;
    if (ring) KillTimer(window, RingTimer);
    printf("  %s, %.1f s:\n", what, wall / 1000.0);
    if (ring) {
        const int turned = ((g_app.ringAngle - angleBefore) % 360 + 360) % 360;
        printf("    ring ticks handled   %6.1f a second (100 asked for; angle moved %d degrees mod 360)\n",
               g_counts.ticks * 1000.0 / wall, turned);
        printf("    frames to the screen %6.1f a second (%.0f%% of the ticks)\n", g_counts.paints * 1000.0 / wall,
               g_counts.ticks ? 100.0 * g_counts.paints / g_counts.ticks : 0.0);
    } else {
        printf("    paints               %6d\n", g_counts.paints);
    }
    printf("    CPU of the UI thread %6.1f%% of one core; whole process %.1f%%\n", 100.0 * thread / wall,
           100.0 * process / wall);
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    const int repetitions = argc > 1 ? _wtoi(argv[1]) : 200;
    const double seconds = argc > 2 ? _wtof(argv[2]) : 5.0;

    LoadOptionalFunctions();
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_WIN95_CLASSES};
    InitCommonControlsEx(&controls);
    Gdiplus::GdiplusStartupInput input;
    ULONG_PTR token = 0;
    Gdiplus::GdiplusStartup(&token, &input, nullptr);

    g_app.phase = PhaseFeedback;
    if (!RegisterMainWindowClass()) return 1;
    CreateMainWindow();
    HWND window = g_app.mainWindow;
    if (!window) return 1;
    CenterMainWindow(window);
    ShowWindow(window, SW_SHOW);
    UpdateWindow(window);
    SetWindowSubclass(window, CountingProc, 1, 0);
    MSG msg;
    for (double until = Now() + 1000; Now() < until;) {
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
        Sleep(10);
    }

    printf("Main window progress ring, %d repetitions\n", repetitions);
    g_app.phase = PhaseUninstalling;
    for (int slot = 0; slot < kMainControlCount; ++slot) ShowWindow(MainControl(slot)->window, SW_HIDE);
    const Rect ring = RingRect();
    const RECT ringRect = ring.ToRECT();
    Report("ring frame (WM_PAINT of the ring's rectangle)", Measure(repetitions, [&] {
               g_app.ringAngle = (g_app.ringAngle + kRingStepDegrees) % 360;
               InvalidateRect(window, &ringRect, FALSE);
               UpdateWindow(window);
           }));
    Report("  of which decoding the page's three images", Measure(repetitions, [] {
               PngImage image;
               for (int id : {102, 100, 101}) LoadPngResource(image, id);
           }));
    Report("plain fill and blit of the same back buffer", Measure(repetitions, [&] {
               const Rect client = ClientRectOf(window);
               BackBuffer buffer(window, client);
               {
                   Gdiplus::Graphics graphics(buffer.dc());
                   Gdiplus::SolidBrush brush{Gdiplus::Color(0xFF007BFF)};
                   graphics.FillRectangle(&brush, 0, 0, client.width, client.height);
               }
               HDC dc = GetDC(window);
               IntersectClipRect(dc, ringRect.left, ringRect.top, ringRect.right, ringRect.bottom);
               buffer.Blit(dc);
               ReleaseDC(window, dc);
           }));

    printf("\nPaced message loop (600 passes a second)\n");
    RunLoop("ring turning", seconds, true);
    g_app.phase = PhaseFeedback;
    for (int slot = 1; slot < kMainControlCount; ++slot) ShowWindow(MainControl(slot)->window, SW_SHOW);
    InvalidateRect(window, nullptr, FALSE);
    RunLoop("idle feedback page", seconds, false);

    RemoveWindowSubclass(window, CountingProc, 1);
    DestroyWindow(window);
    Gdiplus::GdiplusShutdown(token);
    return 0;
}
