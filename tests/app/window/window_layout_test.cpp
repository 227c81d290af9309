// The feedback page as it reaches the screen, at 96 and at 144 DPI: the window's size, and where
// the sky, the white band, the divider and the controls lie; and the page in Chinese.
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "base/text/messages.h"
#include "tests/support/test_env.h"
#include "tests/support/window_driver.h"
#include "tests/app/window/system_dpi_scope.h"
#include "ui/gdiplus_include.h"
#include "ui/text.h"

using namespace window_driver;

namespace {

constexpr uint32_t kWhite = Rgb(255, 255, 255);
constexpr uint32_t kProductBlue = Rgb(0x00, 0x7B, 0xFF);
constexpr uint32_t kPaleBlue = Rgb(0xB8, 0xDD, 0xFF);

bool IsWhite(uint32_t c) { return Near(c, kWhite, 10); }
bool IsSky(uint32_t c) { return Blue(c) > Red(c) + 40; }

// The main window's child windows with their rectangles in its client coordinates.
struct Child {
    RECT rect;
    bool visible;
};
std::vector<Child> ChildrenOf(HWND window)
{
    RECT parent{};
    GetWindowRect(window, &parent);
    std::vector<Child> children;
    for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        RECT r{};
        GetWindowRect(child, &r);
        OffsetRect(&r, -parent.left, -parent.top);
        children.push_back({r, IsWindowVisible(child) != FALSE});
    }
    return children;
}

class WindowLayoutTest : public testing::Test {
protected:
    void SetUp() override
    {
        SetProcessDPIAware();
        ASSERT_TRUE(WriteTextFile(m_install / L"Lumora.exe", "stand-in"));
    }

    MainWindow Start()
    {
        std::wstring line = L"\"" + TestBinPath(L"Uninstaller.exe") + L"\" /d \"" + m_install.path() + L"\"";
        EXPECT_TRUE(m_program.Start(line, TestBinDir()));
        MainWindow window(FindProcessWindow(m_program.Id(), kMainWindowClass, nullptr, 30000));
        return window;
    }

    ScratchDir m_install{L"layout"};
    Program m_program;
};

