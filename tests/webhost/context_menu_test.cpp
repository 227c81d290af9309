// The context-menu filter: with the menu switched off, only editable fields of the page keep the
// browser's own menu; switched on, the library gives no answer at all.
#include "tests/webhost/view_fixture.h"

namespace {

// One right-click target, with the answer the filter must give for it when the menu is switched
// off.
struct MenuCase {
    const char* name;
    COREWEBVIEW2_CONTEXT_MENU_TARGET_KIND kind;
    BOOL editable;
    int answerWhenOff;  // put_Handled value; -1 none
};

// Only a PAGE target that is editable keeps the browser's menu (0). Selected text inside a field
// still gets 1 because its kind is not PAGE.
const MenuCase kTargets[] = {
    {"editable field", COREWEBVIEW2_CONTEXT_MENU_TARGET_KIND_PAGE, TRUE, 0},
    {"plain page", COREWEBVIEW2_CONTEXT_MENU_TARGET_KIND_PAGE, FALSE, 1},
    {"selected text", COREWEBVIEW2_CONTEXT_MENU_TARGET_KIND_SELECTED_TEXT, FALSE, 1},
    {"selected text in a field", COREWEBVIEW2_CONTEXT_MENU_TARGET_KIND_SELECTED_TEXT, TRUE, 1},
    {"image", COREWEBVIEW2_CONTEXT_MENU_TARGET_KIND_IMAGE, FALSE, 1},
    {"video", COREWEBVIEW2_CONTEXT_MENU_TARGET_KIND_VIDEO, FALSE, 1},
};

}  // namespace

TEST_F(ReadyView, ContextMenuFollowsTheSwitch)
{
    // Off, on, then off again, so that switching the menu back off after it was on is checked too.
    for (bool show : {false, true, false}) {
        ASSERT_TRUE(api.setContextMenuShow(window, show));
        for (const MenuCase& c : kTargets) {
            StandInOutcome outcome = StandIn_RaiseContextMenu(view.Get(), c.kind, c.editable);
            EXPECT_EQ(outcome.handled, show ? -1 : c.answerWhenOff) << c.name << (show ? " (menu on)" : " (menu off)");
            // The handler must return S_OK in every case, whether the menu is on or off.
            EXPECT_EQ(outcome.handlerResult, S_OK);
        }
    }
    EXPECT_TRUE(events.empty()) << "no host event for context menus";
    // MakeWindow gives a fresh window with no view, and setContextMenuShow answers such a window
    // with false.
    EXPECT_FALSE(api.setContextMenuShow(MakeWindow(), false)) << "an unknown window";
}

// A switch set before Pump, while the view is still being created, must still apply once the view
// exists.
TEST_F(PanorelHost, ContextMenuSwitchSetWhilePendingTakesEffect)
{
    HWND window = MakeWindow();
    InstanceOptions options;  // menu on
    ASSERT_TRUE(api.initInstance(window, nullptr, options));
    // Called before Pump, while the environment request is still pending, and it must still return
    // true.
    EXPECT_TRUE(api.setContextMenuShow(window, false));
    Pump();
    ComPtr<ICoreWebView2> view = ViewOf(window);
    // Plain page with the menu off: handled is 1, so the switch set while pending was kept.
    EXPECT_EQ(StandIn_RaiseContextMenu(view.Get(), COREWEBVIEW2_CONTEXT_MENU_TARGET_KIND_PAGE, FALSE).handled, 1);
    options.contextMenuEnabled = false;
    HWND second = MakeWindow();
    // This second view gets contextMenuEnabled only from its options, with no setContextMenuShow
    // call.
    ASSERT_TRUE(CreateView(second, options));
    ComPtr<ICoreWebView2> secondView = ViewOf(second);
    EXPECT_EQ(StandIn_RaiseContextMenu(secondView.Get(), COREWEBVIEW2_CONTEXT_MENU_TARGET_KIND_IMAGE, FALSE).handled, 1)
        << "the flag from InitInstance";
}

TEST_F(ReadyView, UnreadableMenuTargetsAreAnsweredSafely)
{
    ASSERT_TRUE(api.setContextMenuShow(window, false));
    // No target: the runtime's own menu stays.
    StandIn_FailCall(L"ContextMenuArgs.get_ContextMenuTarget", E_FAIL);
    // Handled -1 means the library left the event alone because it could not read the target.
    EXPECT_EQ(StandIn_RaiseContextMenu(view.Get(), COREWEBVIEW2_CONTEXT_MENU_TARGET_KIND_PAGE, TRUE).handled, -1);
    StandIn_FailCall(L"ContextMenuArgs.get_ContextMenuTarget", S_OK);
    // An editable field that cannot be recognised as one gets no menu.
    for (const wchar_t* failing : {L"ContextMenuTarget.get_Kind", L"ContextMenuTarget.get_IsEditable"}) {
        // Each getter fails on its own and is reset to S_OK before the next, so only one read is
        // broken at a time.
        StandIn_FailCall(failing, E_FAIL);
        EXPECT_EQ(StandIn_RaiseContextMenu(view.Get(), COREWEBVIEW2_CONTEXT_MENU_TARGET_KIND_PAGE, TRUE).handled, 1) << failing;
        StandIn_FailCall(failing, S_OK);
    }
}
