/*
 * Gives a hooked window a layered, click-through shadow by replacing its window procedure.
 * CreateShadow creates the shadow as a child sibling or an owned popup, stores it in a registry
 * keyed by the hooked window and installs ShadowParentProc. That procedure tracks moves, sizes,
 * showing and painting through the flags and updatePending, and calls UpdateShadow. UpdateShadow
 * renders into a DIB section and hands it to UpdateLayeredWindow. The entry, and with it the
 * ShadowWindow, is erased at WM_NCDESTROY.
 */
#include "ui/shadow_window.h"

#include <map>
#include <memory>

#include "base/log/debug_log.h"
#include "base/win/handles.h"
#include "base/win/system_info.h"
#include "ui/geometry.h"
#include "ui/window_helpers.h"

namespace {
constexpr const wchar_t* kShadowClassName = L"LumoraWndShadow";

// Hooked window -> its shadow. Entries go when the hooked window receives WM_NCDESTROY.
std::map<HWND, std::unique_ptr<ShadowWindow>>& Registry()
{
    // The map owns each ShadowWindow, so erasing an entry runs its destructor.
    static std::map<HWND, std::unique_ptr<ShadowWindow>> registry;
    return registry;
}

bool RegisterShadowClass()
{
    WNDCLASSEXW windowClass;
    InitWindowClass(&windowClass, kShadowClassName, DefWindowProcW);
    // A class already registered counts as success, so every CreateShadow call may run this.
    return RegisterClassExW(&windowClass) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

bool HasStyle(HWND window, LONG_PTR style)
{
    return (GetWindowLongPtrW(window, GWL_STYLE) & style) != 0;
}

// Shadow drawn by the program: enabled and desktop composition off.
bool Active(const ShadowWindow& shadow)
{
    return (shadow.flags & ShadowEnabled) && !(shadow.flags & ShadowComposition);
}
}  // namespace

ShadowWindow::~ShadowWindow()
{
    // After WM_DESTROY, window is null and nothing happens here.
    if (window && IsWindow(window)) DestroyWindow(window);
}

ShadowWindow* ShadowRegistry::Find(HWND hooked)
{
    auto found = Registry().find(hooked);
    return found == Registry().end() ? nullptr : found->second.get();
}

size_t ShadowRegistry::Count()
{
    return Registry().size();
}

RECT ShadowAnchorRect(HWND window)
{
    if (HasStyle(window, WS_CHILD)) return ChildRectInParent(window).ToRECT();
    RECT rect{};
    GetWindowRect(window, &rect);
    return rect;
}

void ShadowWindow::UpdateShadow(HWND hooked)
{
    if (!window || !g_optional.UpdateLayeredWindow) return;
    RECT r = ShadowAnchorRect(hooked);
    int32_t w = r.right - r.left;
    int32_t h = r.bottom - r.top;
    // The bitmap reaches shadowSize past every side: a 200x100 window with shadowSize 6 gives
    // 212x112.
    int32_t width = w + 2 * shadowSize;
    int32_t height = h + 2 * shadowSize;
    if (width <= 0 || height <= 0) return;

    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;  // bottom-up
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    info.bmiHeader.biSizeImage = static_cast<DWORD>(width) * static_cast<DWORD>(height) * 4;
    void* bits = nullptr;
    UniqueGdiObject bitmap(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!bitmap || !bits) {
        DebugLog(L"UpdateShadow: no %dx%d shadow bitmap (error %lu)", width, height, GetLastError());
        return;
    }
    // RenderShadow keeps the larger of kernel and existing pixel values, so the pixels must start
    // at zero.
    ZeroMemory(bits, info.bmiHeader.biSizeImage);
    RenderShadow(static_cast<uint32_t*>(bits), hooked, r);

    UniqueMemoryDc memory(CreateCompatibleDC(nullptr));
    if (!memory) return;
    SelectScope select(memory.get(), bitmap.get());
    // A window at (100,50) with offset (2,3) and shadowSize 6 puts the bitmap at (96,47).
    POINT position{r.left + offsetX - shadowSize, r.top + offsetY - shadowSize};
    SIZE size{width, height};
    POINT source{0, 0};
    MoveWindow(window, position.x, position.y, width, height, FALSE);
    // Alpha comes per pixel from the premultiplied bitmap; the constant 255 leaves it unscaled.
    BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    g_optional.UpdateLayeredWindow(window, nullptr, &position, &size, memory.get(), &source, 0, &blend, ULW_ALPHA);
}

void ShadowWindow::RefreshShadowVisibility(HWND hooked)
{
    // Only the enabled and composition bits survive; the shown and parent-visible bits are rebuilt
    // from the hooked window's styles.
    flags &= ShadowEnabled | ShadowComposition;
    if (Active(*this) && HasStyle(hooked, WS_VISIBLE)) {
        flags |= ShadowParentVisible;
        if (!HasStyle(hooked, WS_MINIMIZE | WS_MAXIMIZE)) flags |= ShadowShown;
    }
    if (flags & ShadowShown) {
        UpdateShadow(hooked);
        ShowWindow(window, SW_SHOWNA);
    } else {
        ShowWindow(window, SW_HIDE);
    }
}

ShadowWindow* CreateShadow(HWND hooked)
{
    if (!g_optional.UpdateLayeredWindow || !hooked) return nullptr;
    if (ShadowWindow* existing = ShadowRegistry::Find(hooked)) return existing;

    // A child window's shadow is a sibling; a top-level window's shadow is a popup it owns,
    // which keeps it above the window (its pixels over the window are transparent).
    bool child = HasStyle(hooked, WS_CHILD);
    HWND parentOrOwner = child ? GetParent(hooked) : hooked;
    DWORD style = child ? WS_CHILD : WS_POPUPWINDOW;

    auto shadow = std::make_unique<ShadowWindow>();
    if (!RegisterShadowClass()) {
        DebugLog(L"CreateShadow: the shadow window class cannot be registered (error %lu)", GetLastError());
        return nullptr;
    }
    shadow->window = CreateWindowExW(WS_EX_LAYERED | WS_EX_TRANSPARENT, kShadowClassName, nullptr, style,
                                     CW_USEDEFAULT, 0, 0, 0, parentOrOwner, nullptr, GetModuleHandleW(nullptr),
                                     nullptr);
    if (!shadow->window) {
        DebugLog(L"CreateShadow: the shadow window cannot be created (error %lu)", GetLastError());
        return nullptr;
    }
    SetWindowPos(shadow->window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    ShadowWindow* result = shadow.get();
    // The entry is made before the hook, because ShadowParentProc reaches its data only through
    // the registry.
    Registry()[hooked] = std::move(shadow);

    result->flags = ShadowEnabled;
    // Runs before hooking, so a window that is already visible and neither minimized nor maximized
    // gets its shadow at once.
    result->RefreshShadowVisibility(hooked);
    // The old procedure is saved first; messages the hook handles still reach it.
    result->previousProc = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(hooked, GWLP_WNDPROC));
    SetWindowLongPtrW(hooked, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ShadowParentProc));
    return result;
}

