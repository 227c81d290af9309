// The windowed uninstall as a person does it: Uninstaller.exe started on a sample installation
// in the prefix, its window driven with real clicks and keys and read back from the screen.
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>

#include "tests/app/staged_sample.h"
#include "tests/app/uninstall_test_support.h"
#include "tests/support/debug_capture.h"
#include "tests/support/sample_installation.h"
#include "tests/support/test_env.h"
#include "tests/support/window_driver.h"

using namespace uninstall_test;
using namespace window_driver;

namespace {

constexpr uint32_t kWhite = Rgb(255, 255, 255);

bool IsWhite(uint32_t c) { return Near(c, kWhite, 10); }

std::string Joined(const std::vector<std::wstring>& lines)
{
    std::string all;
    for (const auto& line : lines) all += Utf8(line) + "\n";
    return all;
}

// Which page the screen shows, told apart by the white band under the feedback page and the
// white bar of the "Uninstallation completed" button.
bool ShowsFeedbackPage(const MainWindow& w, const Screenshot& s)
{
    return IsWhite(s.At(w.X(350), w.Y(385))) && !IsWhite(s.At(w.X(350), w.Y(350)));
}
bool ShowsFinishedPage(const MainWindow& w, const Screenshot& s)
{
    return !IsWhite(s.At(w.X(350), w.Y(385))) && IsWhite(s.At(w.X(195), w.Y(254)));
}
int RingInk(const MainWindow& w, const Screenshot& s)
{
    return s.CountIf(w.Units(205, 86, 190, 190), IsWhite);
}
bool ShowsRingPage(const MainWindow& w, const Screenshot& s)
{
    return !IsWhite(s.At(w.X(350), w.Y(385))) && !IsWhite(s.At(w.X(195), w.Y(254))) && RingInk(w, s) > 400;
}

class WindowedUninstallTest : public testing::Test {
protected:
    void SetUp() override { SetProcessDPIAware(); }
    void TearDown() override
    {
        m_program.End();
        if (m_layout) m_layout->Clean();
    }

    sample::SampleInstallation& LayOut(sample::Options options) { return LayOutStagedSample(m_layout, options); }

    // The staged Uninstaller.exe with /d and the installation folder; its main window once the
    // feedback page has been painted.
    MainWindow Start(const std::wstring& installDir)
    {
        MainWindow window = StartWindowedUninstaller(m_program, TestBinPath(L"Uninstaller.exe"), TestBinDir(), installDir);
        EXPECT_TRUE(window.hwnd()) << "the window did not open";
        return window;
    }

    // Into the folder LUMORA_WINDOW_SHOTS names, when it is set (for people to look at).
    void SaveShot(const Screenshot& shot, const wchar_t* name)
    {
        wchar_t folder[MAX_PATH] = {};
        if (!GetEnvironmentVariableW(L"LUMORA_WINDOW_SHOTS", folder, MAX_PATH)) return;
        CreateDirectoryW(folder, nullptr);
        const wchar_t* language = GetUserDefaultUILanguage() == 0x0804 ? L"zh-" : L"en-";
        shot.SaveBmp(std::wstring(folder) + L"\\" + language + name + L".bmp");
    }

