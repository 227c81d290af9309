// Measures the main window's pages and progress ring under a real display, with the program's
// own window, artwork and message loop, at the display's DPI (scripts/bench.sh runs it at
// 96 and again with the system set to 144):
//   - a ring frame: the WM_PAINT of the ring's rectangle, from the kept frame of its angle, and
//     at an angle drawn for the first time;
//   - a full-page paint of each page from its kept layer, and its first paint (decoding the
//     images and composing the layers);
//   - drawing every ring angle ahead, as the window does while the feedback page shows;
//   - through the message loop: ring ticks handled and frames reaching the screen a second, the
//     ring's speed, the CPU time of the UI thread and the longest wait of a message posted by
//     another thread (as input would wait), with the ring turning and on the idle page; and as a
//     user meets it: a fresh window whose Uninstall is pressed 0.5 s after it appeared.
// Each goal is printed next to its figure. Usage: ring_bench [repetitions] [seconds per loop run]
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include "app/run/app_state.h"
#include "app/entry.h"
#include "base/win/system_info.h"
#include "ui/dpi.h"
#include "ui/gdiplus_include.h"
#include "app/window/main_page_painter.h"
#include "app/window/main_window.h"
#include "ui/skin_control.h"
#include "benchmarks/bench_clock.h"

namespace {

double Now() { return bench::NowMs(); }

struct Timing {
    double median;  // milliseconds
    double mean;
};

// Times `run` repetitions times; before each run, `prepare` (not timed).
Timing Measure(int repetitions, const std::function<void(int)>& run,
               const std::function<void(int)>& prepare = [](int) {})
{
    std::vector<double> times;
    for (int i = 0; i < repetitions; ++i) {
        prepare(i);
        double start = Now();
        run(i);
        times.push_back(Now() - start);
    }
    std::sort(times.begin(), times.end());
    double sum = 0;
    for (double t : times) sum += t;
    return Timing{times[times.size() / 2], sum / times.size()};
}

void Report(const char* what, const Timing& t, double goalMs = 0)
{
    printf("  %-50s %8.3f ms median %8.3f ms mean", what, t.median, t.mean);
    if (goalMs > 0) printf("   goal <= %.0f ms  %s", goalMs, t.median <= goalMs ? "met" : "MISSED");
    printf("\n");
}

// What reaches the main window while the loop runs.
struct Counts {
    int ticks = 0;     // ring timer messages handled
    int paints = 0;    // WM_PAINTs, each putting the newest ring angle on the screen
    int degrees = 0;   // how far the ring turned, summed tick by tick
    std::vector<double> inputDelays;  // ms from the posting of a probe message to its handling
};
Counts g_counts;

// A message posted by another thread every 25 ms, carrying the time it was posted: how long it
// waits is how long input would wait for the UI thread.
constexpr UINT kInputProbe = WM_APP + 77;
double g_probeBase = 0;  // wParam: microseconds since this
volatile LONG g_probing = 0;
DWORD WINAPI PostProbes(void* window)
{
    while (InterlockedCompareExchange(&g_probing, 0, 0)) {
        PostMessageW(static_cast<HWND>(window), kInputProbe, static_cast<WPARAM>((Now() - g_probeBase) * 1000.0), 0);
        Sleep(25);
    }
    return 0;
}

LRESULT CALLBACK CountingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR)
{
    if (message == WM_TIMER && wParam == RingTimer) {
        const int before = g_app.ringAngle;
        LRESULT result = DefSubclassProc(window, message, wParam, lParam);
        ++g_counts.ticks;
        g_counts.degrees += (g_app.ringAngle - before + 360) % 360;
        return result;
    }
    if (message == WM_PAINT) ++g_counts.paints;
    if (message == kInputProbe) {
        g_counts.inputDelays.push_back(Now() - g_probeBase - static_cast<double>(wParam) / 1000.0);
        return 0;
    }
    return DefSubclassProc(window, message, wParam, lParam);
}

constexpr UINT_PTR kStopTimer = 77;
void CALLBACK StopLoop(HWND window, UINT, UINT_PTR id, DWORD)
{
    KillTimer(window, id);
    PostQuitMessage(0);
}