LRESULT CALLBACK ShadowParentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    ShadowWindow* s = ShadowRegistry::Find(window);
    // Without an entry the previous procedure is unknown, so DefWindowProcW handles the message.
    if (!s) return DefWindowProcW(window, message, wParam, lParam);
    WNDPROC previous = s->previousProc;

    switch (message) {
    case WM_DESTROY:
        if (s->window && IsWindow(s->window)) DestroyWindow(s->window);
        // Cleared so that the destructor does not destroy the handle again.
        s->window = nullptr;
        break;
    case WM_MOVE:
        if (s->flags & ShadowShown) {
            RECT r = ShadowAnchorRect(window);
            SetWindowPos(s->window, nullptr, r.left + s->offsetX - s->shadowSize, r.top + s->offsetY - s->shadowSize,
                         0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
        }
        break;
    case WM_SIZE:
        if (!Active(*s)) break;
        // The shown bit is cleared so that a later restore goes through the first-show path below.
        if (wParam == SIZE_MAXIMIZED || wParam == SIZE_MINIMIZED) {
            ShowWindow(s->window, SW_HIDE);
            s->flags &= ~ShadowShown;
        } else if (HasStyle(window, WS_VISIBLE)) {
            s->flags |= ShadowParentVisible;
            // First normal size after hiding: draw and show now, then draw again at the next
            // paint.
            if (!(s->flags & ShadowShown)) {
                s->flags |= ShadowShown;
                s->UpdateShadow(window);
                ShowWindow(s->window, SW_SHOWNA);
                s->updatePending = true;
            } else if (LOWORD(lParam) > s->lastWidth || HIWORD(lParam) > s->lastHeight) {
                // Growing: redraw at the next paint, once the window itself has its new size.
                s->updatePending = true;
            } else {
                s->UpdateShadow(window);
            }
        }
        // Recorded even while inactive, so that the growth test compares with the latest client
        // size.
        s->lastWidth = LOWORD(lParam);
        s->lastHeight = HIWORD(lParam);
        break;
    case WM_PAINT: {
        // The window's own pixels first: its shadow may follow them, never keep them waiting.
        LRESULT result = CallWindowProcW(previous, window, message, wParam, lParam);
        // Looked up again after the previous procedure ran, instead of trusting the earlier
        // pointer.
        s = ShadowRegistry::Find(window);
        if (!s) return result;
        if (!(s->flags & ShadowShown)) {
            s->RefreshShadowVisibility(window);
            // RefreshShadowVisibility has just called UpdateShadow, so a pending redraw would
            // repeat it.
            if (s->flags & ShadowShown) s->updatePending = false;  // just drawn
        }
        if (s->updatePending) {
            s->UpdateShadow(window);
            s->updatePending = false;
        }
        return result;
    }
    case WM_SHOWWINDOW: {
        if (!Active(*s)) break;
        LRESULT result = CallWindowProcW(previous, window, message, wParam, lParam);
        if (wParam) {
            // The window is not visible yet: its first paint shows and draws the shadow.
            s->updatePending = true;
        } else {
            ShowWindow(s->window, SW_HIDE);
            s->flags &= ~(ShadowShown | ShadowParentVisible);
        }
        return result;
    }
    case WM_NCDESTROY:
        Registry().erase(window);  // s is gone from here on
        break;
    case WM_EXITSIZEMOVE:
        if (s->flags & ShadowShown) s->UpdateShadow(window);
        break;
    case WM_DWMCOMPOSITIONCHANGED:
        // With composition on, Active is false and the refresh hides the shadow; with it off, the
        // refresh may show it again.
        if (IsCompositionEnabled()) {
            s->flags |= ShadowComposition;
        } else {
            s->flags &= ~ShadowComposition;
        }
        s->RefreshShadowVisibility(window);
        break;
    default:
        break;
    }
    return CallWindowProcW(previous, window, message, wParam, lParam);
}