    Program m_program;
    std::unique_ptr<sample::SampleInstallation> m_layout;
};

TEST_F(WindowedUninstallTest, TickedReasonsKeptCacheRingFinishedPageAndClosesByItself)
{
    sample::Options options;
    options.keepCache = true;
    auto& layout = LayOut(options);
    StandInRecord record(L"C:\\lumora-scratch-reader.txt");
    EnvScope linger(L"LUMORA_STANDIN_LINGER_MS", L"1500");  // the report step lasts long enough to watch the ring
    ChildDebugCapture log;
    ASSERT_TRUE(log.Ok());

    MainWindow window = Start(layout.InstallDir());
    ASSERT_TRUE(window.hwnd());
    Screenshot feedback = window.Capture();
    ASSERT_TRUE(ShowsFeedbackPage(window, feedback));
    SaveShot(feedback, L"feedback");

    for (int n : {2, 4}) window.ClickUnits(layout::ReasonBox(n).x, layout::ReasonBox(n).y);
    window.PointerAway();
    Screenshot ticked = window.CaptureSettled();
    SaveShot(ticked, L"ticked");
    window.ClickUnits(layout::UninstallButton.x, layout::UninstallButton.y);

    Screenshot ring = window.WaitForScreen([&](const Screenshot& s) { return ShowsRingPage(window, s); }, 10000);
    ASSERT_FALSE(ring.Empty()) << "the ring page never appeared";
    SaveShot(ring, L"ring");
    Screenshot later = window.WaitForScreen(
        [&](const Screenshot& s) { return ShowsRingPage(window, s) && s.Differences(ring, window.Units(205, 86, 190, 190)) > 50; },
        5000);
    EXPECT_FALSE(later.Empty()) << "the ring does not turn";

    Screenshot finished = window.WaitForScreen([&](const Screenshot& s) { return ShowsFinishedPage(window, s); }, 60000);
    ASSERT_FALSE(finished.Empty()) << "the finished page never appeared";
    SaveShot(window.CaptureSettled(3000, 100), L"finished");

    DWORD exitCode = 0;
    ASSERT_TRUE(m_program.WaitForExit(10000, &exitCode)) << "the window did not close by itself";
    EXPECT_EQ(exitCode, 0u);

    auto lines = record.CommandLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(DecodeReportCommandLine(lines[0], Utf8(layout.InstalledReader())),
              "act=remove&token=tok-5f3a9c&reason=2,4,&version=2.12.71");
    EXPECT_TRUE(layout.Mismatches().empty()) << Joined(layout.Mismatches());
    // The windowed road keeps the rule of the silent ones (tests/app/steps/user_writable_places_test.cpp);
    // the cache is kept, so its step does not run.
    auto expected = ExpectedStepRights(false);
    expected.erase("cache");
    EXPECT_EQ(expected, StepRightsOf(log)) << DescribeStepRights(StepRightsOf(log));
    EXPECT_EQ(std::vector<std::string>{"Desktop user: " + Utf8(ExpectedAccount()) + " (linked token)"},
              DesktopUserLinesOf(log));
}

// Closing the window from the feedback page, whichever way, ends the program and removes nothing.
TEST_F(WindowedUninstallTest, ClosingFromTheFeedbackPageRemovesNothing)
{
    struct Way {
        const char* name;
        void (*act)(const MainWindow& window);
    } ways[] = {
        {"close cross", [](const MainWindow& w) { w.Click(layout::CloseCross); }},
        {"Use again", [](const MainWindow& w) { w.Click(layout::UseAgainButton); }},
        // A tick first gives the window the keyboard (with no window manager nothing else does).
        {"Alt+F4", [](const MainWindow& w) { w.Click(layout::ReasonBox(1)); MainWindow::PressKey(VK_F4, true); }},
        {"Esc", [](const MainWindow& w) { w.Click(layout::ReasonBox(3)); MainWindow::PressKey(VK_ESCAPE); }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        auto& layout = LayOut({});
        StandInRecord record(L"C:\\lumora-scratch-reader.txt");
        MainWindow window = Start(layout.InstallDir());
        ASSERT_TRUE(window.hwnd());
        way.act(window);
        DWORD exitCode = 99;
        ASSERT_TRUE(m_program.WaitForExit(15000, &exitCode)) << "still open";
        EXPECT_EQ(exitCode, 0u);
        EXPECT_TRUE(layout.StateLines(true).empty()) << "removed:\n" << Joined(layout.StateLines(true));
        EXPECT_TRUE(record.CommandLines().empty()) << "no report without an uninstall";
        layout.Clean();
    }
}

// While the worker runs, nothing the user does closes the window or starts a second worker:
// the reader, started for the report, lingers meanwhile.
TEST_F(WindowedUninstallTest, WhileUninstallingCloseRequestsAndEnterAreIgnored)
{
    sample::Options options;
    options.keepCache = true;  // as the page leaves it
    auto& layout = LayOut(options);
    StandInRecord record(L"C:\\lumora-scratch-reader.txt");
    EnvScope linger(L"LUMORA_STANDIN_LINGER_MS", L"8000");
    MainWindow window = Start(layout.InstallDir());
    ASSERT_TRUE(window.hwnd());
    window.Click(layout::UninstallButton);
    ASSERT_FALSE(window.WaitForScreen([&](const Screenshot& s) { return ShowsRingPage(window, s); }, 10000).Empty());

    struct Attempt {
        const char* name;
        void (*act)(HWND window);
    } attempts[] = {
        {"Alt+F4", [](HWND) { MainWindow::PressKey(VK_F4, true); }},
        {"Esc", [](HWND) { MainWindow::PressKey(VK_ESCAPE); }},
        {"Enter", [](HWND) { MainWindow::PressKey(VK_RETURN); }},
        {"close command", [](HWND w) { PostMessageW(w, WM_COMMAND, 2, 0); }},
        {"uninstall command", [](HWND w) { PostMessageW(w, WM_COMMAND, 1, 0); }},
        {"close request from outside", [](HWND w) { PostMessageW(w, WM_CLOSE, 0, 0); }},
        {"early completion message", [](HWND w) { PostMessageW(w, WM_APP + 1, 0, 0); }},
    };
    for (const Attempt& attempt : attempts) {
        attempt.act(window.hwnd());
        Sleep(400);
        EXPECT_TRUE(m_program.Running()) << attempt.name << " ended the program";
        EXPECT_TRUE(ShowsRingPage(window, window.Capture())) << attempt.name;
    }

    DWORD exitCode = 99;
    ASSERT_TRUE(m_program.WaitForExit(60000, &exitCode));
    EXPECT_EQ(exitCode, 0u);
    EXPECT_EQ(record.CommandLines().size(), 1u) << "one worker, one report";
    EXPECT_TRUE(layout.Mismatches().empty()) << Joined(layout.Mismatches());
}

// Enter starts the uninstall from the feedback page; with no reason ticked the report's reasons
// are empty, and with the keep-cache tick cleared the cache goes (all but the kept kinds).
TEST_F(WindowedUninstallTest, EnterWithNoReasonsAndTheCacheTickClearedRemovesTheCache)
{
    sample::Options options;
    options.keepCache = false;
    auto& layout = LayOut(options);
    StandInRecord record(L"C:\\lumora-scratch-reader.txt");
    MainWindow window = Start(layout.InstallDir());
    ASSERT_TRUE(window.hwnd());
    const RECT box = window.Units(15, 374, 14, 14);
    const int blueBefore = window.Capture().Count(box, Rgb(0, 0x7B, 0xFF), 40);
    window.Click(layout::KeepCacheBox);
    window.PointerAway();
    const int blueAfter = window.CaptureSettled().Count(box, Rgb(0, 0x7B, 0xFF), 40);
    EXPECT_LT(blueAfter * 2, blueBefore) << "the filled box should turn into an outline";

    MainWindow::PressKey(VK_RETURN);
    DWORD exitCode = 99;
    ASSERT_TRUE(m_program.WaitForExit(60000, &exitCode));
    EXPECT_EQ(exitCode, 0u);
    auto lines = record.CommandLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(DecodeReportCommandLine(lines[0], Utf8(layout.InstalledReader())),
              "act=remove&token=tok-5f3a9c&reason=&version=2.12.71");
    EXPECT_TRUE(layout.Mismatches().empty()) << Joined(layout.Mismatches());
}

// Without the reader's executable there is nothing to uninstall: a warning box, no window,
// exit code 1, and the folder named with /d stays as it is.
TEST_F(WindowedUninstallTest, MissingReaderShowsTheWarningBoxAndEndsWithOne)
{
    ScratchDir folder(L"noreader");
    const std::wstring library = folder / L"liblumora.dll";
    ASSERT_TRUE(WriteTextFile(library, "MZ"));
    ChildDebugCapture log;
    std::wstring line = L"\"" + TestBinPath(L"Uninstaller.exe") + L"\" /d \"" + folder.path() + L"\"";
    ASSERT_TRUE(m_program.Start(line, TestBinDir()));

    HWND box = FindProcessWindow(m_program.Id(), L"#32770", nullptr, 30000);
    ASSERT_TRUE(box) << "no message box";
    EXPECT_EQ(WindowText(box), L"Uninstallation failed");
    EXPECT_EQ(MessageBoxText(box), L"Lumora installation not found.");
    EXPECT_FALSE(FindProcessWindow(m_program.Id(), kMainWindowClass, nullptr, 0)) << "no main window";
    PostMessageW(box, WM_COMMAND, IDOK, 0);

    DWORD exitCode = 99;
    ASSERT_TRUE(m_program.WaitForExit(15000, &exitCode));
    EXPECT_EQ(exitCode, 1u);
    EXPECT_TRUE(PathExistsW(library));
    EXPECT_TRUE(log.Contains("is not installed; nothing is removed", m_program.Id())) << log.Text();
}

// A press anywhere on the page that is not a control drags the window.
TEST_F(WindowedUninstallTest, DraggingThePageMovesTheWindow)
{
    ScratchDir folder(L"drag");
    ASSERT_TRUE(WriteTextFile(folder / L"Lumora.exe", "stand-in"));
    MainWindow window = Start(folder.path());
    ASSERT_TRUE(window.hwnd());
    const RECT before = window.ScreenRect();
    window.DragUnits(200, 300, 60, 40);
    const RECT after = window.ScreenRect();
    EXPECT_EQ(after.left - before.left, 60);
    EXPECT_EQ(after.top - before.top, 40);
    EXPECT_EQ(after.right - after.left, before.right - before.left);
}

}  // namespace
