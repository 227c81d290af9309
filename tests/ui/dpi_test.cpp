#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "tests/support/test_env.h"
#include "tests/ui/test_strips.h"
#include "tests/ui/ui_fixture.h"
#include "ui/dpi.h"
#include "ui/skin_control.h"

namespace {

TEST(RoundDpiUp, RaisesToTheNextMultipleOfFour)
{
    struct Case {
        int32_t in, out;
    } cases[] = {{96, 96}, {97, 100}, {98, 100}, {99, 100}, {100, 100}, {120, 120}, {121, 124}, {143, 144},
                 {144, 144}, {1, 4}, {0, 0}};
    for (const Case& c : cases) EXPECT_EQ(RoundDpiUp(c.in), c.out) << c.in;
}

TEST(ScaleRule, RoundsToTheNearestPixelPerAxis)
{
    WindowDpi dpi{nullptr, 144, 120, nullptr};
    EXPECT_EQ(ScaleX(&dpi, 95), 143);  // 142.5 rounds up
    EXPECT_EQ(ScaleX(&dpi, 600), 900);
    EXPECT_EQ(ScaleY(&dpi, 404), 505);
    EXPECT_EQ(ScaleY(&dpi, 1), 1);     // 1.25
    EXPECT_EQ(ScaleX(&dpi, -2), -3);
    WindowDpi standard{nullptr, 96, 96, nullptr};
    EXPECT_EQ(ScaleX(&standard, 17), 17);
    EXPECT_EQ(ScaleY(&standard, 17), 17);
}

TEST(GetWindowDpi, ChildrenShareTheirTopLevelRecordMeasuredOnce)
{
    uitest::TestParent top(200, 100);
    HWND child = CreateWindowExW(0, L"Static", L"", WS_CHILD, 0, 0, 10, 10, top.hwnd(), nullptr, nullptr, nullptr);
    HWND grandChild = CreateWindowExW(0, L"Static", L"", WS_CHILD, 0, 0, 5, 5, child, nullptr, nullptr, nullptr);
    ASSERT_NE(grandChild, nullptr);

    WindowDpi* fromChild = GetWindowDpi(grandChild);
    ASSERT_NE(fromChild, nullptr);
    EXPECT_EQ(fromChild->window, top.hwnd());
    EXPECT_EQ(GetWindowDpi(top.hwnd()), fromChild);
    EXPECT_EQ(GetWindowDpi(child), fromChild);
    // A second call returns the record without measuring again: a changed value stays.
    int32_t measured = fromChild->dpiX;
    fromChild->dpiX = 1000;
    EXPECT_EQ(GetWindowDpi(grandChild)->dpiX, 1000);
    fromChild->dpiX = measured;

    // The null handle stands for the screen, with a record of its own.
    WindowDpi* screen = GetWindowDpi(nullptr);
    EXPECT_EQ(screen->window, nullptr);
    EXPECT_NE(screen, fromChild);
    EXPECT_EQ(GetWindowDpi(nullptr), screen);
    EXPECT_EQ(screen->dpiX % 4, 0);
}

std::wstring ToWidePath(const char* path)
{
    return std::wstring(path, path + strlen(path));
}

// The DPI a child run of this program was started for (LUMORA_TEST_DPI), or 0 in a normal run.
int RequestedDpi()
{
    const char* value = std::getenv("LUMORA_TEST_DPI");
    return value ? std::atoi(value) : 0;
}

// Runs only in a child started by DisplaySetting below, with LogPixels set to LUMORA_TEST_DPI.
TEST(WindowDpiUnderDisplaySetting, MeasuresAndScales)
{
    int setting = RequestedDpi();
    if (setting == 0) GTEST_SKIP() << "runs in a child process with a display setting";
    uitest::TestParent top(200, 100);
    WindowDpi* dpi = GetWindowDpi(top.hwnd());
    // The parent reads what was measured, so a child that measured nothing cannot pass.
    if (const char* result = std::getenv("LUMORA_TEST_DPI_RESULT")) {
        WriteTextFile(ToWidePath(result), std::to_string(dpi->dpiX) + "x" + std::to_string(dpi->dpiY));
    }
    EXPECT_EQ(dpi->dpiX, RoundDpiUp(setting));
    EXPECT_EQ(dpi->dpiY, RoundDpiUp(setting));
    EXPECT_FLOAT_EQ(ScreenUiScale(), RoundDpiUp(setting) / 96.0f);
    if (setting == 144) {
        // The main window's layout at 144 DPI: reason boxes at x = 143, the page 900 x 606.
        EXPECT_EQ(ScaleX(top.hwnd(), 95), 143);
        EXPECT_EQ(ScaleX(top.hwnd(), 600), 900);
        EXPECT_EQ(ScaleY(top.hwnd(), 404), 606);
        EXPECT_EQ(static_cast<int>(600 * ScreenUiScale()), 900);

        // Painters scale their units: a check box's 14-unit box 2 units below its top.
        SkinControl box;
        ASSERT_TRUE(box.CreateSkinControl(top.hwnd(), -1, 10, 10, 150, 30, nullptr, KindCheckBox));
        box.transparent = true;
        box.autoSize = false;
        box.SetStripImage(TEST_STRIP_TWO, {1, 3});
        InvalidateRect(box.window, nullptr, TRUE);
        UpdateWindow(box.window);
        uitest::Pixels pixels(box.window);
        EXPECT_EQ(pixels.BoundsNotEqual(uitest::kParentFill, Rect{0, 0, 40, 30}), (Rect{0, 3, 21, 21}));

        // A split button's arrow part is 18 units wide: 27 pixels.
        SkinControl split;
        ASSERT_TRUE(split.CreateSkinControl(top.hwnd(), 1, 10, 50, 100, 30, nullptr, KindSplitButton));
        uitest::PointerTo(split.window, 74, 10);
        uitest::SendMouse(split.window, WM_MOUSEMOVE, 74, 10);
        EXPECT_TRUE(split.arrowHot);
        uitest::SendMouse(split.window, WM_MOUSEMOVE, 73, 10);
        EXPECT_FALSE(split.arrowHot);
    }
}

// Sets the display's LogPixels for processes started afterwards; 0 removes the value.
void SetLogPixels(DWORD value)
{
    HKEY key;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, L"Control Panel\\Desktop", 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                              &key, nullptr),
              ERROR_SUCCESS);
    if (value) {
        RegSetValueExW(key, L"LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
    } else {
        RegDeleteValueW(key, L"LogPixels");
    }
    RegCloseKey(key);
}

