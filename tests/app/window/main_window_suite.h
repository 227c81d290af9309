#pragma once
// In-process tests of the main window: GDI+ is started and the window class registered once for
// the whole suite, as the program does once for its run.
#include <gtest/gtest.h>

#include "app/window/main_window.h"
#include "ui/gdiplus_include.h"

class MainWindowSuite : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        Gdiplus::GdiplusStartupInput input;
        ASSERT_EQ(Gdiplus::GdiplusStartup(&s_gdiplus, &input, nullptr), Gdiplus::Ok);
        static const bool registered = RegisterMainWindowClass();
        ASSERT_TRUE(registered);
    }
    static void TearDownTestSuite() { Gdiplus::GdiplusShutdown(s_gdiplus); }

private:
    static inline ULONG_PTR s_gdiplus = 0;
};