double Ms(const FILETIME& f)
{
    return static_cast<double>((static_cast<ULONGLONG>(f.dwHighDateTime) << 32) | f.dwLowDateTime) / 10000.0;
}
double ThreadCpuMs()
{
    FILETIME created, exited, kernel, user;
    GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user);
    return Ms(kernel) + Ms(user);
}

void Goal(const char* what, double value, const char* unit, const char* goal, bool met)
{
    printf("    %-34s %7.1f %-14s goal %-18s %s\n", what, value, unit, goal, met ? "met" : "MISSED");
}

// Runs the program's own message loop for the given time; prints what it did. With goals, each
// figure is printed next to its goal.
// The UI thread's share of a core has a goal only once the ring's frames are drawn ahead: right
// after the window appears the same thread still draws the missing ones.
void RunLoop(const char* what, double seconds, bool ring, bool goals, const std::function<void()>& atStart = [] {},
             bool cpuGoal = true)
{
    HWND window = g_app.mainWindow;
    g_counts = Counts{};
    g_probeBase = Now();
    InterlockedExchange(&g_probing, 1);
    HANDLE prober = CreateThread(nullptr, 0, PostProbes, window, 0, nullptr);
    atStart();
    if (ring) SetTimer(window, RingTimer, kRingPeriodMs, nullptr);
    SetTimer(window, kStopTimer, static_cast<UINT>(seconds * 1000), StopLoop);
    const double wallStart = Now(), threadStart = ThreadCpuMs();
    RunMessageLoop();
    const double wall = (Now() - wallStart) / 1000.0;
    const double cpu = (ThreadCpuMs() - threadStart) / 10.0 / wall;  // % of one core
    InterlockedExchange(&g_probing, 0);
    if (prober) {
        WaitForSingleObject(prober, INFINITE);
        CloseHandle(prober);
    }
    if (ring) KillTimer(window, RingTimer);
    std::vector<double>& delays = g_counts.inputDelays;
    std::sort(delays.begin(), delays.end());
    const double worstDelay = delays.empty() ? 0 : delays.back();
    printf("  %s, %.1f s:\n", what, wall);
    if (ring && goals) {
        const double ticks = g_counts.ticks / wall, frames = g_counts.paints / wall, speed = g_counts.degrees / wall;
        Goal("ring ticks handled a second", ticks, "(of 100)", ">= 95", ticks >= 95);
        Goal("frames reaching the screen a second", frames, "(of 100)", ">= 95", frames >= 95);
        Goal("ring speed", speed, "degrees/s", "400 +- 5%", speed >= 380 && speed <= 420);
        if (cpuGoal) {
            Goal("CPU of the UI thread", cpu, "% of a core", "<= 15%", cpu <= 15);
        } else {
            printf("    %-34s %7.1f %-14s (no goal: frames are still drawn ahead)\n", "CPU of the UI thread", cpu,
                   "% of a core");
        }
    } else if (ring) {
        printf("    ring ticks handled %.1f a second, frames to the screen %.1f a second, ring speed %.0f "
               "degrees/s, UI thread %.1f%% of a core\n",
               g_counts.ticks / wall, g_counts.paints / wall, g_counts.degrees / wall, cpu);
    } else {
        printf("    paints %d, UI thread %.1f%% of a core\n", g_counts.paints, cpu);
    }
    Goal("longest wait of input", worstDelay, "ms", "<= 50 ms", worstDelay <= 50);
}

void Pump(double ms)
{
    MSG msg;
    for (double until = Now() + ms; Now() < until;) {
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
        Sleep(5);
    }
}

