// A skinned control for keyboard and screen-reader users: its accessible object read through
// oleacc in this process, Space, Enter and the default action doing what a click does, the
// object cut loose when the control goes, and the focus cue shown only where the UI state says.
#include <windows.h>
#include <oleacc.h>

#include <gtest/gtest.h>

#include "base/text/messages.h"
#include "tests/support/accessible_reader.h"
#include "tests/ui/control_fixture.h"

namespace {
using accessible_reader::ChildVariant;
using accessible_reader::ClientObject;
using accessible_reader::Element;
using accessible_reader::ReadWindow;
using uitest::Pixels;
using uitest::PumpMessages;

class SkinControlAccess : public uitest::ControlTest {
protected:
    void SetUp() override
    {
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        SetUiLanguage("en");
    }
    void TearDown() override
    {
        SetUiLanguage("en");
        CoUninitialize();
    }
    std::vector<uitest::Command> Own() const { return OwnCommands(); }
    static LRESULT DlgCode(HWND window, UINT message, WPARAM key)
    {
        MSG msg{window, message, key, 0};
        return SendMessageW(window, WM_GETDLGCODE, key, reinterpret_cast<LPARAM>(&msg));
    }
    static void Key(HWND window, UINT message, WPARAM key, bool repeat = false)
    {
        SendMessageW(window, message, key, repeat ? (1 << 30) | 1 : 1);
    }
};

TEST_F(SkinControlAccess, ObjectReadsNameRoleStateAndActionOfTheControlAtEachCall)
{
    auto box = Make(KindCheckBox, 10, 10, 200, 20, L"Keep cached files", -1);
    auto button = Make(KindButton, 10, 40, 78, 24, L"Uninstall", 1);
    auto cross = Make(KindCloseGlyph, 10, 80, 12, 12, nullptr, 2);
    struct Case {
        HWND window;
        const wchar_t* english;
        const wchar_t* chinese;
        long role;
        const wchar_t* action;
    } const cases[] = {
        {box->window, L"Keep cached files", L"保留缓存文件", ROLE_SYSTEM_CHECKBUTTON, L"Check"},
        {button->window, L"Uninstall", L"直接卸载", ROLE_SYSTEM_PUSHBUTTON, L"Press"},
        {cross->window, L"Close", L"关闭", ROLE_SYSTEM_PUSHBUTTON, L"Press"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.english);
        SetUiLanguage("en");
        Element e = ReadWindow(c.window);
        EXPECT_EQ(e.name, c.english);
        EXPECT_EQ(e.role, c.role);
        EXPECT_EQ(e.action, c.action);
        EXPECT_EQ(e.state & (STATE_SYSTEM_FOCUSABLE | STATE_SYSTEM_INVISIBLE | STATE_SYSTEM_CHECKED),
                  STATE_SYSTEM_FOCUSABLE);
        EXPECT_EQ(e.window, c.window) << "the object tells its window";
        RECT r{};
        GetWindowRect(c.window, &r);
        EXPECT_TRUE(EqualRect(&r, &e.location));
        SetUiLanguage("cn");
        EXPECT_EQ(ReadWindow(c.window).name, c.chinese);
    }
    SetUiLanguage("en");

    // The object follows the control: no copy of its state.
    box->SetChecked(true);
    Element checked = ReadWindow(box->window);
    EXPECT_TRUE(checked.state & STATE_SYSTEM_CHECKED);
    EXPECT_EQ(checked.action, L"Uncheck");
    EnableWindow(button->window, FALSE);
    EXPECT_EQ(ReadWindow(button->window).state & (STATE_SYSTEM_UNAVAILABLE | STATE_SYSTEM_FOCUSABLE),
              STATE_SYSTEM_UNAVAILABLE);
    EnableWindow(button->window, TRUE);
    ShowWindow(cross->window, SW_HIDE);
    EXPECT_EQ(ReadWindow(cross->window).state & (STATE_SYSTEM_INVISIBLE | STATE_SYSTEM_FOCUSABLE),
              STATE_SYSTEM_INVISIBLE);
    SetFocus(button->window);
    EXPECT_TRUE(ReadWindow(button->window).state & STATE_SYSTEM_FOCUSED);
    EXPECT_FALSE(ReadWindow(box->window).state & STATE_SYSTEM_FOCUSED);
}

TEST_F(SkinControlAccess, DefaultActionSpaceAndEnterDoWhatAClickDoes)
{
    auto box = Make(KindCheckBox, 10, 10, 200, 20, L"Printing error", -1);
    auto button = Make(KindButton, 10, 40, 78, 24, L"Uninstall", 1);

    // The default action is posted, so that it never runs inside the screen reader's call.
    IAccessible* object = ClientObject(box->window);
    ASSERT_TRUE(object);
    EXPECT_EQ(object->accDoDefaultAction(ChildVariant(CHILDID_SELF)), S_OK);
    object->Release();
    PumpMessages(50);
    EXPECT_TRUE(box->checked);
    ASSERT_EQ(Own().size(), 1u);
    EXPECT_EQ(Own()[0].wParam, static_cast<WPARAM>(0xFFFFFFFFu));

    // Space toggles on its release; the key's repeats add nothing.
    Key(box->window, WM_KEYDOWN, VK_SPACE);
    Key(box->window, WM_KEYDOWN, VK_SPACE, true);
    Key(box->window, WM_KEYDOWN, VK_SPACE, true);
    EXPECT_TRUE(box->checked) << "not yet: on the release";
    Key(box->window, WM_KEYUP, VK_SPACE);
    EXPECT_FALSE(box->checked);
    EXPECT_EQ(Own().size(), 2u);
    Key(box->window, WM_KEYUP, VK_SPACE);
    EXPECT_EQ(Own().size(), 2u) << "a release without a press does nothing";

    // Enter: a focused button keeps it and presses itself; a check box leaves it to the window.
    EXPECT_TRUE(DlgCode(button->window, WM_KEYDOWN, VK_RETURN) & DLGC_WANTMESSAGE);
    EXPECT_FALSE(DlgCode(button->window, WM_KEYDOWN, VK_TAB) & (DLGC_WANTMESSAGE | DLGC_WANTTAB));
    EXPECT_FALSE(DlgCode(box->window, WM_KEYDOWN, VK_RETURN) & DLGC_WANTMESSAGE);
    Key(button->window, WM_KEYDOWN, VK_RETURN);
    ASSERT_EQ(Own().size(), 3u);
    EXPECT_EQ(Own()[2].wParam, 1u);
    Key(box->window, WM_KEYDOWN, VK_RETURN);
    EXPECT_EQ(Own().size(), 3u);
    EXPECT_FALSE(box->checked);

    // BM_CLICK, and nothing while disabled.
    SendMessageW(button->window, BM_CLICK, 0, 0);
    EXPECT_EQ(Own().size(), 4u);
    EnableWindow(box->window, FALSE);
    Key(box->window, WM_KEYDOWN, VK_SPACE);
    Key(box->window, WM_KEYUP, VK_SPACE);
    SendMessageW(box->window, BM_CLICK, 0, 0);
    EXPECT_FALSE(box->checked);
    EXPECT_EQ(Own().size(), 4u);
}

// A screen reader may hold the object longer than the control lives.
TEST_F(SkinControlAccess, ObjectIsCutLooseWhenTheControlOrItsWindowGoes)
{
    auto box = Make(KindCheckBox, 10, 10, 200, 20, L"Printing error", -1);
    auto lone = Make(KindButton, 10, 40, 78, 24, L"Uninstall", 1);
    IAccessible* first = ClientObject(box->window);
    IAccessible* second = ClientObject(lone->window);
    ASSERT_TRUE(first && second);
    BSTR name = nullptr;
    EXPECT_EQ(first->get_accName(ChildVariant(CHILDID_SELF), &name), S_OK);
    SysFreeString(name);

    box.reset();
    DestroyWindow(lone->window);
    for (IAccessible* object : {first, second}) {
        name = nullptr;
        VARIANT state;
        VariantInit(&state);
        EXPECT_EQ(object->get_accName(ChildVariant(CHILDID_SELF), &name), CO_E_OBJNOTCONNECTED);
        EXPECT_EQ(object->get_accState(ChildVariant(CHILDID_SELF), &state), CO_E_OBJNOTCONNECTED);
        EXPECT_EQ(object->accDoDefaultAction(ChildVariant(CHILDID_SELF)), CO_E_OBJNOTCONNECTED);
        object->Release();
    }
}

// A mouse user never sees a cue: the focus a click gives shows nothing until the keyboard is
// used (the UI state clears UISF_HIDEFOCUS); the cue then goes with the focus.
TEST_F(SkinControlAccess, FocusCueShowsOnlyWhileTheUiStateShowsFocus)
{
    auto button = Make(KindButton, 10, 40, 78, 24, L"Uninstall", 1);
    auto box = Make(KindCheckBox, 10, 10, 200, 20, L"Printing error", -1);
    auto cross = Make(KindCloseGlyph, 10, 80, 12, 12, nullptr, 2);
    for (SkinControl* c : {button.get(), box.get(), cross.get()}) {
        c->transparent = true;
        c->colors.textNormal = 0xFFFFFFFF;
        c->colors.textHover = 0xFFFFFFFF;
    }
    HWND parentWindow = parent.hwnd();
    for (SkinControl* c : {button.get(), box.get(), cross.get()}) {
        SCOPED_TRACE(c->kind);
        EXPECT_FALSE(c->focusCuesShown) << "hidden until the keyboard is used (the system's default)";
        SetFocus(parentWindow);
        const Pixels plain = Paint(*c);
        SetFocus(c->window);  // as a click does
        EXPECT_TRUE(c->focused);
        EXPECT_EQ(Paint(*c).data, plain.data) << "focused, cues hidden: as before";
        // What the system sends to each child when the keyboard is used.
        SendMessageW(c->window, WM_UPDATEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS), 0);
        PumpMessages(20);
        const Pixels cue = Pixels(c->window);
        EXPECT_NE(cue.data, plain.data) << "the keyboard was used: the cue shows";
        SetFocus(parentWindow);
        EXPECT_EQ(Paint(*c).data, plain.data) << "the cue goes with the focus";
        SetFocus(c->window);
        SendMessageW(c->window, WM_UPDATEUISTATE, MAKEWPARAM(UIS_SET, UISF_HIDEFOCUS), 0);
        PumpMessages(20);
        EXPECT_EQ(Pixels(c->window).data, plain.data) << "hidden again";
        SendMessageW(c->window, WM_UPDATEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEACCEL), 0);
        PumpMessages(20);
        EXPECT_EQ(Pixels(c->window).data, plain.data) << "only the focus flag counts";
    }
}

}  // namespace
