// The window as a keyboard and screen-reader user meets it, from this process: the shipped
// Uninstaller.exe read through MSAA on each page (in the user's language), driven by keys and by
// a screen reader's default actions, its focus read from its GUI thread, and its announcements
// received by an out-of-context WinEvent hook.
#include <gtest/gtest.h>
#include <windows.h>
#include <oleacc.h>

#include <memory>
#include <string>
#include <vector>

#include "base/text/format.h"
#include "base/text/messages.h"
#include "base/win/handles.h"
#include "tests/app/uninstall_test_support.h"
#include "tests/support/accessible_reader.h"
#include "tests/support/sample_installation.h"
#include "tests/support/test_env.h"
#include "tests/support/window_driver.h"

using namespace uninstall_test;
using namespace window_driver;
using namespace accessible_reader;

namespace {

// Child ids of the window's client object (app/window/main_window_accessible.h).
constexpr long kChildCount = 16;
constexpr long kProgressChild = 14;
constexpr long kThankYouChild = 15;
constexpr long kFeedbackTextChildren[] = {2, 8, 9, 10};

std::string Describe(const std::vector<Element>& elements)
{
    std::string all;
    for (const Element& e : elements)
        all += Utf8(e.name) + " (role " + std::to_string(e.role) + ", state 0x" + [&] {
            char hex[16];
            snprintf(hex, sizeof hex, "%lx", e.state);
            return std::string(hex);
        }() + ")\n";
    return all;
}

// A key pressed with Shift held, as real keyboard input.
void PressShifted(WORD key)
{
    INPUT inputs[4] = {};
    WORD keys[4] = {VK_SHIFT, key, key, VK_SHIFT};
    for (int i = 0; i < 4; ++i) {
        inputs[i].type = INPUT_KEYBOARD;
        inputs[i].ki.wVk = keys[i];
        inputs[i].ki.wScan = static_cast<WORD>(MapVirtualKeyW(keys[i], MAPVK_VK_TO_VSC));
        inputs[i].ki.dwFlags = i >= 2 ? KEYEVENTF_KEYUP : 0;
    }
    SendInput(4, inputs, sizeof(INPUT));
    Sleep(60);
}

class AccessibilityTest : public testing::Test {
protected:
    void SetUp() override
    {
        SetProcessDPIAware();
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        // The names are read in the language the program speaks to this user.
        SetUiLanguage(GetUserDefaultUILanguage() == 0x0804 ? "cn" : "en");
        if (GetEnvironmentVariableW(L"LUMORA_EXPECT_CHINESE", nullptr, 0) > 0) {
            ASSERT_STREQ(UiLanguageCode(), "cn") << "the Chinese run did not get a Chinese UI language";
        }
    }
    void TearDown() override
    {
        m_program.End();
        if (m_layout) m_layout->Clean();
        SetUiLanguage("en");
        CoUninitialize();
    }

    MainWindow Start(const std::wstring& installDir)
    {
        MainWindow window = StartWindowedUninstaller(m_program, TestBinPath(L"Uninstaller.exe"), TestBinDir(), installDir);
        EXPECT_TRUE(window.hwnd()) << "the window did not open";
        return window;
    }

    // A click on an empty spot of the page gives the window the keyboard (with no window
    // manager nothing else does); it touches no control.
    static void Activate(const MainWindow& window)
    {
        window.ClickUnits(200, 300);
        window.PointerAway();
        PumpUntil([&] { return FocusOf(window.hwnd()) == window.hwnd(); }, 5000);
    }

    // The control window among the elements whose name is the translated caption.
    static HWND ControlNamed(const std::vector<Element>& elements, const wchar_t* englishCaption)
    {
        for (const Element& e : elements)
            if (e.window && e.name == Translate(englishCaption)) return e.window;
        return nullptr;
    }

