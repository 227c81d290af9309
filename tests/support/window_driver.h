#pragma once
// Driving the uninstaller's window from another program as a person would: find the window of a
// started process, read its pixels back from the screen, click and type with real input, and
// save what the screen shows. Layout numbers are the window's 96-DPI units, scaled by the DPI
// the window was created at.
//
// Header-only and free of the test framework: the window tests and the sample program of
// scripts/run.sh both use it. The display must show nothing over the window (Xvfb without a
// window manager, or a desktop where the window stays on top while it is driven).
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace window_driver {

constexpr const wchar_t* kMainWindowClass = L"LUMORA_PDF_INSTALLER_FRAME";

constexpr uint32_t Rgb(uint32_t r, uint32_t g, uint32_t b)
{
    return r << 16 | g << 8 | b;
}
inline int Red(uint32_t c) { return (c >> 16) & 0xFF; }
inline int Green(uint32_t c) { return (c >> 8) & 0xFF; }
inline int Blue(uint32_t c) { return c & 0xFF; }
// Every channel within tolerance.
inline bool Near(uint32_t a, uint32_t b, int tolerance)
{
    return abs(Red(a) - Red(b)) <= tolerance && abs(Green(a) - Green(b)) <= tolerance &&
           abs(Blue(a) - Blue(b)) <= tolerance;
}

// Pixels as 0x00RRGGBB, top row first.
struct Screenshot {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;

    bool Empty() const { return pixels.empty(); }
    uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
    bool operator==(const Screenshot& other) const
    {
        return width == other.width && height == other.height && pixels == other.pixels;
    }
    bool operator!=(const Screenshot& other) const { return !(*this == other); }

    // Pixels of the area (clipped to the picture) that pass the test.
    template <typename Test>
    int CountIf(RECT area, Test test) const
    {
        int count = 0;
        for (int y = area.top < 0 ? 0 : area.top; y < area.bottom && y < height; ++y)
            for (int x = area.left < 0 ? 0 : area.left; x < area.right && x < width; ++x)
                if (test(At(x, y))) ++count;
        return count;
    }
    int Count(RECT area, uint32_t rgb, int tolerance = 0) const
    {
        return CountIf(area, [&](uint32_t c) { return Near(c, rgb, tolerance); });
    }
    // Pixels of the area that differ from other's (same size assumed).
    int Differences(const Screenshot& other, RECT area) const
    {
        int count = 0;
        for (int y = area.top; y < area.bottom && y < height; ++y)
            for (int x = area.left; x < area.right && x < width; ++x)
                if (At(x, y) != other.At(x, y)) ++count;
        return count;
    }

    // A 32-bit top-down BMP file.
    bool SaveBmp(const std::wstring& path) const
    {
        if (Empty()) return false;
        BITMAPINFOHEADER info{sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB};
        BITMAPFILEHEADER file{};
        file.bfType = 0x4D42;
        file.bfOffBits = sizeof file + sizeof info;
        file.bfSize = file.bfOffBits + static_cast<DWORD>(pixels.size() * 4);
        HANDLE out = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (out == INVALID_HANDLE_VALUE) return false;
        DWORD written = 0;
        bool ok = WriteFile(out, &file, sizeof file, &written, nullptr) &&
                  WriteFile(out, &info, sizeof info, &written, nullptr) &&
                  WriteFile(out, pixels.data(), static_cast<DWORD>(pixels.size() * 4), &written, nullptr);
        CloseHandle(out);
        return ok;
    }
};

// What the screen shows in a rectangle of screen coordinates.
inline Screenshot CaptureScreen(const RECT& area)
{
    Screenshot shot;
    int width = area.right - area.left, height = area.bottom - area.top;
    if (width <= 0 || height <= 0) return shot;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB};
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap && memory) {
        HGDIOBJ old = SelectObject(memory, bitmap);
        if (BitBlt(memory, 0, 0, width, height, screen, area.left, area.top, SRCCOPY)) {
            GdiFlush();
            shot.width = width;
            shot.height = height;
            const uint32_t* p = static_cast<const uint32_t*>(bits);
            shot.pixels.assign(p, p + static_cast<size_t>(width) * height);
            for (uint32_t& c : shot.pixels) c &= 0xFFFFFF;
        }
        SelectObject(memory, old);
    }
    if (bitmap) DeleteObject(bitmap);
    if (memory) DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return shot;
}