TEST_F(WindowLayoutTest, FeedbackPageAt96And144Dpi)
{
    for (int dpi : {96, 144}) {
        SCOPED_TRACE(testing::Message() << dpi << " DPI");
        SystemDpiScope systemDpi(dpi);
        MainWindow window = Start();
        ASSERT_TRUE(window.hwnd());
        const Screenshot page = window.CaptureFeedbackPage();
        ASSERT_FALSE(page.Empty());
        auto x = [&](int units) { return window.X(units); };
        auto y = [&](int units) { return window.Y(units); };

        // 600 x 404 units, the horizontal DPI for both.
        EXPECT_EQ(page.width, 600 * dpi / 96);
        EXPECT_EQ(page.height, 404 * dpi / 96);

        // The controls: where the layout puts them; check boxes narrowed to their captions.
        struct Expected {
            const char* name;
            int x, y, width, height;
            bool visible;
            bool narrows;
        } controls[] = {
            {"Uninstallation completed", 185, 230, 230, 48, false, false},
            {"Keep cached files", 15, 372, 250, 20, true, true},
            {"close cross", 565, 22, 12, 12, true, false},
            {"Use again", 419, 370, 78, 24, true, false},
            {"Uninstall", 507, 370, 78, 24, true, false},
            {"reason 1", 95, 135, 300, 20, true, true},
            {"reason 2", 95, 160, 300, 20, true, true},
            {"reason 3", 95, 185, 300, 20, true, true},
            {"reason 4", 95, 210, 300, 20, true, true},
            {"reason 5", 95, 235, 300, 20, true, true},
        };
        const std::vector<Child> children = ChildrenOf(window.hwnd());
        EXPECT_EQ(children.size(), 10u);
        for (const Expected& e : controls) {
            const Child* found = nullptr;
            for (const Child& c : children) {
                if (c.rect.left == x(e.x) && c.rect.top == y(e.y) && c.rect.bottom - c.rect.top == y(e.height)) found = &c;
            }
            ASSERT_TRUE(found) << e.name << " is not at (" << x(e.x) << ", " << y(e.y) << ")";
            EXPECT_EQ(found->visible, e.visible) << e.name;
            const int width = found->rect.right - found->rect.left;
            if (e.narrows) {
                EXPECT_LT(width, x(e.width)) << e.name;
                EXPECT_GT(width, x(14 + 3 + 20)) << e.name << ": box, gap and some caption";
                if (e.y < 300) {
                    EXPECT_LT(found->rect.right, x(285)) << e.name << " reaches the divider";
                }
            } else {
                EXPECT_EQ(width, x(e.width)) << e.name;
            }
        }

        // Sky above the band; the band is white from 360 units to the bottom.
        for (auto point : {layout::Point{300, 8}, {30, 300}, {570, 300}, {300, 355}})
            EXPECT_TRUE(IsSky(page.At(x(point.x), y(point.y)))) << "sky at " << point.x << "," << point.y;
        for (int column : {300, 380}) {
            EXPECT_FALSE(IsWhite(page.At(x(column), y(360) - 1))) << "above the band, column " << column;
            for (int row = y(360); row < page.height; ++row)
                ASSERT_TRUE(IsWhite(page.At(x(column), row))) << "band at column " << column << ", row " << row;
        }

        // The divider: a pale blue line at x = 285 units from y = 130 to 260 units.
        auto dividerAt = [&](int rowUnits) {
            return page.Count(RECT{x(285) - 2, y(rowUnits), x(285) + 3, y(rowUnits) + 1}, kPaleBlue, 24) > 0;
        };
        EXPECT_TRUE(dividerAt(135));
        EXPECT_TRUE(dividerAt(195));
        EXPECT_TRUE(dividerAt(255));
        EXPECT_FALSE(dividerAt(120));
        EXPECT_FALSE(dividerAt(270));

        // What the controls and the logo show where they are.
        EXPECT_GT(page.CountIf(window.Units(20, 20, 139, 26), IsWhite), x(139) * y(26) / 10) << "white logo";
        EXPECT_GT(page.CountIf(window.Units(565, 22, 12, 12), IsWhite), x(12)) << "white cross";
        EXPECT_TRUE(Near(page.At(x(427), y(382)), kProductBlue, 30)) << "filled blue \"Use again\"";
        const RECT uninstall = window.Units(507, 370, 78, 24);
        EXPECT_GT(page.Count(uninstall, kProductBlue, 30), x(78)) << "blue outline and caption of \"Uninstall\"";
        EXPECT_GT(page.CountIf(uninstall, IsWhite), x(78) * y(24) / 3) << "white inside \"Uninstall\"";
        EXPECT_GT(page.Count(window.Units(15, 374, 14, 14), kProductBlue, 40), x(14) * y(14) / 3)
            << "\"Keep cached files\" starts ticked (a filled box)";
        for (int n = 1; n <= 5; ++n) {
            // Unticked: a pale outline around the sky; ticked would be a white box.
            EXPECT_LT(page.CountIf(window.Units(95, 137 + 25 * (n - 1), 14, 14), IsWhite), x(14) * y(14) / 4)
                << "reason " << n << " starts unticked";
        }

        SendMessageW(window.hwnd(), WM_COMMAND, 2, 0);  // the close command: nothing was removed
        DWORD exitCode = 99;
        EXPECT_TRUE(m_program.WaitForExit(15000, &exitCode));
        EXPECT_EQ(exitCode, 0u);
    }
}

// Ink of a line of text: the near-white pixels of the rows, as a mask over the picture.
std::vector<bool> InkMask(const Screenshot& s, int top, int bottom)
{
    std::vector<bool> mask(s.pixels.size(), false);
    for (int y = top; y < bottom && y < s.height; ++y)
        for (int x = 0; x < s.width; ++x) {
            uint32_t c = s.At(x, y);
            mask[size_t(y) * s.width + x] = Red(c) > 200 && Green(c) > 200 && Blue(c) > 200;
        }
    return mask;
}

// Share of a's ink that has ink of b within one pixel.
double Covered(const std::vector<bool>& a, const std::vector<bool>& b, int width, int height)
{
    int ink = 0, covered = 0;
    for (int y = 1; y < height - 1; ++y)
        for (int x = 1; x < width - 1; ++x) {
            if (!a[size_t(y) * width + x]) continue;
            ++ink;
            bool close = false;
            for (int dy = -1; dy <= 1 && !close; ++dy)
                for (int dx = -1; dx <= 1 && !close; ++dx) close = b[size_t(y + dy) * width + x + dx];
            if (close) ++covered;
        }
    return ink ? double(covered) / ink : 0.0;
}