TEST(WindowDpi, FollowsTheDisplaySettingOfANewProcess)
{
    if (RequestedDpi() != 0) GTEST_SKIP() << "the parent run starts the children";
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    ScratchDir scratch(L"dpi");
    const std::wstring resultFile = scratch / L"measured.txt";
    SetEnvironmentVariableW(L"LUMORA_TEST_DPI_RESULT", resultFile.c_str());
    for (int setting : {144, 97}) {
        SCOPED_TRACE(setting);
        DeleteFileW(resultFile.c_str());
        SetLogPixels(static_cast<DWORD>(setting));
        SetEnvironmentVariableW(L"LUMORA_TEST_DPI", std::to_wstring(setting).c_str());
        ProcessResult run = RunCommand(L"\"" + std::wstring(self) + L"\" --gtest_filter=WindowDpiUnderDisplaySetting.*",
                                       120000);
        SetEnvironmentVariableW(L"LUMORA_TEST_DPI", nullptr);
        SetLogPixels(0);
        ASSERT_TRUE(run.started);
        EXPECT_TRUE(run.finished);
        EXPECT_EQ(run.exitCode, 0u);
        int expected = RoundDpiUp(setting);
        EXPECT_EQ(ReadTextFile(resultFile), std::to_string(expected) + "x" + std::to_string(expected));
    }
    SetEnvironmentVariableW(L"LUMORA_TEST_DPI_RESULT", nullptr);
}

}  // namespace
