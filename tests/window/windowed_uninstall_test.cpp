// The windowed uninstall as a person does it: Uninstaller.exe started on a sample installation
// in the prefix, its window driven with real clicks and keys and read back from the screen.
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>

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

// Each entry becomes its own UTF-8 line ending in a newline, so an empty list gives an empty
// string; it serves as the failure message that lists the layout's mismatches.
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
// Counts white pixels in the 190 by 190 unit square at (205, 86); ShowsRingPage wants more than
// 400 of them, so a page showing neither the feedback band nor the finished bar only counts as the
// ring page once the ring is drawn.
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
    // The program is ended before the layout is cleaned, and a test that failed before LayOut ran
    // leaves m_layout null, hence the check.
    void TearDown() override
    {
        m_program.End();
        if (m_layout) m_layout->Clean();
    }

    // The two source paths always overwrite whatever the caller set. A failed layout is only an
    // EXPECT failure, so the test goes on with whatever was laid out.
    sample::SampleInstallation& LayOut(sample::Options options)
    {
        options.readerSource = TestBinPath(L"Lumora.exe");
        options.uninstallerSource = TestBinPath(L"Uninstaller.exe");
        m_layout = std::make_unique<sample::SampleInstallation>(options);
        std::wstring error;
        EXPECT_TRUE(m_layout->LayOut(&error)) << Utf8(error);
        return *m_layout;
    }

    // The staged Uninstaller.exe with /d and the installation folder; its main window once the
    // feedback page has been painted.
    MainWindow Start(const std::wstring& installDir)
    {
        // Both paths are quoted so that spaces in the test folder or the installation folder stay
        // inside one argument.
        std::wstring line = L"\"" + TestBinPath(L"Uninstaller.exe") + L"\" /d \"" + installDir + L"\"";
        EXPECT_TRUE(m_program.Start(line, TestBinDir()));
        // Waits up to 30000 ms for a window of the main class in that process; with none the hwnd
        // is null, CaptureSettled is skipped and the caller's ASSERT stops the test.
        MainWindow window(FindProcessWindow(m_program.Id(), kMainWindowClass, nullptr, 30000));
        if (window.hwnd()) window.CaptureSettled();
        return window;
    }

    void SaveShot(const Screenshot& shot, const wchar_t* name)
    {
        wchar_t folder[MAX_PATH] = {};
        // Screenshots are written only when LUMORA_WINDOW_SHOTS names a folder; otherwise the call
        // does nothing.
        if (!GetEnvironmentVariableW(L"LUMORA_WINDOW_SHOTS", folder, MAX_PATH)) return;
        CreateDirectoryW(folder, nullptr);
        shot.SaveBmp(std::wstring(folder) + L"\\" + name + L".bmp");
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

    MainWindow window = Start(layout.InstallDir());
    ASSERT_TRUE(window.hwnd());
    Screenshot feedback = window.Capture();
    ASSERT_TRUE(ShowsFeedbackPage(window, feedback));
    SaveShot(feedback, L"feedback");

    // Ticks reasons 2 and 4, which the report below must carry as "reason=2,4,", each number
    // followed by a comma.
    for (int n : {2, 4}) window.ClickUnits(layout::ReasonBox(n).x, layout::ReasonBox(n).y);
    // Moves the pointer off the boxes so that no hover look ends up in the ticked capture.
    window.PointerAway();
    Screenshot ticked = window.CaptureSettled();
    SaveShot(ticked, L"ticked");
    window.ClickUnits(layout::UninstallButton.x, layout::UninstallButton.y);

    Screenshot ring = window.WaitForScreen([&](const Screenshot& s) { return ShowsRingPage(window, s); }, 10000);
    ASSERT_FALSE(ring.Empty()) << "the ring page never appeared";
    SaveShot(ring, L"ring");
    // More than 50 pixels of the ring square must differ from the first ring capture within 5000
    // ms, which shows the ring moving rather than standing still.
    Screenshot later = window.WaitForScreen(
        [&](const Screenshot& s) { return ShowsRingPage(window, s) && s.Differences(ring, window.Units(205, 86, 190, 190)) > 50; },
        5000);
    EXPECT_FALSE(later.Empty()) << "the ring does not turn";

    Screenshot finished = window.WaitForScreen([&](const Screenshot& s) { return ShowsFinishedPage(window, s); }, 60000);
    ASSERT_FALSE(finished.Empty()) << "the finished page never appeared";
    SaveShot(window.CaptureSettled(3000, 100), L"finished");

    DWORD exitCode = 0;
    // No click or key is sent after the finished page: the process must exit on its own within
    // 10000 ms with code 0.
    ASSERT_TRUE(m_program.WaitForExit(10000, &exitCode)) << "the window did not close by itself";
    EXPECT_EQ(exitCode, 0u);

    auto lines = record.CommandLines();
    // The report step must have run exactly once, with the decoded arguments naming remove, the
    // token, both reasons and the version.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(DecodeReportCommandLine(lines[0], Utf8(layout.InstalledReader())),
              "act=remove&token=tok-5f3a9c&reason=2,4,&version=2.12.71");
    // Any difference the layout finds from its expected end state, with keepCache set, is printed
    // one per line.
    EXPECT_TRUE(layout.Mismatches().empty()) << Joined(layout.Mismatches());
}

}  // namespace