// The page's heading drawn here the way the window draws it, white on the page's blue.
Screenshot ReferenceHeading(const wchar_t* text, int width, int height, int top)
{
    Gdiplus::Bitmap bitmap(width, height, PixelFormat32bppARGB);
    {
        Gdiplus::Graphics graphics(&bitmap);
        graphics.Clear(Gdiplus::Color(0xFF007BFF));
        graphics.SetCompositingQuality(Gdiplus::CompositingQualityGammaCorrected);
        graphics.SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAliasGridFit);
        graphics.SetSmoothingMode(Gdiplus::SmoothingModeHighQuality);
        graphics.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
        graphics.SetPageUnit(Gdiplus::UnitPixel);
        std::unique_ptr<Gdiplus::Font> font = CreateUiFont(UiFontFamilyName(), 14.0f, 0);
        DrawTextIn(graphics, text, font.get(),
                   Gdiplus::RectF(0, Gdiplus::REAL(top), Gdiplus::REAL(width), Gdiplus::REAL(height)), 0xFFFFFFFF,
                   AlignCenter, AlignNear);
    }
    Screenshot shot;
    shot.width = width;
    shot.height = height;
    shot.pixels.resize(size_t(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            Gdiplus::Color c;
            bitmap.GetPixel(x, y, &c);
            shot.pixels[size_t(y) * width + x] = c.GetValue() & 0xFFFFFF;
        }
    return shot;
}

// Every character of the text has a glyph in the font the window asks for (GDI+ draws with the
// same fonts GDI has).
bool FontHasGlyphs(const wchar_t* family, const std::wstring& text)
{
    HDC dc = CreateCompatibleDC(nullptr);
    HFONT font = CreateFontW(-20, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, family);
    HGDIOBJ old = SelectObject(dc, font);
    std::vector<WORD> glyphs(text.size());
    DWORD n = GetGlyphIndicesW(dc, text.c_str(), (int)text.size(), glyphs.data(), GGI_MARK_NONEXISTING_GLYPHS);
    SelectObject(dc, old);
    DeleteObject(font);
    DeleteDC(dc);
    if (n == GDI_ERROR) return false;
    for (WORD g : glyphs)
        if (g == 0xFFFF) return false;
    return true;
}

// A user whose UI language is Simplified Chinese gets the page in Chinese, drawn with real
// glyphs. Wine takes the UI language from the process's locale: the "window.chinese" run of
// ctest starts these tests with LANG=zh_CN.UTF-8 (and a locale generated into the build tree).
TEST_F(WindowLayoutTest, ChinesePageShowsChineseText)
{
    const bool expected = GetEnvironmentVariableW(L"LUMORA_EXPECT_CHINESE", nullptr, 0) > 0;
    if (GetUserDefaultUILanguage() != 0x0804) {
        if (expected) FAIL() << "the locale zh_CN.UTF-8 did not make the UI language Chinese (is it generated?)";
        GTEST_SKIP() << "needs a Chinese UI language (ctest -R window.chinese)";
    }
    Gdiplus::GdiplusStartupInput input;
    ULONG_PTR token = 0;
    ASSERT_EQ(Gdiplus::GdiplusStartup(&token, &input, nullptr), Gdiplus::Ok);
    SetUiLanguage("cn");
    const std::wstring heading = Translate(L"Your valuable advice will make us do better.");
    ASSERT_NE(heading, L"Your valuable advice will make us do better.");
    ASSERT_TRUE(FontHasGlyphs(UiFontFamilyName(), heading)) << "the prefix has no Chinese font behind the name";

    MainWindow window = Start();
    ASSERT_TRUE(window.hwnd());
    const Screenshot page = window.CaptureFeedbackPage();
    const int top = window.Y(78), bottom = window.Y(115);
    const Screenshot reference = ReferenceHeading(heading.c_str(), page.width, page.height, window.Y(80));
    const Screenshot english = ReferenceHeading(L"Your valuable advice will make us do better.", page.width,
                                                page.height, window.Y(80));
    auto shown = InkMask(page, top, bottom);
    auto drawn = InkMask(reference, top, bottom);
    auto other = InkMask(english, top, bottom);
    EXPECT_GT(Covered(shown, drawn, page.width, page.height), 0.9);
    EXPECT_GT(Covered(drawn, shown, page.width, page.height), 0.9);
    EXPECT_LT(Covered(shown, other, page.width, page.height), 0.6) << "the comparison tells texts apart";

    SendMessageW(window.hwnd(), WM_COMMAND, 2, 0);
    DWORD exitCode = 99;
    EXPECT_TRUE(m_program.WaitForExit(15000, &exitCode));
    Gdiplus::GdiplusShutdown(token);
}

}  // namespace
