// The key filter: which key presses the library keeps from the browser, read against the real
// keyboard state of the thread (SetKeyboardState), and what the host hears of them.
#include "tests/webhost/view_fixture.h"

namespace {

// Bit flags combined with |, so Ctrl | Shift is 3.
enum Modifiers { None = 0, Ctrl = 1, Shift = 2, Alt = 4 };

// Sets the thread's keyboard state: the library reads it with GetKeyState.
void HoldModifiers(int modifiers)
{
    // A key counts as down when its byte has bit 0x80 set; every other key stays up. Both the
    // generic and the left-hand codes are set, so lookups of either kind see the modifier.
    BYTE state[256] = {};
    auto down = [&](int key, bool on) { state[key] = on ? 0x80 : 0; };
    down(VK_CONTROL, modifiers & Ctrl);
    down(VK_LCONTROL, modifiers & Ctrl);
    down(VK_SHIFT, modifiers & Shift);
    down(VK_LSHIFT, modifiers & Shift);
    down(VK_MENU, modifiers & Alt);
    down(VK_LMENU, modifiers & Alt);
    // An ASSERT in a void helper only returns from the helper; the calling test goes on.
    ASSERT_TRUE(SetKeyboardState(state));
}

// Labels a row in failure messages. For example, VK_F5 with Ctrl gives "Ctrl+F5" and 'U' with Ctrl
// | Shift gives "Ctrl+Shift+U". Letter keys use their uppercase character as the virtual-key code.
std::string Describe(UINT key, int modifiers)
{
    std::string text;
    if (modifiers & Ctrl) text += "Ctrl+";
    if (modifiers & Shift) text += "Shift+";
    if (modifiers & Alt) text += "Alt+";
    // The function-key codes are consecutive, so VK_F12 gives 12 - 1 + 1, which is "F12".
    if (key >= VK_F1 && key <= VK_F24) return text + "F" + std::to_string(key - VK_F1 + 1);
    return text + static_cast<char>(key);
}

struct KeyCase {
    UINT key;
    int modifiers;
    bool handledWithBrowserKeys;     // acceleratorKeysEnabled true
    bool handledWithoutBrowserKeys;  // acceleratorKeysEnabled false
};

// Rows where the key is marked handled. F12 and Ctrl+U are handled with no extra modifier, in both
// modes. F5, F7, Ctrl+P, Ctrl+R, Ctrl+Shift+P and Ctrl+Shift+R are handled only when the browser
// keys are off. Every other row, including any added modifier, is left unhandled (-1).
const KeyCase kKeys[] = {
    {VK_F12, None, true, true},
    {VK_F12, Shift, false, false},
    {VK_F12, Ctrl, false, false},
    {VK_F12, Alt, false, false},
    {VK_F5, None, false, true},
    {VK_F7, None, false, true},
    {VK_F5, Ctrl, false, false},
    {VK_F7, Shift, false, false},
    {'U', Ctrl, true, true},
    {'U', Ctrl | Shift, false, false},
    {'U', None, false, false},
    {'U', Ctrl | Alt, false, false},
    {'P', Ctrl, false, true},
    {'R', Ctrl, false, true},
    {'P', Ctrl | Shift, false, true},
    {'R', Ctrl | Shift, false, true},
    {'P', None, false, false},
    {'R', Shift, false, false},
    {'P', Ctrl | Alt, false, false},
    {'R', Ctrl | Shift | Alt, false, false},
    {'S', Ctrl, false, false},
    {VK_F1, None, false, false},
    {'A', Ctrl | Shift, false, false},
};

class KeyFilter : public PanorelHost {
protected:
    // Drops the controller and releases every modifier before the base teardown, so no held key
    // stays in this thread's keyboard state.
    void TearDown() override
    {
        controller.Reset();
        HoldModifiers(None);
        PanorelHost::TearDown();
    }
    void MakeView(bool acceleratorKeysEnabled)
    {
        // The recording callbacks are set before the view exists, so key events reach events.
        ASSERT_TRUE(api.setEventCallbackFun(RecordingCallbacks()));
        window = MakeWindow();
        InstanceOptions options;
        options.acceleratorKeysEnabled = acceleratorKeysEnabled;
        ASSERT_TRUE(CreateView(window, options));
        controller = ControllerOf(window);
        ASSERT_TRUE(controller);
    }
    HWND window = nullptr;
    ComPtr<ICoreWebView2Controller> controller;
};

}  // namespace

TEST_F(KeyFilter, EveryRowWithTheBrowserKeysOn)
{
    MakeView(true);
    for (const KeyCase& c : kKeys) {
        HoldModifiers(c.modifiers);
        // Cleared for each row, so only that key's one event is checked.
        events.clear();
        StandInOutcome outcome = StandIn_RaiseAcceleratorKey(controller.Get(), COREWEBVIEW2_KEY_EVENT_KIND_KEY_DOWN, c.key);
        EXPECT_EQ(outcome.handled, c.handledWithBrowserKeys ? 1 : -1) << Describe(c.key, c.modifiers);
        // The host hears of the key either way.
        ASSERT_EQ(events.size(), 1u) << Describe(c.key, c.modifiers);
        // The key event records the virtual-key code in decimal, so F12 gives "6:123".
        EXPECT_EQ(events[0], L"6:" + std::to_wstring(c.key));
    }
}

TEST_F(KeyFilter, EveryRowWithTheBrowserKeysOff)
{
    MakeView(false);
    for (const KeyCase& c : kKeys) {
        HoldModifiers(c.modifiers);
        // System-key-down goes through the same filter as key-down.
        StandInOutcome outcome = StandIn_RaiseAcceleratorKey(controller.Get(), COREWEBVIEW2_KEY_EVENT_KIND_SYSTEM_KEY_DOWN, c.key);
        EXPECT_EQ(outcome.handled, c.handledWithoutBrowserKeys ? 1 : -1) << Describe(c.key, c.modifiers);
    }
    // events is not cleared in this loop, so it holds exactly one event per row.
    EXPECT_EQ(events.size(), sizeof kKeys / sizeof kKeys[0]) << "system-key-down events reach the host too";
}

TEST_F(KeyFilter, KeyUpEventsReachNeitherTheFilterNorTheHost)
{
    MakeView(false);
    HoldModifiers(None);
    for (COREWEBVIEW2_KEY_EVENT_KIND kind : {COREWEBVIEW2_KEY_EVENT_KIND_KEY_UP, COREWEBVIEW2_KEY_EVENT_KIND_SYSTEM_KEY_UP}) {
        EXPECT_EQ(StandIn_RaiseAcceleratorKey(controller.Get(), kind, VK_F12).handled, -1);
    }
    EXPECT_TRUE(events.empty());
    // A key-up never reaches get_VirtualKey.
    EXPECT_TRUE(CallsWith(L"get_VirtualKey").empty()) << "a key-up is not even read";

    // An unreadable key is dropped as well.
    StandIn_FailCall(L"AcceleratorKeyArgs.get_VirtualKey", E_FAIL);
    EXPECT_EQ(StandIn_RaiseAcceleratorKey(controller.Get(), COREWEBVIEW2_KEY_EVENT_KIND_KEY_DOWN, VK_F12).handled, -1);
    EXPECT_TRUE(events.empty());
}