// A program started for the driver, ended by the object at the latest.
class Program {
public:
    Program() = default;
    ~Program() { End(); }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    bool Start(const std::wstring& commandLine, const std::wstring& currentDir = L"")
    {
        End();
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        std::wstring line = commandLine;
        if (!CreateProcessW(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr,
                            currentDir.empty() ? nullptr : currentDir.c_str(), &startup, &m_info)) {
            m_info = {};
            return false;
        }
        CloseHandle(m_info.hThread);
        m_info.hThread = nullptr;
        return true;
    }
    bool Running() const { return m_info.hProcess && WaitForSingleObject(m_info.hProcess, 0) == WAIT_TIMEOUT; }
    DWORD Id() const { return m_info.dwProcessId; }
    // True with the exit code once the program has ended within the time.
    bool WaitForExit(DWORD timeoutMs, DWORD* exitCode)
    {
        if (!m_info.hProcess || WaitForSingleObject(m_info.hProcess, timeoutMs) != WAIT_OBJECT_0) return false;
        GetExitCodeProcess(m_info.hProcess, exitCode);
        return true;
    }
    void End()
    {
        if (!m_info.hProcess) return;
        if (WaitForSingleObject(m_info.hProcess, 0) == WAIT_TIMEOUT) {
            TerminateProcess(m_info.hProcess, 255);
            WaitForSingleObject(m_info.hProcess, 10000);
        }
        CloseHandle(m_info.hProcess);
        m_info = {};
    }

private:
    PROCESS_INFORMATION m_info{};
};

// The first visible top-level window of the process with the class (or caption) given.
inline HWND FindProcessWindow(DWORD processId, const wchar_t* className, const wchar_t* caption, DWORD timeoutMs)
{
    DWORD start = GetTickCount();
    for (;;) {
        HWND window = nullptr;
        while ((window = FindWindowExW(nullptr, window, className, caption)) != nullptr) {
            DWORD owner = 0;
            GetWindowThreadProcessId(window, &owner);
            if (owner == processId && IsWindowVisible(window)) return window;
        }
        if (GetTickCount() - start > timeoutMs) return nullptr;
        Sleep(50);
    }
}

// The texts of a message box's static controls, joined.
inline std::wstring MessageBoxText(HWND box)
{
    std::wstring text;
    for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        wchar_t className[32] = {};
        GetClassNameW(child, className, 32);
        if (_wcsicmp(className, L"Static") != 0) continue;
        wchar_t buffer[512] = {};
        GetWindowTextW(child, buffer, 512);
        text += buffer;
    }
    return text;
}

inline std::wstring WindowText(HWND window)
{
    wchar_t buffer[512] = {};
    GetWindowTextW(window, buffer, 512);
    return buffer;
}

// Where a person clicks on the window, in 96-DPI units (the middle of each control's box).
namespace layout {
struct Point {
    int x;
    int y;
};
// Reason boxes 1 to 5: their 14-unit box sits 2 units below each row's top.
constexpr Point ReasonBox(int n) { return {95 + 7, 135 + 25 * (n - 1) + 2 + 7}; }
constexpr Point KeepCacheBox{15 + 7, 372 + 2 + 7};
constexpr Point CloseCross{565 + 6, 22 + 6};
constexpr Point UseAgainButton{419 + 39, 370 + 12};
constexpr Point UninstallButton{507 + 39, 370 + 12};
constexpr Point CompletedButton{185 + 115, 230 + 24};
}  // namespace layout

// The main window of a running uninstaller, driven with real input.
class MainWindow {
public:
    explicit MainWindow(HWND window = nullptr) : m_window(window)
    {
        if (!window) return;
        // The window is 600 units wide: its DPI follows from its size.
        RECT r = ScreenRect();
        m_dpi = MulDiv(r.right - r.left, 96, 600);
    }
    HWND hwnd() const { return m_window; }
    bool Exists() const { return m_window && IsWindow(m_window); }
    int Dpi() const { return m_dpi; }
    int X(int units) const { return MulDiv(units, m_dpi, 96); }
    int Y(int units) const { return MulDiv(units, m_dpi, 96); }
    // A rectangle in units, as client pixels.
    RECT Units(int x, int y, int width, int height) const { return RECT{X(x), Y(y), X(x + width), Y(y + height)}; }