    // Presses the key and waits until the focus has reached expected.
    static bool KeyMovesFocusTo(HWND main, WORD key, bool shifted, HWND expected)
    {
        if (shifted) {
            PressShifted(key);
        } else {
            MainWindow::PressKey(key);
        }
        return PumpUntil([&] { return FocusOf(main) == expected; }, 5000);
    }

    static long StateOf(HWND control) { return ReadWindow(control).state; }

    static HRESULT DefaultAction(HWND control)
    {
        IAccessible* object = ClientObject(control);
        if (!object) return E_FAIL;
        HRESULT hr = object->accDoDefaultAction(ChildVariant(CHILDID_SELF));
        object->Release();
        return hr;
    }

    Program m_program;
    std::unique_ptr<sample::SampleInstallation> m_layout;
};

// The feedback page read in reading order; Tab and Shift+Tab go round its controls; Space and a
// screen reader's default action tick reasons, and each change is announced; Enter on the focused
// "Use again" closes the window without uninstalling.
TEST_F(AccessibilityTest, FeedbackPageReadTabbedTickedAndLeftByKeyboard)
{
    ScratchDir install(L"a11y");
    ASSERT_TRUE(WriteTextFile(install / L"Lumora.exe", "stand-in"));
    MainWindow window = Start(install.path());
    ASSERT_TRUE(window.hwnd());
    EventRecorder events(m_program.Id());
    ASSERT_TRUE(events.Hooked());

    const Element client = ReadWindow(window.hwnd());
    EXPECT_EQ(client.role, ROLE_SYSTEM_CLIENT);
    EXPECT_EQ(client.name, L"Orvandis 2.12.71 Uninstaller");

    const std::vector<Element> all = ReadChildren(window.hwnd());
    ASSERT_EQ(all.size(), static_cast<size_t>(kChildCount)) << Describe(all);
    const std::vector<Element> shown = Visible(all);
    UniqueWStr version(FormatWStr(L"%s: %s", Translate(L"Version"), L"2.12.71"));
    struct Expected {
        std::wstring name;
        long role;
        bool checked;
    } const expected[] = {
        {Translate(L"Close"), ROLE_SYSTEM_PUSHBUTTON, false},
        {Translate(L"Your valuable advice will make us do better."), ROLE_SYSTEM_STATICTEXT, false},
        {Translate(L"Printing error"), ROLE_SYSTEM_CHECKBUTTON, false},
        {Translate(L"Can't copy, paste"), ROLE_SYSTEM_CHECKBUTTON, false},
        {Translate(L"Collapse, retreat"), ROLE_SYSTEM_CHECKBUTTON, false},
        {Translate(L"No function I need"), ROLE_SYSTEM_CHECKBUTTON, false},
        {Translate(L"Find other better readers"), ROLE_SYSTEM_CHECKBUTTON, false},
        {Translate(L"Sorry, we can't meet your needs. We will try our best to do better. We look forward to meeting "
                   L"you again next time."),
         ROLE_SYSTEM_STATICTEXT, false},
        {Translate(L"Lumora Reader Feedback QQ group: 902817364"), ROLE_SYSTEM_STATICTEXT, false},
        {version.get(), ROLE_SYSTEM_STATICTEXT, false},
        {Translate(L"Keep cached files"), ROLE_SYSTEM_CHECKBUTTON, true},
        {Translate(L"Use again"), ROLE_SYSTEM_PUSHBUTTON, false},
        {Translate(L"Uninstall"), ROLE_SYSTEM_PUSHBUTTON, false},
    };
    ASSERT_EQ(shown.size(), std::size(expected)) << Describe(shown);
    const RECT frame = window.ScreenRect();
    for (size_t i = 0; i < shown.size(); ++i) {
        const Element& e = shown[i];
        SCOPED_TRACE(Utf8(expected[i].name));
        EXPECT_EQ(e.name, expected[i].name);
        EXPECT_EQ(e.role, expected[i].role);
        EXPECT_EQ((e.state & STATE_SYSTEM_CHECKED) != 0, expected[i].checked);
        RECT inside{};
        EXPECT_TRUE(IntersectRect(&inside, &e.location, &frame) && EqualRect(&inside, &e.location))
            << "located on the window";
        if (e.window) {
            RECT r{};
            GetWindowRect(e.window, &r);
            EXPECT_TRUE(EqualRect(&r, &e.location)) << "a control is where its window is";
            EXPECT_TRUE(e.state & STATE_SYSTEM_FOCUSABLE);
            const wchar_t* action = e.role == ROLE_SYSTEM_CHECKBUTTON ? (expected[i].checked ? L"Uncheck" : L"Check")
                                                                      : L"Press";
            EXPECT_EQ(e.action, Translate(action));
        } else {
            EXPECT_TRUE(e.state & STATE_SYSTEM_READONLY);
        }
    }
    // The hidden pages' parts are there, invisible: the ring and the thank-you page's text and button.
    for (long child : {kProgressChild, kThankYouChild, kChildCount})
        EXPECT_TRUE(all[child - 1].state & STATE_SYSTEM_INVISIBLE) << child;
    EXPECT_EQ(all[kChildCount - 1].name, Translate(L"Uninstallation completed"));

    // Tab goes round every control in reading order, Shift+Tab goes back.
    std::vector<HWND> order;
    for (const Element& e : shown)
        if (e.window) order.push_back(e.window);
    ASSERT_EQ(order.size(), 9u);
    Activate(window);
    ASSERT_EQ(FocusOf(window.hwnd()), window.hwnd()) << "the click did not give the window the keyboard";
    const Screenshot beforeKeys = window.Capture();
    for (size_t step = 0; step <= order.size(); ++step) {
        HWND expectedFocus = order[step % order.size()];
        ASSERT_TRUE(KeyMovesFocusTo(window.hwnd(), VK_TAB, false, expectedFocus))
            << "Tab " << step + 1 << " should reach " << Utf8(ReadWindow(expectedFocus).name);
        EXPECT_TRUE(StateOf(expectedFocus) & STATE_SYSTEM_FOCUSED);
        EXPECT_TRUE(events.WaitFor(EVENT_OBJECT_FOCUS, expectedFocus, OBJID_CLIENT, CHILDID_SELF, 3000))
            << "focus on " << Utf8(ReadWindow(expectedFocus).name) << " announced";
    }
    for (size_t step = order.size(); step-- > 0;) {
        ASSERT_TRUE(KeyMovesFocusTo(window.hwnd(), VK_TAB, true, order[step])) << "Shift+Tab back to " << step;
    }
    // Now on the cross: its focus cue is drawn in the skin, where the mouse never shows one.
    window.PointerAway();
    const RECT cross = window.Units(565, 22, 12, 12);
    const Screenshot withCue = window.CaptureSettled(3000, 200);
    EXPECT_GT(withCue.Differences(beforeKeys, cross), 10) << "no focus cue on the cross";

    // Space ticks the focused reason; a screen reader's default action ticks another.
    HWND reason2 = order[2], reason4 = order[4];
    ASSERT_TRUE(KeyMovesFocusTo(window.hwnd(), VK_TAB, false, order[1]));
    ASSERT_TRUE(KeyMovesFocusTo(window.hwnd(), VK_TAB, false, reason2));
    events.Clear();
    MainWindow::PressKey(VK_SPACE);
    EXPECT_TRUE(PumpUntil([&] { return (StateOf(reason2) & STATE_SYSTEM_CHECKED) != 0; }, 5000));
    EXPECT_TRUE(events.WaitFor(EVENT_OBJECT_STATECHANGE, reason2, OBJID_CLIENT, CHILDID_SELF, 3000));
    EXPECT_EQ(ReadWindow(reason2).action, Translate(L"Uncheck"));
    EXPECT_EQ(DefaultAction(reason4), S_OK);
    EXPECT_TRUE(PumpUntil([&] { return (StateOf(reason4) & STATE_SYSTEM_CHECKED) != 0; }, 5000));
    EXPECT_TRUE(events.WaitFor(EVENT_OBJECT_STATECHANGE, reason4, OBJID_CLIENT, CHILDID_SELF, 3000));
    EXPECT_EQ(FocusOf(window.hwnd()), reason2) << "a default action leaves the focus where it was";
    EXPECT_FALSE(StateOf(order[3]) & STATE_SYSTEM_CHECKED) << "reason 3 untouched";

    // Enter on the focused "Use again" presses it: the window closes and nothing is removed.
    HWND useAgain = ControlNamed(shown, L"Use again");
    while (FocusOf(window.hwnd()) != useAgain) {
        HWND before = FocusOf(window.hwnd());
        MainWindow::PressKey(VK_TAB);
        ASSERT_TRUE(PumpUntil([&] { return FocusOf(window.hwnd()) != before; }, 5000));
    }
    MainWindow::PressKey(VK_RETURN);
    DWORD exitCode = 99;
    ASSERT_TRUE(m_program.WaitForExit(15000, &exitCode)) << "Enter on \"Use again\" did not close the window";
    EXPECT_EQ(exitCode, 0u);
    EXPECT_TRUE(PathExistsW(install / L"Lumora.exe")) << "Enter on \"Use again\" uninstalled";
}

// The whole uninstall by keyboard and screen reader: a reason ticked by Space, another by the
// default action, "Keep cached files" cleared by Space, Enter on it starts the uninstall. The
// ring is read as a busy animation, the thank-you page's button takes the focus, each page
// change is announced, the report carries the reasons and the cache is gone.
TEST_F(AccessibilityTest, KeyboardOnlyUninstallIsAnnouncedPageByPage)
{
    sample::Options options;
    options.readerSource = TestBinPath(L"Lumora.exe");
    options.uninstallerSource = TestBinPath(L"Uninstaller.exe");
    options.keepCache = false;
    m_layout = std::make_unique<sample::SampleInstallation>(options);
    std::wstring error;
    ASSERT_TRUE(m_layout->LayOut(&error)) << Utf8(error);
    StandInRecord record(L"C:\\lumora-scratch-reader.txt");
    EnvScope linger(L"LUMORA_STANDIN_LINGER_MS", L"4000");  // the ring stays long enough to be read

    MainWindow window = Start(m_layout->InstallDir());
    ASSERT_TRUE(window.hwnd());
    HWND main = window.hwnd();
    EventRecorder events(m_program.Id());
    ASSERT_TRUE(events.Hooked());
    const std::vector<Element> all = ReadChildren(main);
    ASSERT_EQ(all.size(), static_cast<size_t>(kChildCount));
    HWND closeCross = all[0].window, completed = all[kChildCount - 1].window;
    ASSERT_TRUE(closeCross && completed);
    const std::vector<Element> shown = Visible(all);
    HWND reason2 = ControlNamed(shown, L"Can't copy, paste");
    HWND reason4 = ControlNamed(shown, L"No function I need");
    HWND keepCache = ControlNamed(shown, L"Keep cached files");
    ASSERT_TRUE(reason2 && reason4 && keepCache) << Describe(shown);

    Activate(window);
    for (int tab = 0; tab < 3; ++tab) MainWindow::PressKey(VK_TAB);  // the cross, reason 1, reason 2
    ASSERT_TRUE(PumpUntil([&] { return FocusOf(main) == reason2; }, 5000));
    MainWindow::PressKey(VK_SPACE);
    ASSERT_EQ(DefaultAction(reason4), S_OK);
    for (int tab = 0; tab < 4; ++tab) MainWindow::PressKey(VK_TAB);  // reasons 3 to 5, the cache box
    ASSERT_TRUE(PumpUntil([&] { return FocusOf(main) == keepCache; }, 5000));
    MainWindow::PressKey(VK_SPACE);
    ASSERT_TRUE(PumpUntil([&] { return !(StateOf(keepCache) & STATE_SYSTEM_CHECKED); }, 5000));
    EXPECT_TRUE(StateOf(reason2) & STATE_SYSTEM_CHECKED);
    EXPECT_TRUE(StateOf(reason4) & STATE_SYSTEM_CHECKED);
    events.Clear();
    MainWindow::PressKey(VK_RETURN);  // on a check box: the window's default command, the uninstall

    // The ring: the only thing shown, a busy animation named "Uninstalling", with the focus.
    std::vector<Element> ring;
    ASSERT_TRUE(PumpUntil(
        [&] {
            ring = Visible(ReadChildren(main));
            return ring.size() == 1 && ring[0].role == ROLE_SYSTEM_ANIMATION;
        },
        15000))
        << Describe(ring);
    EXPECT_EQ(ring[0].name, Translate(L"Uninstalling"));
    EXPECT_TRUE(ring[0].state & STATE_SYSTEM_BUSY);
    EXPECT_TRUE(ring[0].state & STATE_SYSTEM_FOCUSED);
    EXPECT_EQ(FocusOf(main), main) << "no hidden control keeps the focus";
    EXPECT_TRUE(events.WaitFor(EVENT_OBJECT_FOCUS, main, OBJID_CLIENT, kProgressChild, 3000));
    EXPECT_GE(events.Find(EVENT_OBJECT_SHOW, main, OBJID_CLIENT, kProgressChild), 0);
    for (long child : kFeedbackTextChildren)
        EXPECT_GE(events.Find(EVENT_OBJECT_HIDE, main, OBJID_CLIENT, child), 0) << "feedback text " << child;

    // The thank-you page, which closes itself a second after it came: its button takes the focus
    // (announced by the system); then its text, its button and the cross are read one by one.
    ASSERT_TRUE(events.WaitFor(EVENT_OBJECT_FOCUS, completed, OBJID_CLIENT, CHILDID_SELF, 60000))
        << "the thank-you page's button never took the focus";
    IAccessible* client = ClientObject(main);
    ASSERT_TRUE(client);
    const Element thanks = Read(client, kThankYouChild);
    const Element ringAfter = Read(client, kProgressChild);
    client->Release();
    const Element button = ReadWindow(completed);
    EXPECT_TRUE(PumpUntil([&] { return !(StateOf(closeCross) & STATE_SYSTEM_INVISIBLE); }, 2000))
        << "the cross is shown with the button";
    EXPECT_EQ(thanks.name, Translate(L"Thank you for your support and look forward to our next meeting."));
    EXPECT_TRUE(thanks.Visible());
    EXPECT_EQ(button.name, Translate(L"Uninstallation completed"));
    EXPECT_TRUE(button.state & STATE_SYSTEM_FOCUSED);
    EXPECT_FALSE(ringAfter.state & STATE_SYSTEM_BUSY);
    EXPECT_TRUE(ringAfter.state & STATE_SYSTEM_INVISIBLE);
    EXPECT_TRUE(events.WaitFor(EVENT_OBJECT_STATECHANGE, main, OBJID_CLIENT, kProgressChild, 3000))
        << "the end of the busy state is announced";
    EXPECT_GE(events.Find(EVENT_OBJECT_SHOW, main, OBJID_CLIENT, kThankYouChild), 0);

    DWORD exitCode = 99;
    ASSERT_TRUE(m_program.WaitForExit(15000, &exitCode));
    EXPECT_EQ(exitCode, 0u);
    auto lines = record.CommandLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(DecodeReportCommandLine(lines[0], Utf8(m_layout->InstalledReader())),
              "act=remove&token=tok-5f3a9c&reason=2,4,&version=2.12.71");
    auto mismatches = m_layout->Mismatches();
    std::string text;
    for (const auto& m : mismatches) text += Utf8(m) + "\n";
    EXPECT_TRUE(mismatches.empty()) << text;
}

}  // namespace
