#pragma once
// A parent window with skinned controls on it, for the control and painter tests.
#include <memory>

#include <gtest/gtest.h>

#include "tests/ui/ui_fixture.h"
#include "ui/skin_control.h"

namespace uitest {

class ControlTest : public ::testing::Test {
protected:
    ControlTest() : parent(400, 300) {}

    // A control created on the test parent; shown and painted once.
    std::unique_ptr<SkinControl> Make(int32_t kind, int x, int y, int width, int height,
                                      const wchar_t* caption = nullptr, int32_t id = 7)
    {
        auto control = std::make_unique<SkinControl>();
        EXPECT_TRUE(control->CreateSkinControl(parent.hwnd(), id, x, y, width, height, caption, kind));
        return control;
    }

    // Repaints the control now (the whole of it) and returns its pixels.
    static Pixels Paint(SkinControl& control)
    {
        InvalidateRect(control.window, nullptr, TRUE);
        UpdateWindow(control.window);
        PumpMessages();
        return Pixels(control.window);
    }

    // Commands the parent received from the control itself (the "Button" class's own click
    // notification, command 0 with the window in lParam, is left out).
    std::vector<Command> OwnCommands() const
    {
        std::vector<Command> own;
        for (const Command& c : parent.commands) {
            if (!(c.wParam == 0 && c.lParam != 0)) own.push_back(c);
        }
        return own;
    }

    static void Click(HWND window, int x, int y)
    {
        SendMouse(window, WM_LBUTTONDOWN, x, y, MK_LBUTTON);
        SendMouse(window, WM_LBUTTONUP, x, y);
    }

    TestParent parent;
};

}  // namespace uitest