void PaintWhole(HWND window)
{
    InvalidateRect(window, nullptr, FALSE);
    UpdateWindow(window);
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    const int repetitions = std::max(argc > 1 ? _wtoi(argv[1]) : 200, 5);
    const double seconds = argc > 2 ? _wtof(argv[2]) : 5.0;

    SetProcessDPIAware();
    LoadOptionalFunctions();
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_WIN95_CLASSES};
    InitCommonControlsEx(&controls);
    Gdiplus::GdiplusStartupInput input;
    ULONG_PTR token = 0;
    Gdiplus::GdiplusStartup(&token, &input, nullptr);

    UiScale = ScreenUiScale();
    g_app.phase = PhaseFeedback;
    if (!RegisterMainWindowClass()) return 1;
    CreateMainWindow();
    HWND window = g_app.mainWindow;
    if (!window) return 1;
    KillTimer(window, RingWarmUpTimer);  // each part below starts from what it measures
    CenterMainWindow(window);
    ShowWindow(window, SW_SHOW);
    UpdateWindow(window);
    SetWindowSubclass(window, CountingProc, 1, 0);
    Pump(1000);

    const int dpi = GetWindowDpi(window)->dpiX;
    const Rect client = ClientRectOf(window);
    printf("Main window at %d DPI (%dx%d pixels), %d repetitions\n", dpi, client.width, client.height, repetitions);

    // The pages, each from its kept layer and on its first paint.
    struct Page {
        int32_t phase;
        const char* name;
    } pages[] = {{PhaseFeedback, "feedback"}, {PhaseUninstalling, "uninstalling (ring at 0)"},
                 {PhaseFinished, "thank-you"}};
    for (int slot = 0; slot < kMainControlCount; ++slot) ShowWindow(MainControl(slot)->window, SW_HIDE);
    for (const Page& page : pages) {
        g_app.phase = page.phase;
        g_app.ringAngle = 0;
        char what[96];
        snprintf(what, sizeof what, "full-page paint, %s page", page.name);
        PaintWhole(window);
        Report(what, Measure(repetitions, [&](int) { PaintWhole(window); }), 5);
    }
    // A run's first paint of each page, in the order a run shows them: the first one decodes the
    // images and scales the sky into the base layer, each composes its page's layer.
    std::vector<double> first[3];
    for (int run = 0; run < std::min(repetitions, 10); ++run) {
        ReleasePageArt();
        for (int i = 0; i < 3; ++i) {
            g_app.phase = pages[i].phase;
            const double start = Now();
            PaintWhole(window);
            first[i].push_back(Now() - start);
        }
    }
    // The feedback page's first paint as the window has it: the images decoded and the page
    // composed for the window's size and DPI on another thread while the window and its controls
    // are made (about 0.2 s here; 0.1 s waited).
    std::vector<double> firstAhead;
    g_app.phase = PhaseFeedback;
    ArtAhead ahead;
    ahead.width = client.width;
    ahead.height = client.height;
    ahead.dpiX = GetWindowDpi(window)->dpiX;
    ahead.dpiY = GetWindowDpi(window)->dpiY;
    for (int run = 0; run < std::min(repetitions, 10); ++run) {
        ReleasePageArt();
        PreparePageArt(ahead);
        Sleep(100);
        const double start = Now();
        PaintWhole(window);
        firstAhead.push_back(Now() - start);
    }
    std::sort(firstAhead.begin(), firstAhead.end());
    // The same with the nine visible controls, which a new window's first paint draws in the
    // page's pass: each as yet unpainted, with no background kept, and waiting for its paint.
    std::vector<double> firstWithControls;
    for (int slot = 0; slot < kMainControlCount; ++slot) {
        if (slot != CompletedButton) ShowWindow(MainControl(slot)->window, SW_SHOWNA);
    }
    for (int run = 0; run < std::min(repetitions, 10); ++run) {
        ReleasePageArt();
        PreparePageArt(ahead);
        Sleep(100);
        for (int slot = 0; slot < kMainControlCount; ++slot) {
            MainControl(slot)->painted = false;
            MainControl(slot)->capturedBackground.reset();
        }
        RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
        const double start = Now();
        UpdateWindow(window);  // the page and, were any left, the controls' own paints
        firstWithControls.push_back(Now() - start);
    }
    for (int slot = 0; slot < kMainControlCount; ++slot) ShowWindow(MainControl(slot)->window, SW_HIDE);
    std::sort(firstWithControls.begin(), firstWithControls.end());
    for (int i = 0; i < 3; ++i) {
        std::sort(first[i].begin(), first[i].end());
        char what[96];
        snprintf(what, sizeof what, "first paint of the %s page in a run", pages[i].name);
        const double median = first[i][first[i].size() / 2];
        if (i == 0) {
            printf("  %-50s %8.3f ms median (images decoded, sky scaled)   goal <= 50 ms  %s\n", what, median,
                   median <= 50 ? "met" : "MISSED");
            printf("  %-50s %8.3f ms median (the layer copied)\n", "  the same, decoded and composed ahead",
                   firstAhead[firstAhead.size() / 2]);
            const double withControls = firstWithControls[firstWithControls.size() / 2];
            printf("  %-50s %8.3f ms median (as a new window has it)   goal <= 50 ms  %s\n",
                   "  the same with its nine controls", withControls, withControls <= 50 ? "met" : "MISSED");
        } else {
            printf("  %-50s %8.3f ms median (its layer composed)\n", what, median);
        }
    }

    // Ring frames.
    g_app.phase = PhaseUninstalling;
    PaintWhole(window);
    const Rect ring = RingRect();
    const RECT ringRect = ring.ToRECT();
    auto paintRing = [&] {
        InvalidateRect(window, &ringRect, FALSE);
        UpdateWindow(window);
    };
    // Odd angles: ones the ticks never reach, so each is drawn here for the first time.
    Report("ring frame at an angle drawn for the first time",
           Measure(std::min(repetitions, 90), [&](int) { paintRing(); },
                   [&](int i) { g_app.ringAngle = (1 + 4 * i) % 360; }));
    const double warmStart = Now();
    for (int angle = 0; angle < 360; angle += kRingStepDegrees) PrepareRingFrame(window, angle);
    printf("  %-50s %8.1f ms for %d angles\n", "drawing the ring's frames ahead", Now() - warmStart,
           360 / kRingStepDegrees);
    // The angles the ticks show (0, 4, 8, ...), all drawn ahead: what a tick's paint costs. Wall
    // time and the UI thread's own CPU time apart: a paint that returns at once can still wait on
    // the display (Wine hands the window's pixels to X when the thread goes idle, or at once when
    // it never does, as in this loop without a pause).
    g_app.ringAngle = 0;
    double cpuSpent = 0;
    const Timing kept = Measure(repetitions,
                                [&](int) {
                                    const double cpu0 = ThreadCpuMs();
                                    paintRing();
                                    cpuSpent += ThreadCpuMs() - cpu0;
                                },
                                [&](int) { g_app.ringAngle = (g_app.ringAngle + kRingStepDegrees) % 360; });
    Report("ring frame (WM_PAINT of the ring's rectangle)", kept, dpi <= 96 ? 2 : 4);
    printf("  %-50s %8.3f ms a paint (UI thread's CPU time, mean)\n", "", cpuSpent / repetitions);

    printf("\nThe program's message loop\n");
    g_app.ringAngle = 0;
    RunLoop("ring turning, its frames drawn ahead", seconds, true, true);

    // What a user meets: a fresh window (images not decoded, nothing composed), its feedback page
    // painted, the window drawing ahead as it does from its opening, and Uninstall pressed 0.5 s
    // after the window appeared: the ring's first 2 s.
    ReleasePageArt();
    g_app.phase = PhaseFeedback;
    g_app.ringAngle = 0;
    PaintWhole(window);
    SetTimer(window, RingWarmUpTimer, kRingWarmUpPeriodMs, nullptr);
    RunLoop("feedback page, the first 0.5 s", 0.5, false, false);
    RunLoop(
        "Uninstall pressed 0.5 s after the window appeared (first 2 s)", 2.0, true, true,
        [&] {
            g_app.phase = PhaseUninstalling;
            InvalidateRect(window, nullptr, FALSE);
        },
        false);
    KillTimer(window, RingWarmUpTimer);

    g_app.phase = PhaseFeedback;
    for (int slot = 1; slot < kMainControlCount; ++slot) ShowWindow(MainControl(slot)->window, SW_SHOW);
    PaintWhole(window);
    RunLoop("idle feedback page", seconds, false, false);

    RemoveWindowSubclass(window, CountingProc, 1);
    DestroyWindow(window);
    Gdiplus::GdiplusShutdown(token);
    return 0;
}