    RECT ScreenRect() const
    {
        RECT r{};
        GetWindowRect(m_window, &r);
        return r;
    }
    Screenshot Capture() const { return CaptureScreen(ScreenRect()); }
    // Waits until two captures intervalMs apart are the same (the page has finished painting).
    Screenshot CaptureSettled(DWORD timeoutMs = 15000, DWORD intervalMs = 400) const
    {
        DWORD start = GetTickCount();
        Screenshot last = Capture();
        for (;;) {
            Sleep(intervalMs);
            Screenshot now = Capture();
            if (now == last && !now.Empty()) return now;
            if (GetTickCount() - start > timeoutMs) return now;
            last = std::move(now);
        }
    }
    // Waits until the feedback page has been painted: each check box narrows itself to its
    // caption on its first paint, and the page's pixels then stop changing.
    Screenshot CaptureFeedbackPage(DWORD timeoutMs = 30000) const
    {
        DWORD start = GetTickCount();
        while (GetTickCount() - start < timeoutMs && Exists()) {
            int boxes = 0, unsized = 0;
            for (HWND child = GetWindow(m_window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
                RECT r{};
                GetWindowRect(child, &r);
                if (!IsWindowVisible(child) || r.bottom - r.top != Y(20)) continue;
                ++boxes;
                if (r.right - r.left == X(300) || r.right - r.left == X(250)) ++unsized;
            }
            if (boxes == 6 && unsized == 0) break;
            Sleep(50);
        }
        return CaptureSettled(timeoutMs);
    }
    // Polls the screen until the test accepts a capture; an empty capture after the timeout.
    template <typename Test>
    Screenshot WaitForScreen(Test test, DWORD timeoutMs) const
    {
        DWORD start = GetTickCount();
        for (;;) {
            Screenshot now = Capture();
            if (!now.Empty() && test(now)) return now;
            if (GetTickCount() - start > timeoutMs || !Exists()) return Screenshot();
            Sleep(30);
        }
    }

    // Presses and releases the left button at a point given in units, with real input.
    void ClickUnits(int x, int y) const { ClickPixels(X(x), Y(y)); }
    void Click(layout::Point point) const { ClickUnits(point.x, point.y); }
    void ClickPixels(int clientX, int clientY) const
    {
        RECT r = ScreenRect();
        SetCursorPos(r.left + clientX, r.top + clientY);
        Sleep(60);
        SendMouse(MOUSEEVENTF_LEFTDOWN);
        Sleep(60);
        SendMouse(MOUSEEVENTF_LEFTUP);
        Sleep(60);
    }
    // Presses at a point (units), moves the pointer by (dx, dy) pixels in steps, releases.
    void DragUnits(int x, int y, int dx, int dy) const
    {
        RECT r = ScreenRect();
        int startX = r.left + X(x), startY = r.top + Y(y);
        MoveTo(startX, startY);
        SendMouse(MOUSEEVENTF_LEFTDOWN);
        // The press starts the system's move loop, which takes the pointer's place as its start
        // when it begins: a step made before that would be lost, on a busy machine too.
        GUITHREADINFO gui{};
        gui.cbSize = sizeof gui;
        const DWORD thread = GetWindowThreadProcessId(m_window, nullptr);
        for (int waited = 0; waited < 5000; waited += 10) {
            if (GetGUIThreadInfo(thread, &gui) && (gui.flags & GUI_INMOVESIZE)) break;
            Sleep(10);
        }
        Sleep(100);
        const int steps = 10;
        for (int i = 1; i <= steps; ++i) {
            MoveTo(startX + dx * i / steps, startY + dy * i / steps);
            Sleep(40);
        }
        Sleep(100);
        SendMouse(MOUSEEVENTF_LEFTUP);
        Sleep(200);
    }
    // Moves the pointer away from the window's controls (onto the desktop).
    void PointerAway() const
    {
        RECT r = ScreenRect();
        SetCursorPos(r.right + 40 < GetSystemMetrics(SM_CXSCREEN) ? r.right + 40 : 0, r.bottom + 40);
        Sleep(60);
    }
    // A key pressed and released, optionally with Alt held, as real keyboard input.
    static void PressKey(WORD key, bool withAlt = false)
    {
        if (withAlt) SendKey(VK_MENU, false);
        SendKey(key, false);
        Sleep(40);
        SendKey(key, true);
        if (withAlt) SendKey(VK_MENU, true);
        Sleep(60);
    }

private:
    static void SendMouse(DWORD flags)
    {
        INPUT input{};
        input.type = INPUT_MOUSE;
        input.mi.dwFlags = flags;
        SendInput(1, &input, sizeof input);
    }
    // An absolute move of the pointer to a screen point, as a mouse sends it.
    static void MoveTo(int x, int y)
    {
        INPUT input{};
        input.type = INPUT_MOUSE;
        input.mi.dx = MulDiv(x, 65536, GetSystemMetrics(SM_CXSCREEN));
        input.mi.dy = MulDiv(y, 65536, GetSystemMetrics(SM_CYSCREEN));
        input.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
        SendInput(1, &input, sizeof input);
    }
    static void SendKey(WORD key, bool up)
    {
        INPUT input{};
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = key;
        input.ki.wScan = static_cast<WORD>(MapVirtualKeyW(key, MAPVK_VK_TO_VSC));
        input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
        SendInput(1, &input, sizeof input);
    }

    HWND m_window = nullptr;
    int m_dpi = 96;
};

// Starts the uninstaller with /d and the installation folder; its main window once the feedback
// page has been painted (none when it did not open within 30 s).
inline MainWindow StartWindowedUninstaller(Program& program, const std::wstring& uninstaller,
                                           const std::wstring& workingDir, const std::wstring& installDir)
{
    std::wstring line = L"\"" + uninstaller + L"\" /d \"" + installDir + L"\"";
    if (!program.Start(line, workingDir)) return MainWindow();
    MainWindow window(FindProcessWindow(program.Id(), kMainWindowClass, nullptr, 30000));
    if (window.hwnd()) window.CaptureFeedbackPage();
    return window;
}

}  // namespace window_driver
