/*
 * Tests for SkinControl: its defaults, the child window and tooltip it creates and destroys, the
 * commands it sends its parent, and how it chooses frames and colours and paints. Most tests build
 * controls with the fixture's Make on a test parent that records every WM_COMMAND. They drive the
 * controls with sent mouse messages, real input or window calls, then read the control's fields,
 * the parent's command log, update regions or painted pixels. The frame and colour choices are
 * tested on controls that have no window, with their state fields set directly.
 */
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include "tests/support/debug_capture.h"
#include "tests/ui/control_fixture.h"
#include "tests/ui/test_strips.h"
#include "ui/window_helpers.h"

namespace {
using uitest::Command;
using uitest::ControlTest;
using uitest::Pixels;
using uitest::SendMouse;

TEST(SkinControlDefaults, EveryFieldStartsAtItsDefault)
{
    // No window is made here, so each value read below comes from the member's initial value
    // alone.
    SkinControl c;
    EXPECT_EQ(c.iconSize, -1);
    EXPECT_EQ(c.autoSizeRect, Rect{});
    EXPECT_EQ(c.window, nullptr);
    EXPECT_EQ(c.tooltipWindow, nullptr);
    EXPECT_EQ(c.commandId, 0);
    ASSERT_NE(c.fontName, nullptr);
    EXPECT_STREQ(c.fontName.get(), L"Microsoft YaHei");
    EXPECT_EQ(c.caption, nullptr);
    EXPECT_EQ(c.tooltipText, nullptr);
    EXPECT_EQ(c.fontSize, 10);
    EXPECT_EQ(c.fontStyle, 0);
    EXPECT_EQ(c.kind, KindButton);
    EXPECT_TRUE(c.image.Empty());
    EXPECT_TRUE(c.stateList.empty());
    EXPECT_EQ(c.imageWidth, 0);
    EXPECT_EQ(c.frameHeight, 0);
    EXPECT_EQ(c.imageId, 0);
    EXPECT_TRUE(c.defaultPixelOffset);
    EXPECT_FALSE(c.transparent);
    EXPECT_FALSE(c.handCursor);
    EXPECT_EQ(c.textOffsetX, 0);
    EXPECT_EQ(c.textOffsetY, 0);
    EXPECT_TRUE(c.autoSize);
    EXPECT_TRUE(c.arrowImage.Empty());
    EXPECT_EQ(c.rotation, 0);
    // The colour set is read as an array of ARGB values; the static_assert on the next line ties
    // the loop's count to the struct's size, so a colour added to ColorSet breaks the build
    // instead of going unchecked.
    const Gdiplus::ARGB* colors = reinterpret_cast<const Gdiplus::ARGB*>(&c.colors);
    static_assert(sizeof(ColorSet) == 13 * sizeof(Gdiplus::ARGB), "thirteen colours");
    for (int i = 0; i < 13; ++i) EXPECT_EQ(colors[i], 0u) << i;
    EXPECT_EQ(c.capturedBackground, nullptr);
    EXPECT_FALSE(c.painted);
    EXPECT_EQ(c.textAlign, -1);
    EXPECT_TRUE(c.hoverRepaint);
    EXPECT_FALSE(c.hovered);
    EXPECT_FALSE(c.arrowHot);
    EXPECT_FALSE(c.checked);
    EXPECT_TRUE(c.enabled);
    EXPECT_FALSE(c.tabColumns);
    EXPECT_EQ(c.stripChars.Length(), 0u);
    EXPECT_EQ(c.cutChar, nullptr);
    EXPECT_FALSE(c.autoRepeat);
    EXPECT_EQ(c.repeatState, 0);
    EXPECT_TRUE(c.mouseTracking);
    EXPECT_FALSE(c.roundBack);
    // Keyboard, screen readers and high contrast: nothing until the window and its owner say so.
    EXPECT_FALSE(c.focused);
    EXPECT_FALSE(c.spaceHeld);
    EXPECT_FALSE(c.highContrast);
    EXPECT_FALSE(c.accessible);
}

using SkinControlWindow = ControlTest;

// Gives the control a tooltip text and registers its tool, which makes its tooltip window.
void RegisterTooltip(SkinControl& c)
{
    // tooltipText owns a heap copy of the text, so the literal is duplicated before it is handed
    // over.
    c.tooltipText.reset(_wcsdup(L"Uninstall"));
    c.UpdateTooltip(true);
}

TEST_F(SkinControlWindow, CreatesAButtonChildWithItsTooltip)
{
    const wchar_t caption[] = L"Uninstall";
    // The control is a check box of the skin, yet the checks below show the system window is a
    // plain push button.
    auto c = Make(KindCheckBox, 10, 20, 78, 24, caption, 42);
    ASSERT_NE(c->window, nullptr);
    wchar_t className[64];
    GetClassNameW(c->window, className, 64);
    EXPECT_STREQ(className, L"Button");
    EXPECT_EQ(GetParent(c->window), parent.hwnd());
    LONG_PTR style = GetWindowLongPtrW(c->window, GWL_STYLE);
    EXPECT_EQ(style & (WS_CHILD | WS_VISIBLE), WS_CHILD | WS_VISIBLE);
    // The low byte of a button's style holds its type and text placement; zero is BS_PUSHBUTTON
    // with none of them, so the system's own check-box behaviour never applies.
    EXPECT_EQ(style & 0xFF, 0) << "a plain push button";
    // The window's id is 0 and its text is empty: the command id and caption live only in the
    // SkinControl fields.
    EXPECT_EQ(GetDlgCtrlID(c->window), 0);
    EXPECT_EQ(GetWindowTextLengthW(c->window), 0);
    EXPECT_EQ(ChildRectInParent(c->window), (Rect{10, 20, 78, 24}));
    EXPECT_EQ(c->commandId, 42);
    EXPECT_EQ(c->kind, KindCheckBox);
    ASSERT_NE(c->caption, nullptr);
    EXPECT_STREQ(c->caption.get(), caption);
    // The pointers differ, so the control keeps its own copy and the caller's buffer may go away
    // after creation.
    EXPECT_NE(c->caption.get(), caption);  // a copy

    // The tooltip window waits for the first tool with text: most controls never get one.
    EXPECT_EQ(c->tooltipWindow, nullptr);
    RegisterTooltip(*c);
    ASSERT_NE(c->tooltipWindow, nullptr);
    GetClassNameW(c->tooltipWindow, className, 64);
    EXPECT_STREQ(className, TOOLTIPS_CLASSW);
    // Owned by the control's window, which the system turns into its top-level window.
    EXPECT_EQ(GetWindow(c->tooltipWindow, GW_OWNER), parent.hwnd());
    LONG_PTR tipStyle = GetWindowLongPtrW(c->tooltipWindow, GWL_STYLE);
    EXPECT_EQ(tipStyle & (WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP), WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP);
    EXPECT_TRUE(GetWindowLongPtrW(c->tooltipWindow, GWL_EXSTYLE) & WS_EX_TOPMOST);

    EXPECT_EQ(SendMessageW(c->window, WM_NCHITTEST, 0, 0), HTCLIENT);
    // A nonzero answer tells the system the background has been handled, so nothing is erased
    // under the skin before it paints.
    EXPECT_EQ(SendMessageW(c->window, WM_ERASEBKGND, 0, 0), 1);
}

TEST_F(SkinControlWindow, FailedCreationIsReportedAndLogged)
{
    // The window is created and destroyed at once to obtain a handle that no longer names a
    // window, so the child's creation under it fails.
    HWND gone = CreateWindowExW(0, L"Static", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    DestroyWindow(gone);
    DebugCapture log;
    SkinControl c;
    EXPECT_FALSE(c.CreateSkinControl(gone, 5, 0, 0, 10, 10, L"x", KindButton));
    EXPECT_EQ(c.window, nullptr);
    EXPECT_EQ(c.tooltipWindow, nullptr);
    // The log line names the command id passed in, 5 here, which is how a failed control is found
    // in the debug output.
    EXPECT_TRUE(log.Contains("CreateSkinControl: the control window for command 5 cannot be created")) << log.Text();
}

TEST_F(SkinControlWindow, DestructionRemovesBothWindowsAndSurvivesAParentDestroyedFirst)
{
    auto c = Make(KindButton, 0, 0, 50, 20, L"x");
    RegisterTooltip(*c);
    HWND window = c->window, tooltip = c->tooltipWindow;
    ASSERT_NE(tooltip, nullptr);
    // Resetting the owner runs the destructor, which the two checks below show takes both the
    // control's window and its tooltip window.
    c.reset();
    EXPECT_FALSE(IsWindow(window));
    EXPECT_FALSE(IsWindow(tooltip));

    auto orphan = std::make_unique<SkinControl>();
    {
        // This parent lives only inside the braces; its destruction takes its child windows with
        // it while the SkinControl still exists.
        uitest::TestParent other(100, 100);
        ASSERT_TRUE(orphan->CreateSkinControl(other.hwnd(), 1, 0, 0, 50, 20, nullptr, KindButton));
        RegisterTooltip(*orphan);
        ASSERT_NE(orphan->tooltipWindow, nullptr);
    }
    // The parent took the control's window with it; the control forgot the handles.
    EXPECT_EQ(orphan->window, nullptr);
    EXPECT_EQ(orphan->tooltipWindow, nullptr);
    orphan.reset();

    // Only the control's window is destroyed: its tooltip goes with it.
    auto lone = Make(KindButton, 0, 0, 50, 20);
    RegisterTooltip(*lone);
    HWND loneTooltip = lone->tooltipWindow;
    ASSERT_NE(loneTooltip, nullptr);
    // Only the system window is destroyed; the control notices it and clears its handle, as the
    // next line checks.
    DestroyWindow(lone->window);
    EXPECT_EQ(lone->window, nullptr);
    EXPECT_FALSE(IsWindow(loneTooltip));
}

TEST_F(SkinControlWindow, ClickSendsTheCommandThenTheButtonsOwnNotification)
{
    auto c = Make(KindButton, 10, 10, 80, 30, L"Uninstall", 1);
    // Click sends a press and a release; the control answers the release with its own command
    // before the class's notification arrives.
    Click(c->window, 40, 15);
    ASSERT_EQ(parent.commands.size(), 2u);
    EXPECT_EQ(parent.commands[0].wParam, 1u);
    EXPECT_EQ(parent.commands[0].lParam, 0);  // never the control's window
    // The "Button" class's own click: command 0 from a child without an id.
    EXPECT_EQ(parent.commands[1].wParam, 0u);
    EXPECT_EQ(parent.commands[1].lParam, reinterpret_cast<LPARAM>(c->window));
}

TEST_F(SkinControlWindow, IdMinusOneArrivesWithAllThirtyTwoBitsSet)
{
    auto c = Make(KindCheckBox, 10, 10, 200, 20, L"Keep cached files", -1);
    Click(c->window, 5, 5);
    std::vector<Command> own = OwnCommands();
    ASSERT_EQ(own.size(), 1u);
    // The id -1 is sent as its 32-bit pattern and not sign-extended to a 64-bit WPARAM, so LOWORD
    // still gives 0xFFFF.
    EXPECT_EQ(own[0].wParam, static_cast<WPARAM>(0xFFFFFFFFu));
    EXPECT_EQ(LOWORD(own[0].wParam), 0xFFFF);
}

TEST_F(SkinControlWindow, CheckBoxesToggleBeforeTheParentHearsOfIt)
{
    for (int32_t kind : {KindCheckBox, KindCheckBoxAfterText}) {
        SCOPED_TRACE(kind);
        parent.commands.clear();
        auto c = Make(kind, 10, 10, 200, 20, L"Printing error", -1);
        c->autoSize = false;
        std::vector<bool> seen;
        // Only commands with lParam 0, the control's own, record the checked state seen at the
        // moment the parent hears of it.
        parent.onCommand = [&](const Command& command) {
            if (command.lParam == 0) seen.push_back(c->checked);
        };
        Click(c->window, 5, 5);
        Click(c->window, 5, 5);
        parent.onCommand = nullptr;
        // The first click reports true and the second false, so the toggle happens before the
        // command is sent, not after.
        EXPECT_EQ(seen, (std::vector<bool>{true, false}));
        EXPECT_FALSE(c->checked);
    }
    // Other kinds never toggle.
    auto button = Make(KindButton, 10, 40, 50, 20, L"x");
    Click(button->window, 5, 5);
    EXPECT_FALSE(button->checked);
}

TEST_F(SkinControlWindow, ReleaseCountsOnlyInsideTheClientAreaEdgesIncluded)
{
    struct Case {
        int x, y;
        bool counts;
    } cases[] = {
        {30, 10, true},  {60, 10, true},  // right edge
        {30, 20, true},                   // bottom edge
        {60, 20, true},                   // bottom-right corner
        {0, 0, true},    {61, 10, false}, {30, 21, false}, {-1, 10, false}, {30, -1, false}, {500, 500, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.x << "," << k.y);
        parent.commands.clear();
        auto c = Make(KindCheckBox, 10, 10, 60, 20, L"x", 3);
        c->autoSize = false;
        SendMouse(c->window, WM_LBUTTONDOWN, 5, 5, MK_LBUTTON);
        // With the button held the move goes to the control even outside it, so the release point
        // alone decides the outcome.
        SendMouse(c->window, WM_MOUSEMOVE, k.x, k.y, MK_LBUTTON);  // moves out (or not) while held
        SendMouse(c->window, WM_LBUTTONUP, k.x, k.y);
        EXPECT_EQ(OwnCommands().size(), k.counts ? 1u : 0u);
        EXPECT_EQ(c->checked, k.counts);
    }
}

TEST_F(SkinControlWindow, DisabledControlIgnoresReleasesAndKeepsItsHoverOnLeave)
{
    auto c = Make(KindCheckBox, 10, 10, 100, 20, L"x", 4);
    c->autoSize = false;
    c->hovered = true;
    EnableWindow(c->window, FALSE);
    EXPECT_FALSE(c->enabled);
    // Changing the enabled state clears hovered both ways, as checked here and again after
    // enabling.
    EXPECT_FALSE(c->hovered);  // enabling or disabling clears the hover state

    Click(c->window, 5, 5);
    EXPECT_TRUE(OwnCommands().empty());
    EXPECT_FALSE(c->checked);

    c->hovered = true;
    SendMessageW(c->window, WM_MOUSELEAVE, 0, 0);
    // While disabled, a leave notification leaves hovered as it was.
    EXPECT_TRUE(c->hovered);

    EnableWindow(c->window, TRUE);
    EXPECT_TRUE(c->enabled);
    EXPECT_FALSE(c->hovered);
    Click(c->window, 5, 5);
    EXPECT_EQ(OwnCommands().size(), 1u);
    EXPECT_TRUE(c->checked);
}

TEST_F(SkinControlWindow, PointerOverTheControlLightsHoverUntilItLeaves)
{
    auto c = Make(KindButton, 50, 50, 80, 30, L"x");
    c->handCursor = true;
    // The real pointer is moved onto the control so that the system's leave tracking has a true
    // position to compare against later.
    uitest::PointerTo(c->window, 10, 10);
    SendMouse(c->window, WM_MOUSEMOVE, 10, 10);
    EXPECT_TRUE(c->hovered);
    EXPECT_EQ(GetCursor(), CachedCursor(IDC_HAND));
    uitest::PumpMessages(100);
    EXPECT_TRUE(c->hovered) << "still over the control";

    // The pointer leaves: the system's leave notification clears the hover state.
    uitest::PointerTo(parent.hwnd(), 300, 250);
    SendMessageW(parent.hwnd(), WM_MOUSEMOVE, 0, MAKELPARAM(300, 250));
    // The wait gives the system time to post the leave notification that clears hovered and
    // restores the arrow cursor.
    uitest::PumpMessages(300);
    EXPECT_FALSE(c->hovered);
    EXPECT_EQ(GetCursor(), CachedCursor(IDC_ARROW));
}

TEST_F(SkinControlWindow, TouchPressNeitherHoversNorTracksForAMoment)
{
    auto c = Make(KindButton, 50, 50, 80, 30, L"x", 9);
    c->hovered = true;
    uitest::PointerTo(c->window, 10, 10);
    // Lets the pointer move be handled before the touch press arrives.
    uitest::PumpMessages();
    // A press made from touch input carries the signature in its extra information.
    INPUT press{};
    press.type = INPUT_MOUSE;
    press.mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    // The extra information marks the press as coming from touch; the control recognises it by
    // this value.
    press.mi.dwExtraInfo = 0xFF515780;
    SendInput(1, &press, sizeof(press));
    uitest::PumpMessages(20);
    EXPECT_FALSE(c->hovered);
    // Hover tracking is switched off by the touch press and, as checked below, back on once the
    // release has been handled.
    EXPECT_FALSE(c->mouseTracking);
    SendMouse(c->window, WM_MOUSEMOVE, 12, 12);
    EXPECT_FALSE(c->hovered) << "moves are ignored right after a touch";

    // The release copies the press so that it carries the same touch mark.
    INPUT release = press;
    release.mi.dwFlags = MOUSEEVENTF_LEFTUP;
    SendInput(1, &release, sizeof(release));
    uitest::PumpMessages(300);
    EXPECT_TRUE(c->mouseTracking);
    EXPECT_EQ(OwnCommands().size(), 1u) << "a tap still clicks";
}

TEST_F(SkinControlWindow, AutoRepeatPostsCommandsWhileHeldAndTheReleaseAddsNone)
{
    auto c = Make(KindButton, 10, 10, 50, 20, L"+", 11);
    c->autoRepeat = true;

    // A short press is one click.
    SendMouse(c->window, WM_LBUTTONDOWN, 5, 5, MK_LBUTTON);
    // repeatState is 1 while a press is held and the repeat has not begun, 2 once commands repeat,
    // and 0 after release or leave.
    EXPECT_EQ(c->repeatState, 1);
    SendMouse(c->window, WM_LBUTTONUP, 5, 5);
    EXPECT_EQ(c->repeatState, 0);
    // 700 milliseconds pass after a release with only the one command, so a short press never
    // turns into repeats.
    uitest::PumpMessages(700);
    EXPECT_EQ(OwnCommands().size(), 1u);

    // A long press repeats; its release sends nothing more and stops the repeats.
    parent.commands.clear();
    SendMouse(c->window, WM_LBUTTONDOWN, 5, 5, MK_LBUTTON);
    uitest::PumpMessages(900);
    EXPECT_EQ(c->repeatState, 2);
    size_t repeated = OwnCommands().size();
    // At least two commands within 900 milliseconds of holding show repeats were sent, each with
    // the same id 11.
    EXPECT_GE(repeated, 2u);
    for (const Command& command : OwnCommands()) EXPECT_EQ(command.wParam, 11u);
    SendMouse(c->window, WM_LBUTTONUP, 5, 5);
    EXPECT_EQ(c->repeatState, 0);
    uitest::PumpMessages(300);
    // The release added nothing, and 300 more milliseconds add nothing either, so the repeat timer
    // has stopped.
    EXPECT_EQ(OwnCommands().size(), repeated);

    // Leaving while repeating stops it too.
    SendMouse(c->window, WM_LBUTTONDOWN, 5, 5, MK_LBUTTON);
    uitest::PumpMessages(650);
    SendMessageW(c->window, WM_MOUSELEAVE, 0, 0);
    EXPECT_EQ(c->repeatState, 0);
    size_t afterLeave = OwnCommands().size();
    uitest::PumpMessages(300);
    EXPECT_EQ(OwnCommands().size(), afterLeave);
    // The third press never gets a release, so any capture it took is dropped here.
    ReleaseCapture();
}

TEST_F(SkinControlWindow, SplitButtonTellsWhichPartWasClicked)
{
    auto c = Make(KindSplitButton, 10, 10, 100, 24, L"Open", 12);
    uitest::PointerTo(c->window, 95, 10);
    // Width 100 minus x 95 leaves 5 pixels to the right edge, less than 18, so the pointer is over
    // the arrow part.
    SendMouse(c->window, WM_MOUSEMOVE, 95, 10);  // over the 18-pixel arrow part
    EXPECT_TRUE(c->arrowHot);
    Click(c->window, 95, 10);
    // 100 minus 82 is exactly 18, which already belongs to the main part; the arrow starts one
    // pixel further right.
    SendMouse(c->window, WM_MOUSEMOVE, 82, 10);  // exactly 18 from the right edge: main part
    EXPECT_FALSE(c->arrowHot);
    Click(c->window, 82, 10);
    std::vector<Command> own = OwnCommands();
    ASSERT_EQ(own.size(), 2u);
    // The arrow part's click carries lParam 1 and the main part's carries 0.
    EXPECT_EQ(own[0].lParam, 1);
    EXPECT_EQ(own[1].lParam, 0);
}

TEST(SelectFrame, PicksTheLastFrameOfTheStateElseTheFirst)
{
    // The codes in a state list are 1 normal, 2 hover, 3 checked, 4 disabled and 5 disabled and
    // checked, as the cases below use them.
    struct State {
        bool enabled, checked, hovered;
    };
    const State normal{true, false, false}, hover{true, false, true}, checked{true, true, false},
        checkedHover{true, true, true}, disabled{false, false, false}, disabledChecked{false, true, false};
    struct Case {
        std::vector<int32_t> list;
        State state;
        int frame;
    } cases[] = {
        // {1, 3}: the second frame only while checked.
        {{1, 3}, normal, 0}, {{1, 3}, hover, 0}, {{1, 3}, checked, 1}, {{1, 3}, checkedHover, 1},
        {{1, 3}, disabled, 0}, {{1, 3}, disabledChecked, 0},
        // {1, 2, 4}: hover, disabled.
        {{1, 2, 4}, normal, 0}, {{1, 2, 4}, hover, 1}, {{1, 2, 4}, checked, 1}, {{1, 2, 4}, disabled, 2},
        {{1, 2, 4}, disabledChecked, 2},
        // {1, 3, 4, 5}: normal, checked, disabled, disabled and checked.
        {{1, 3, 4, 5}, normal, 0}, {{1, 3, 4, 5}, checked, 1}, {{1, 3, 4, 5}, disabled, 2},
        {{1, 3, 4, 5}, disabledChecked, 3}, {{1, 3, 4, 5}, hover, 0},
        // A single entry always shows the first frame; so does an empty list.
        {{1}, checkedHover, 0}, {{1}, disabledChecked, 0}, {{}, checked, 0},
        // The last frame of a state wins; unknown codes are never chosen.
        {{1, 2, 9, 2}, hover, 3}, {{9, 1}, hover, 0},
    };
    for (const Case& k : cases) {
        SkinControl c;
        // No window exists; the state is written straight into the fields SelectFrame reads.
        c.stateList = k.list;
        c.enabled = k.state.enabled;
        c.checked = k.state.checked;
        c.hovered = k.state.hovered;
        EXPECT_EQ(c.SelectFrame(), k.frame) << testing::PrintToString(k.list) << " enabled " << k.state.enabled
                                            << " checked " << k.state.checked << " hovered " << k.state.hovered;
    }
}

TEST(SelectColors, ChoosesTheColoursOfTheState)
{
    ColorSet set;
    set.textNormal = 1;
    set.textHover = 2;
    set.textDisabled = 3;
    set.backNormal = 4;
    set.backHover = 5;
    set.backDisabled = 6;
    set.checkedText = 7;
    set.checkedBack = 8;
    set.borderNormal = 9;
    set.borderHover = 10;
    set.borderDisabled = 11;
    struct Case {
        int32_t kind;
        bool enabled, checked, hovered, withCheckedText, withCheckedBack;
        // The expected values are in the order text, background, border, matching the numbers set
        // on the fields above.
        StateColors expected;
    } cases[] = {
        {KindButton, true, false, false, true, true, {1, 4, 9}},
        {KindButton, true, false, true, true, true, {2, 5, 10}},
        {KindButton, true, true, false, true, true, {2, 8, 10}},
        {KindButton, true, true, false, true, false, {2, 5, 10}},  // checked background unset
        {KindButton, false, true, true, true, true, {3, 6, 11}},
        // A check box with a checked text colour: text 7 when checked, the rest stays normal.
        {KindCheckBox, true, true, true, true, true, {7, 4, 9}},
        {KindCheckBox, false, false, true, true, true, {1, 4, 9}},
        {KindCheckBox, false, true, false, true, true, {7, 4, 9}},
        // Without it a check box follows the general rule.
        {KindCheckBox, true, true, false, false, true, {2, 8, 10}},
        {KindCheckBox, false, true, false, false, true, {3, 6, 11}},
        {KindCheckBoxAfterText, true, true, false, true, true, {2, 8, 10}},
    };
    for (const Case& k : cases) {
        SkinControl c;
        c.colors = set;
        // A colour of 0 counts as unset, which is how the cases drop the checked colours.
        if (!k.withCheckedText) c.colors.checkedText = 0;
        if (!k.withCheckedBack) c.colors.checkedBack = 0;
        c.kind = k.kind;
        c.enabled = k.enabled;
        c.checked = k.checked;
        c.hovered = k.hovered;
        StateColors got = c.SelectColors();
        EXPECT_EQ(got.text, k.expected.text) << k.kind << k.enabled << k.checked << k.hovered;
        EXPECT_EQ(got.background, k.expected.background) << k.kind << k.enabled << k.checked << k.hovered;
        EXPECT_EQ(got.border, k.expected.border) << k.kind << k.enabled << k.checked << k.hovered;
    }
}

TEST_F(SkinControlWindow, StripFramesFollowTheStateOnScreen)
{
    // {1, 3, 4, 5} over red, green, blue, yellow frames, scaled to the whole button.
    auto c = Make(KindButton, 10, 10, 40, 30);
    // The four-frame strip loads as 20 wide with 10-pixel frames and is stretched over the 40 by
    // 30 button, so the centre pixel at 20, 15 shows a single frame's colour.
    c->SetStripImage(TEST_STRIP_FOUR, {1, 3, 4, 5});
    struct Step {
        bool checked, enable;
        uint32_t colour;
    } steps[] = {{false, true, uitest::kRed},
                 {true, true, uitest::kGreen},
                 {false, false, uitest::kBlue},
                 {true, false, uitest::kYellow}};
    for (const Step& s : steps) {
        // Enabling first matters: EnableWindow clears hover, and the last step, disabled and
        // checked, must land on code 5, the yellow frame.
        EnableWindow(c->window, s.enable);
        c->checked = s.checked;
        Pixels pixels = Paint(*c);
        EXPECT_EQ(pixels.At(20, 15), s.colour) << s.checked << s.enable;
    }
    EnableWindow(c->window, TRUE);

    // {1, 2, 4}: hovering shows the second frame.
    auto hover = Make(KindButton, 60, 10, 40, 30);
    hover->SetStripImage(TEST_STRIP_THREE, {1, 2, 4});
    hover->hovered = true;
    EXPECT_EQ(Paint(*hover).At(20, 15), uitest::kGreen);
    // A single entry: the first frame whatever the state.
    auto single = Make(KindButton, 110, 10, 40, 30);
    single->SetStripImage(TEST_STRIP_ONE, {1});
    single->checked = true;
    single->hovered = true;
    EXPECT_EQ(Paint(*single).At(20, 15), uitest::kRed);
}

TEST_F(SkinControlWindow, SetStripImageLoadsOnceAndSplitsTheHeight)
{
    auto c = Make(KindButton, 10, 10, 40, 30);
    c->SetStripImage(TEST_STRIP_FOUR, {1, 3, 4, 5});
    EXPECT_EQ(c->imageId, TEST_STRIP_FOUR);
    EXPECT_EQ(c->imageWidth, 20);
    EXPECT_EQ(c->frameHeight, 10);
    EXPECT_EQ(c->stateList, (std::vector<int32_t>{1, 3, 4, 5}));
    Gdiplus::Bitmap* loaded = c->image.bitmap();

    // A repeated id is ignored completely, even with a different list: the bitmap pointer and the
    // four-entry list stay.
    c->SetStripImage(TEST_STRIP_FOUR, {1, 3});  // same id: nothing changes
    EXPECT_EQ(c->image.bitmap(), loaded);
    EXPECT_EQ(c->stateList.size(), 4u);
    // An empty state list is refused before the id is looked at, so the old image stays.
    c->SetStripImage(TEST_STRIP_TWO, {});       // empty list: nothing changes
    EXPECT_EQ(c->imageId, TEST_STRIP_FOUR);

    // The condition always holds, so this loads TEST_STRIP_THREE, a new id, with two states.
    c->SetStripImage(TEST_STRIP_FOUR + 0 == TEST_STRIP_FOUR ? TEST_STRIP_THREE : 0, {1, 2});
    EXPECT_EQ(c->frameHeight, 15);  // 30 / 2, integer division of the strip's height

    // A strip that cannot be loaded leaves no image: nothing of it is drawn.
    c->SetStripImage(TEST_STRIP_MISSING, {1, 3});
    EXPECT_TRUE(c->image.Empty());
    EXPECT_EQ(c->imageWidth, 0);
    EXPECT_EQ(c->frameHeight, 0);
    c->transparent = true;
    Pixels pixels = Paint(*c);
    // With no image and a transparent background, all 40 times 30 pixels show the parent's fill.
    EXPECT_EQ(pixels.Count(uitest::kParentFill), 40 * 30);
}

TEST_F(SkinControlWindow, SetCheckedRepaintsOnlyWhatChanges)
{
    struct Case {
        int32_t kind;
        Gdiplus::ARGB checkedText;
        RECT expected;
    } cases[] = {
        {KindCheckBox, 0, {0, 0, 16, 20}},            // the box strip on the left
        {KindCheckBoxAfterText, 0, {184, 0, 200, 20}},  // the box strip on the right
        {KindCheckBox, 0xFFFFFFFF, {0, 0, 200, 20}},  // the caption colour changes too
        {KindButton, 0, {0, 0, 200, 20}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.kind);
        auto c = Make(k.kind, 10, 10, 200, 20, L"x");
        c->autoSize = false;
        c->colors.checkedText = k.checkedText;
        // UpdateWindow then ValidateRect leave an empty update region, so GetUpdateRect afterwards
        // sees only what SetChecked invalidated.
        UpdateWindow(c->window);
        ValidateRect(c->window, nullptr);
        // Setting the value the control already has invalidates nothing.
        c->SetChecked(false);  // unchanged: nothing to repaint
        RECT update;
        EXPECT_FALSE(GetUpdateRect(c->window, &update, FALSE));
        c->SetChecked(true);
        EXPECT_TRUE(c->checked);
        ASSERT_TRUE(GetUpdateRect(c->window, &update, FALSE));
        // The box strip is 16 pixels wide: columns 0 to 16 on the left for KindCheckBox and 184 to
        // 200 on the right for KindCheckBoxAfterText; a checked text colour or a button widens it
        // to the whole 200 by 20.
        EXPECT_TRUE(EqualRect(&update, &k.expected))
            << update.left << "," << update.top << "," << update.right << "," << update.bottom;
    }
}

TEST_F(SkinControlWindow, RoundRegionUsesHalfTheSizeForTheCorners)
{
    auto c = Make(KindButton, 10, 10, 78, 24);
    c->ApplyRoundRegion();
    HRGN actual = CreateRectRgn(0, 0, 0, 0);
    ASSERT_NE(GetWindowRgn(c->window, actual), ERROR);
    // Corner ellipses are half the size: 78 / 2 = 39 wide and 24 / 2 = 12 high.
    HRGN expected = CreateRoundRectRgn(0, 0, 78, 24, 39, 12);
    // Same points inside (the system may keep the region's rectangles in another order).
    int differing = 0;
    for (int y = -2; y < 28; ++y) {
        // Both sides are negated before comparing, so any two nonzero BOOLs count as equal
        // membership; the scan runs two pixels past every edge.
        for (int x = -2; x < 82; ++x) differing += !PtInRegion(actual, x, y) != !PtInRegion(expected, x, y);
    }
    EXPECT_EQ(differing, 0);
    EXPECT_FALSE(PtInRegion(actual, 0, 0));
    EXPECT_FALSE(PtInRegion(actual, 77, 23));
    EXPECT_TRUE(PtInRegion(actual, 39, 12));
    EXPECT_TRUE(PtInRegion(actual, 39, 0));
    DeleteObject(actual);
    DeleteObject(expected);
}

TEST_F(SkinControlWindow, TransparentControlCapturesItsParentOnce)
{
    auto c = Make(KindButton, 20, 20, 60, 30);
    c->transparent = true;
    // The first paint captures the parent's pixels under the control, so all 60 times 30 pixels
    // show the parent's fill.
    EXPECT_EQ(Paint(*c).Count(uitest::kParentFill), 60 * 30);
    ASSERT_NE(c->capturedBackground, nullptr);
    Gdiplus::Bitmap* captured = c->capturedBackground.get();

    // The parent changes colour; the control keeps the pixels it captured.
    parent.fill = RGB(200, 10, 10);
    InvalidateRect(parent.hwnd(), nullptr, TRUE);
    UpdateWindow(parent.hwnd());
    // After the parent repaints in another colour the control still shows the old fill and keeps
    // the same bitmap, so the capture is made once.
    EXPECT_EQ(Paint(*c).Count(uitest::kParentFill), 60 * 30);
    EXPECT_EQ(c->capturedBackground.get(), captured);
}

// A parent whose paint fills its dirty rectangle and then offers it to the listed controls, as
// the main window's paint does; records each answer.
struct ParentPass {
    std::vector<SkinControl*> controls;
    std::vector<bool> drawn;
};
// A subclass procedure on the parent: only WM_PAINT is taken over, and data is the ParentPass
// given to SetWindowSubclass.
LRESULT CALLBACK PaintWithControls(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR data)
{
    if (message != WM_PAINT) return DefSubclassProc(window, message, wParam, lParam);
    auto* pass = reinterpret_cast<ParentPass*>(data);
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    HBRUSH fill = CreateSolidBrush(RGB(40, 80, 160));
    FillRect(dc, &ps.rcPaint, fill);
    DeleteObject(fill);
    for (SkinControl* control : pass->controls) {
        // Each control's answer is appended in list order, so drawn lines up with controls.
        pass->drawn.push_back(PaintSkinControlWithParent(*control, dc, ps.rcPaint));
    }
    EndPaint(window, &ps);
    return 0;
}

// The parent's paint draws a control only for its first paint, when it shows and lies wholly
// inside the dirty rectangle and is not a check box still to be narrowed; what it draws is what
// the control's own paint draws.
TEST_F(SkinControlWindow, ParentsPaintDrawsOnlyControlsWaitingForTheirFirstPaintWhollyInside)
{
    // Pending paints are flushed first so that every control still waits for its first paint.
    uitest::PumpMessages();
    auto inside = Make(KindButton, 20, 20, 80, 30, L"Uninstall");
    auto narrowing = Make(KindCheckBox, 20, 80, 200, 20, L"Keep cached files");
    auto hidden = Make(KindButton, 20, 140, 80, 30, L"Hidden");
    ShowWindow(hidden->window, SW_HIDE);
    auto across = Make(KindButton, 300, 200, 60, 30, L"Across");
    for (SkinControl* c : {inside.get(), narrowing.get(), hidden.get(), across.get()}) {
        c->transparent = true;
        c->colors.textNormal = 0xFFFFFFFF;
    }
    ParentPass pass{{inside.get(), narrowing.get(), hidden.get(), across.get()}, {}};
    ASSERT_TRUE(SetWindowSubclass(parent.hwnd(), PaintWithControls, 1, reinterpret_cast<DWORD_PTR>(&pass)));
    // The dirty rectangle ends at x 330 while the last control spans 300 to 360, so that one is
    // not wholly inside.
    const RECT dirty{0, 0, 330, 300};  // cuts through the last control
    InvalidateRect(parent.hwnd(), &dirty, FALSE);
    SendMessageW(parent.hwnd(), WM_PAINT, 0, 0);  // the parent's paint alone

    EXPECT_EQ(pass.drawn, (std::vector<bool>{true, false, false, false}));
    EXPECT_TRUE(inside->painted);
    // The control the parent drew has its update region cleared, so its own WM_PAINT never
    // follows.
    EXPECT_FALSE(GetUpdateRect(inside->window, nullptr, FALSE)) << "validated: no paint of its own follows";
    EXPECT_TRUE(GetUpdateRect(narrowing->window, nullptr, FALSE)) << "narrows itself in its own first paint";
    EXPECT_TRUE(GetUpdateRect(across->window, nullptr, FALSE));
    uitest::PumpMessages();
    const Pixels drawnByParent(inside->window);
    // Fewer than 2400 parent-fill pixels means the white caption was drawn by the parent's pass.
    EXPECT_LT(drawnByParent.Count(uitest::kParentFill), 80 * 30) << "the caption was drawn";

    // A second paint of the parent leaves painted controls to themselves; their own paint gives
    // the pixels the parent's pass gave.
    pass.drawn.clear();
    InvalidateRect(parent.hwnd(), nullptr, FALSE);
    // The control's own paint is made pending so the comparison below uses that paint alone, while
    // the parent's pass refuses it as already painted.
    InvalidateRect(inside->window, nullptr, FALSE);
    SendMessageW(parent.hwnd(), WM_PAINT, 0, 0);
    EXPECT_EQ(pass.drawn, (std::vector<bool>{false, false, false, false}));
    RemoveWindowSubclass(parent.hwnd(), PaintWithControls, 1);
    const Pixels own = Paint(*inside);
    // The parent's pass and the control's own paint give identical pixels.
    EXPECT_EQ(own.data, drawnByParent.data);
}

TEST_F(SkinControlWindow, TooltipIsRegisteredOnlyWithText)
{
    auto c = Make(KindButton, 10, 10, 60, 20);
    // A size change with no tooltip text creates no tooltip window.
    MoveWindow(c->window, 10, 10, 70, 20, TRUE);
    EXPECT_EQ(c->tooltipWindow, nullptr) << "no tooltip window without a text";

    c->tooltipText.reset(_wcsdup(L"Uninstall"));
    // The move to width 80 registers the tool, creating the window on the way.
    MoveWindow(c->window, 10, 10, 80, 20, TRUE);  // every size change re-registers the tool
    ASSERT_EQ(SendMessageW(c->tooltipWindow, TTM_GETTOOLCOUNT, 0, 0), 1);
    TOOLINFOW tool{};
    tool.cbSize = sizeof(tool);
    wchar_t text[80] = {};
    tool.lpszText = text;
    // Tool index 0 is copied into the 80-character buffer set in lpszText.
    ASSERT_TRUE(SendMessageW(c->tooltipWindow, TTM_ENUMTOOLSW, 0, reinterpret_cast<LPARAM>(&tool)));
    EXPECT_EQ(tool.hwnd, c->window);
    // The tool's rectangle follows the control's new width of 80.
    EXPECT_EQ(tool.rect.right, 80);
    EXPECT_STREQ(text, L"Uninstall");

    c->tooltipText.reset(_wcsdup(L""));
    MoveWindow(c->window, 10, 10, 90, 20, TRUE);
    // An empty text removes the tool on the next size change, leaving no tools.
    EXPECT_EQ(SendMessageW(c->tooltipWindow, TTM_GETTOOLCOUNT, 0, 0), 0);
}

}  // namespace
