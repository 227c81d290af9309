#include <gtest/gtest.h>

#include "tests/ui/ui_fixture.h"
#include "ui/geometry.h"

namespace {

TEST(NormalizeRect, OrdersEdgesWhateverTheirDirection)
{
    struct Case {
        RECT in;
        Rect out;
    } cases[] = {
        {{10, 20, 110, 70}, {10, 20, 100, 50}},
        {{110, 20, 10, 70}, {10, 20, 100, 50}},  // right < left: x is right, width positive
        {{10, 70, 110, 20}, {10, 20, 100, 50}},
        {{-5, -5, -15, -25}, {-15, -25, 10, 20}},
        {{3, 3, 3, 3}, {3, 3, 0, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NormalizeRect(c.in), c.out) << c.in.left << "," << c.in.top << "," << c.in.right << ","
                                              << c.in.bottom;
    }
}

TEST(Rect, ConvertsToWin32AndGdiplus)
{
    Rect r{-3, 4, 10, 20};
    RECT w = r.ToRECT();
    EXPECT_EQ(w.left, -3);
    EXPECT_EQ(w.top, 4);
    EXPECT_EQ(w.right, 7);
    EXPECT_EQ(w.bottom, 24);
    Gdiplus::RectF f = r.ToRectF();
    EXPECT_FLOAT_EQ(f.X, -3.0f);
    EXPECT_FLOAT_EQ(f.Y, 4.0f);
    EXPECT_FLOAT_EQ(f.Width, 10.0f);
    EXPECT_FLOAT_EQ(f.Height, 20.0f);
}

TEST(PointInRect, RightAndBottomEdgesCountAsInside)
{
    Rect r{10, 20, 30, 40};
    struct Case {
        int x, y;
        bool inside;
    } cases[] = {
        {10, 20, true},  {40, 60, true},  {40, 20, true},  {10, 60, true},  {25, 40, true},
        {9, 20, false},  {41, 20, false}, {10, 19, false}, {10, 61, false}, {-1, -1, false},
    };
    for (const Case& c : cases) EXPECT_EQ(PointInRect(r, c.x, c.y), c.inside) << c.x << "," << c.y;
}

TEST(FitIntoArea, PullsOrPushesEachAxisIntoTheWorkArea)
{
    const Rect area{0, 0, 1000, 700};
    struct Case {
        Rect in;
        Rect out;
    } cases[] = {
        {{100, 100, 200, 100}, {100, 100, 200, 100}},  // inside: unchanged
        {{-50, -20, 200, 100}, {0, 0, 200, 100}},      // starts before: pulled to the near edge
        {{900, 650, 200, 100}, {800, 600, 200, 100}},  // ends past: pushed back from the far edge
        {{1200, 900, 200, 100}, {800, 600, 200, 100}}, // entirely beyond
        {{-500, -300, 200, 100}, {0, 0, 200, 100}},    // entirely before
        // Taller than the area with its top inside: aligned to the bottom, top above the area.
        {{100, 50, 200, 900}, {100, -200, 200, 900}},
        // Larger than the area and starting before it: top-left at the area's top-left.
        {{-100, -100, 1200, 900}, {0, 0, 1200, 900}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FitIntoArea(c.in, area), c.out) << c.in.x << "," << c.in.y << " " << c.in.width << "x" << c.in.height;
    }
    // An area that does not start at the origin.
    EXPECT_EQ(FitIntoArea(Rect{0, 0, 50, 50}, Rect{100, 200, 300, 300}), (Rect{100, 200, 50, 50}));
}

TEST(WindowGeometry, ReadsRealWindowsAndGivesZeroForBadHandles)
{
    uitest::TestParent parent(300, 200, RGB(0, 0, 0), 120, 90);
    HWND child = CreateWindowExW(0, L"Static", L"", WS_CHILD | WS_VISIBLE, 30, 40, 50, 60, parent.hwnd(), nullptr,
                                 nullptr, nullptr);
    ASSERT_NE(child, nullptr);

    EXPECT_EQ(ClientRectOf(parent.hwnd()), (Rect{0, 0, 300, 200}));
    EXPECT_EQ(WindowRectOf(parent.hwnd()), (Rect{120, 90, 300, 200}));
    EXPECT_EQ(WindowRectOf(child), (Rect{150, 130, 50, 60}));
    EXPECT_EQ(ChildRectInParent(child), (Rect{30, 40, 50, 60}));
    EXPECT_EQ(ScreenRectToClient(parent.hwnd(), Rect{130, 100, 5, 6}), (Rect{10, 10, 5, 6}));

    HWND gone = CreateWindowExW(0, L"Static", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    DestroyWindow(gone);
    EXPECT_EQ(ClientRectOf(gone), Rect{});
    EXPECT_EQ(WindowRectOf(gone), Rect{});
}

TEST(WorkArea, IsTheMonitorWorkAreaForAnyRectangle)
{
    RECT system{};
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &system, 0));
    // One monitor here: near or far, every rectangle maps to it.
    EXPECT_EQ(WorkAreaFor(Rect{10, 10, 100, 100}), NormalizeRect(system));
    EXPECT_EQ(WorkAreaFor(Rect{50000, -50000, 10, 10}), NormalizeRect(system));
}

TEST(CenterMainWindow, CentresOnTheDesktopInsideTheWorkArea)
{
    Rect work = WorkAreaFor(Rect{0, 0, 10, 10});
    {
        uitest::TestParent window(400, 300, RGB(0, 0, 0), 0, 0);
        CenterMainWindow(window.hwnd());
        Rect desktop = WindowRectOf(GetDesktopWindow());
        Rect r = WindowRectOf(window.hwnd());
        EXPECT_EQ(r.x, desktop.x + (desktop.width - 400) / 2);
        EXPECT_EQ(r.y, desktop.y + (desktop.height - 300) / 2);
        EXPECT_EQ(r.width, 400);
        EXPECT_EQ(r.height, 300);
    }
    {
        // Larger than the work area: pushed so that its top-left is the work area's.
        uitest::TestParent window(work.width + 200, work.height + 100, RGB(0, 0, 0), 5, 5);
        CenterMainWindow(window.hwnd());
        Rect r = WindowRectOf(window.hwnd());
        EXPECT_EQ(r.x, work.x);
        EXPECT_EQ(r.y, work.y);
        EXPECT_EQ(r.width, work.width + 200);
    }
}

}  // namespace
