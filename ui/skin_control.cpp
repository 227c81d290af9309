#include "ui/skin_control.h"

#include <commctrl.h>
#include <windowsx.h>

#include "base/log/debug_log.h"
#include "base/text/messages.h"
#include "base/text/strings.h"
#include "ui/back_buffer.h"
#include "ui/control_painters.h"
#include "ui/dpi.h"
#include "ui/focus_cue.h"
#include "ui/high_contrast.h"
#include "ui/window_helpers.h"

namespace {
constexpr UINT_PTR kSubclassId = 0;
constexpr int kSplitArrowUnits = 18;  // width of a split button's arrow part
constexpr int kCheckBoxStripUnits = 16;
constexpr int kSplitArrowImage = 217;  // PNG resource of the split button's drop-down arrow
static_assert(sizeof(void*) != 4 || sizeof(TOOLINFOW) == 48, "the tool description of the 32-bit program");

// The control as its painter reads it, taken afresh at each paint.
ControlPaint DescribeForPaint(const SkinControl& control)
{
    ControlPaint d;
    d.window = control.window;
    d.kind = control.kind;
    d.caption = control.caption.get();
    d.fontName = control.fontName.get();
    d.fontSize = control.fontSize;
    d.fontStyle = control.fontStyle;
    d.colors = control.colors;
    d.hovered = control.hovered;
    d.arrowHot = control.arrowHot;
    d.checked = control.checked;
    d.enabled = control.enabled;
    d.textOffsetX = control.textOffsetX;
    d.textOffsetY = control.textOffsetY;
    d.textAlign = control.textAlign;
    d.iconSize = control.iconSize;
    d.rotation = control.rotation;
    d.defaultPixelOffset = control.defaultPixelOffset;
    d.roundBack = control.roundBack;
    if (!control.image.Empty() && !control.highContrast) {  // high contrast draws the strip's parts itself
        d.strip = {control.image.bitmap(), control.SelectFrame() * control.frameHeight, control.imageWidth,
                   control.frameHeight};
    }
    d.arrowImage = &control.arrowImage;
    d.tabColumns = control.tabColumns;
    d.cutChar = control.cutChar.get();
    d.stripChars = control.stripChars.Text();
    d.stripCharsLength = control.stripChars.Length();
    d.autoSizePending = control.autoSize && (control.autoSizeRect.width == 0 || control.autoSizeRect.height == 0);
    return d;
}

// Every control paint starts with these settings; a check box is measured with them too.
void ApplyControlPaintSettings(Gdiplus::Graphics& graphics)
{
    graphics.SetSmoothingMode(Gdiplus::SmoothingModeHighQuality);
    graphics.SetTextRenderingHint(Gdiplus::TextRenderingHintClearTypeGridFit);
    graphics.SetCompositingQuality(Gdiplus::CompositingQualityHighQuality);
    graphics.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
    graphics.SetPageUnit(Gdiplus::UnitPixel);
}

// What the painter left to the control: the alignment it chose and a check box's first size.
void TakeOutcome(SkinControl& control, const PaintOutcome& outcome)
{
    if (outcome.textAlign != -1) control.textAlign = outcome.textAlign;
    if (outcome.autoSizeWidth >= 0) {
        control.autoSizeRect = ChildRectInParent(control.window);
        control.autoSizeRect.width = outcome.autoSizeWidth;
        const Rect& r = control.autoSizeRect;
        MoveWindow(control.window, r.x, r.y, r.width, r.height, TRUE);
    }
}
}  // namespace

SkinControl::SkinControl() : fontName(WStrDup(Translate(L"Microsoft YaHei"))) {}

SkinControl::~SkinControl()
{
    accessible.Reset();  // a screen reader still holding the object gets CO_E_OBJNOTCONNECTED
    if (window) {
        RemoveWindowSubclass(window, SkinControlProc, kSubclassId);
        if (tooltipWindow) {
            UpdateTooltip(false);
            DestroyWindow(tooltipWindow);
            tooltipWindow = nullptr;
        }
        DestroyWindow(window);
        window = nullptr;
    }
}

bool SkinControl::CreateSkinControl(HWND parent, int32_t id, int x, int y, int width, int height,
                                    const wchar_t* text, int32_t controlKind)
{
    commandId = id;
    kind = controlKind;
    // A tab stop: IsDialogMessage of the message loop moves the keyboard focus between controls.
    window = CreateWindowExW(WS_EX_WINDOWEDGE, L"Button", L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP, x, y, width, height,
                             parent, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (!window) {
        DebugLog(L"CreateSkinControl: the control window for command %d cannot be created (error %lu)", id,
                 GetLastError());
        return false;
    }
    SetWindowSubclass(window, SkinControlProc, kSubclassId, reinterpret_cast<DWORD_PTR>(this));
    BOOL cuesAlways = FALSE;
    SystemParametersInfoW(SPI_GETKEYBOARDCUES, 0, &cuesAlways, 0);
    focusCuesShown = cuesAlways != FALSE;
    if (text) caption.reset(WStrDup(text));
    return true;
}

void SkinControl::CreateTooltipWindow()
{
    tooltipWindow = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP,
                                    CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, window, nullptr,
                                    GetModuleHandleW(nullptr), nullptr);
}

void SkinControl::SetStripImage(int resourceId, const std::vector<int32_t>& stateCodes)
{
    if (resourceId == imageId || stateCodes.empty()) return;
    imageId = resourceId;
    image.Release();
    LoadPngResource(image, resourceId);
    stateList = stateCodes;
    imageWidth = image.Width();
    frameHeight = image.Height() / static_cast<int32_t>(stateList.size());
}

void SkinControl::SetChecked(bool value)
{
    if (value == checked) return;
    checked = value;
    if (!window) return;
    RECT client{};
    GetClientRect(window, &client);
    if (colors.checkedText == 0) {
        // Only the box changes: repaint its strip of the control.
        int strip = ScaleX(window, kCheckBoxStripUnits);
        if (kind == KindCheckBox) {
            client.right = client.left + strip;
        } else if (kind == KindCheckBoxAfterText) {
            client.left = client.right - strip;
        }
    }
    InvalidateRect(window, &client, FALSE);
    NotifyWinEvent(EVENT_OBJECT_STATECHANGE, window, OBJID_CLIENT, CHILDID_SELF);  // after the change
}

void SkinControl::FitToCaption()
{
    if (!window || kind != KindCheckBox || !DescribeForPaint(*this).autoSizePending) return;
    const Rect r = ClientRectOf(window);
    BackBuffer surface(window, r);  // the surface and settings a paint measures with
    if (!surface.dc()) return;      // the first paint then narrows the control
    int32_t width = 0;
    {
        Gdiplus::Graphics graphics(surface.dc());
        ApplyControlPaintSettings(graphics);
        width = CheckBoxFitWidth(graphics, DescribeForPaint(*this), r);
    }
    PaintOutcome outcome;
    outcome.autoSizeWidth = width;
    TakeOutcome(*this, outcome);
}

void SkinControl::ApplyRoundRegion()
{
    Rect r = ClientRectOf(window);
    HRGN region = CreateRoundRectRgn(0, 0, r.width, r.height, r.width / 2, r.height / 2);
    // The system owns the region once it is the window's; it is freed here only on failure.
    if (region && !SetWindowRgn(window, region, TRUE)) DeleteObject(region);
}

StateColors SkinControl::SelectColors() const
{
    StateColors result{colors.textNormal, colors.backNormal, colors.borderNormal};
    if (kind == KindCheckBox && colors.checkedText != 0) {
        if (checked) result.text = colors.checkedText;
    } else if (!enabled) {
        result = {colors.textDisabled, colors.backDisabled, colors.borderDisabled};
    } else if (hovered || checked) {
        result.text = colors.textHover;
        result.background = (checked && colors.checkedBack != 0) ? colors.checkedBack : colors.backHover;
        result.border = colors.borderHover;
    }
    return result;
}

int SkinControl::SelectFrame() const
{
    if (stateList.size() < 2) return 0;
    int last[6] = {-1, -1, -1, -1, -1, -1};
    for (size_t i = 0; i < stateList.size(); ++i) {
        int32_t code = stateList[i];
        if (code >= StateHover && code <= StateCheckedDisabled) last[code] = static_cast<int>(i);
    }
    if (!enabled) {
        if (checked && last[StateCheckedDisabled] >= 0) return last[StateCheckedDisabled];
        return last[StateDisabled] >= 0 ? last[StateDisabled] : 0;
    }
    if (!checked && !hovered) return 0;
    if (checked && last[StateChecked] >= 0) return last[StateChecked];
    return last[StateHover] >= 0 ? last[StateHover] : 0;
}

void SkinControl::DrawStripFrame(Gdiplus::Graphics& graphics, const Rect& destination) const
{
    DrawStrip(graphics, DescribeForPaint(*this), destination);
}

void SkinControl::UpdateTooltip(bool add)
{
    bool adding = add && tooltipText && tooltipText.get()[0] != L'\0';
    // Made with the first tool: a top-level window per control, made while the window starts,
    // delayed its first paint, and most controls never show a tooltip.
    if (adding && !tooltipWindow && window) CreateTooltipWindow();
    if (!tooltipWindow) return;
    UniqueWStr text(WStrDup(Translate(tooltipText.get())));
    TOOLINFOW tool{};
    tool.cbSize = sizeof(tool);  // 48 bytes in the 32-bit program
    tool.uFlags = TTF_SUBCLASS;
    tool.hwnd = window;
    tool.uId = 0;
    GetClientRect(window, &tool.rect);
    tool.hinst = nullptr;
    tool.lpszText = text.get();
    tool.lParam = 0;
    SendMessageW(tooltipWindow, adding ? TTM_ADDTOOLW : TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
}

void SkinControl::NotifyParent(bool post)
{
    // All 32 bits of the id: -1 arrives as 0xFFFFFFFF, whose low word is 0xFFFF.
    WPARAM wParam = static_cast<WPARAM>(static_cast<uint32_t>(commandId));
    LPARAM lParam = (kind == KindSplitButton && arrowHot) ? 1 : 0;
    HWND parent = GetParent(window);
    if (post) {
        PostMessageW(parent, WM_COMMAND, wParam, lParam);
    } else {
        SendMessageW(parent, WM_COMMAND, wParam, lParam);
    }
}

void SkinControl::StopRepeat()
{
    repeatState = 0;
    KillTimer(window, RepeatTimer);
    KillTimer(window, RepeatTickTimer);
}

void SkinControl::OnPointerMove(int x, int /*y*/)
{
    if (!hovered) {
        TRACKMOUSEEVENT track{};
        track.cbSize = sizeof(track);
        track.dwFlags = TME_LEAVE;
        track.hwndTrack = window;
        track.dwHoverTime = 0;
        if (TrackMouseEvent(&track)) {
            hovered = true;
            if (enabled && hoverRepaint) InvalidateRect(window, nullptr, TRUE);
        }
    }
    if (hovered && kind == KindSplitButton) {
        Rect client = ClientRectOf(window);
        bool hot = x > client.width - ScaleX(window, kSplitArrowUnits);
        if (hot != arrowHot) {
            arrowHot = hot;
            if (!enabled) {
                SetCursor(CachedCursor(IDC_ARROW));
                return;
            }
            if (hoverRepaint) InvalidateRect(window, nullptr, TRUE);
        }
    }
    SetCursor(CachedCursor(enabled && handCursor ? IDC_HAND : IDC_ARROW));
}

void SkinControl::OnLeave()
{
    if (!enabled) return;
    SetCursor(CachedCursor(IDC_ARROW));
    hovered = false;
    if (hoverRepaint) InvalidateRect(window, nullptr, TRUE);
    if (repeatState != 0) StopRepeat();
}

void SkinControl::OnPress()
{
    if ((static_cast<uint32_t>(GetMessageExtraInfo()) & kTouchSignatureMask) == kTouchSignatureMask) {
        // Made from touch or pen input: no hover, and mouse moves are ignored for a moment.
        mouseTracking = false;
        hovered = false;
        SetTimer(window, TouchGuardTimer, 100, nullptr);
        return;
    }
    if (autoRepeat) {
        repeatState = 1;
        SetTimer(window, RepeatTimer, 500, nullptr);
    }
}

void SkinControl::OnRelease(int x, int y)
{
    if (!enabled) return;
    if (!PointInRect(ClientRectOf(window), x, y)) return;
    if (kind == KindCheckBox || kind == KindCheckBoxAfterText) SetChecked(!checked);
    if (repeatState != 2) NotifyParent(false);
    if (repeatState != 0) StopRepeat();
}

void SkinControl::OnTimer(UINT_PTR id)
{
    switch (id) {
    case RepeatTimer:
        repeatState = 2;
        KillTimer(window, RepeatTimer);
        SetTimer(window, RepeatTickTimer, 100, nullptr);
        break;
    case RepeatTickTimer:
        NotifyParent(true);
        break;
    case TouchGuardTimer:
        KillTimer(window, TouchGuardTimer);
        mouseTracking = true;
        break;
    default:
        break;
    }
}

void SkinControl::OnEnable(bool value)
{
    if (value == enabled) return;
    enabled = value;
    hovered = false;
    InvalidateRect(window, nullptr, TRUE);
}

void SkinControl::OnWindowGone()
{
    // The window was destroyed under the control (by itself, or with its parent): forget the
    // handles so that the destructor never touches a handle the system may reuse.
    RemoveWindowSubclass(window, SkinControlProc, kSubclassId);
    accessible.Reset();
    window = nullptr;
    // The system made the control's top-level window the tooltip's owner: when only the
    // control's window goes, its tooltip has to go with it here.
    if (tooltipWindow && IsWindow(tooltipWindow)) DestroyWindow(tooltipWindow);
    tooltipWindow = nullptr;
}

LRESULT CALLBACK SkinControl::SkinControlProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam,
                                              UINT_PTR /*subclassId*/, DWORD_PTR refData)
{
    auto* control = reinterpret_cast<SkinControl*>(refData);
    switch (message) {
    case WM_SIZE:
        control->UpdateTooltip(false);
        control->UpdateTooltip(true);
        return 0;
    case WM_ENABLE:
        control->OnEnable(wParam != 0);
        return 0;
    case WM_PAINT:
        PaintSkinControl(*control);
        return 1;
    case WM_ERASEBKGND:
        return 1;
    case WM_NCHITTEST:
        return HTCLIENT;
    case WM_TIMER:
        control->OnTimer(wParam);
        break;
    case WM_MOUSEMOVE:
        if (control->mouseTracking) control->OnPointerMove(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        break;
    case WM_LBUTTONDOWN:
        control->OnPress();
        break;
    case WM_LBUTTONUP:
        control->OnRelease(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        break;
    case WM_MOUSELEAVE:
        control->OnLeave();
        break;
    case WM_GETDLGCODE:
        return control->OnGetDlgCode(reinterpret_cast<const MSG*>(lParam));
    case WM_KEYDOWN:
        if (control->OnKeyDown(wParam, lParam)) return 0;
        break;
    case WM_KEYUP:
        if (control->OnKeyUp(wParam)) return 0;
        break;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        // Not passed on: the "Button" class would draw its own focus state over the skin.
        control->OnFocusChange(message == WM_SETFOCUS);
        return 0;
    case WM_UPDATEUISTATE:
        // The state is kept by the default handling; the "Button" class would paint over the skin.
        DefWindowProcW(hwnd, message, wParam, lParam);
        control->OnUiStateChange(wParam);
        return 0;
    case BM_CLICK:
        control->Click();
        return 0;
    case WM_GETOBJECT:
        if (LRESULT object = control->OnGetObject(wParam, lParam)) return object;
        break;
    case WM_NCDESTROY: {
        control->OnWindowGone();
        return DefSubclassProc(hwnd, message, wParam, lParam);
    }
    default:
        break;
    }
    return DefSubclassProc(hwnd, message, wParam, lParam);
}

namespace {
// A transparent control draws the parent's pixels beneath it as its background (not in high
// contrast, where it fills with the system's colour).
bool UsesParentBackground(const SkinControl& control)
{
    return control.transparent && !control.highContrast;
}

// Once in the control's life: the parent's pixels beneath it, read from source (a context of the
// parent's client area), become its background.
void KeepBackground(SkinControl& control, HDC source, const Rect& place)
{
    if (!UsesParentBackground(control) || control.capturedBackground || !source) return;
    HBITMAP pixels = CapturePixels(source, place.x, place.y, place.width, place.height);
    if (!pixels) return;
    control.capturedBackground.reset(Gdiplus::Bitmap::FromHBITMAP(pixels, nullptr));
    DeleteObject(pixels);
}

// What every paint of the control draws, into dc over r (its client rectangle).
void DrawSkinControl(SkinControl& control, HDC dc, const Rect& r)
{
    control.painted = true;
    Gdiplus::Graphics graphics(dc);
    ApplyControlPaintSettings(graphics);

    if (UsesParentBackground(control) && control.capturedBackground) {
        Gdiplus::PixelOffsetMode previous = graphics.GetPixelOffsetMode();
        graphics.SetPixelOffsetMode(control.defaultPixelOffset ? Gdiplus::PixelOffsetModeDefault
                                                               : Gdiplus::PixelOffsetModeHalf);
        graphics.DrawImage(control.capturedBackground.get(), r.ToRectF(), 0.0f, 0.0f,
                           static_cast<Gdiplus::REAL>(r.width), static_cast<Gdiplus::REAL>(r.height),
                           Gdiplus::UnitPixel);
        graphics.SetPixelOffsetMode(previous);
    }

    // Loaded at the first paint, and tried again at each paint while it is missing.
    if (control.kind == KindSplitButton && control.arrowImage.Empty()) {
        LoadPngResource(control.arrowImage, kSplitArrowImage);
    }
    StateColors colors = control.highContrast ? HighContrastColors(control) : control.SelectColors();
    if (control.highContrast) {
        Gdiplus::SolidBrush plain{Gdiplus::Color(SystemColor(COLOR_WINDOW))};
        graphics.FillRectangle(&plain, r.ToRectF());
    }
    DrawFocusPlate(graphics, control, colors, r);
    if (ControlPainter painter = PainterForKind(control.kind)) {
        TakeOutcome(control, painter(graphics, DescribeForPaint(control), colors, r));
    }
    if (control.highContrast) DrawHighContrastParts(graphics, control, colors, r);
    DrawFocusFrame(graphics, control, colors, r);
}
}  // namespace

void PaintSkinControl(SkinControl& control)
{
    HWND window = control.window;
    PaintScope paint(window);
    Rect r = ClientRectOf(window);
    if (UsesParentBackground(control) && !control.capturedBackground) {  // no device context otherwise
        WindowDc parent(GetParent(window));
        const Rect place = ChildRectInParent(window);
        KeepBackground(control, parent.get(), Rect{place.x, place.y, r.width, r.height});
    }
    BackBuffer buffer(window, r);
    DrawSkinControl(control, buffer.dc(), r);
    buffer.Blit(paint.dc());
}

bool PaintSkinControlWithParent(SkinControl& control, HDC parentDc, const RECT& parentDirty)
{
    HWND window = control.window;
    if (!window || control.painted || !IsWindowVisible(window) || !GetUpdateRect(window, nullptr, FALSE)) return false;
    // A check box still to be narrowed moves itself in its first paint: that paint stays its own.
    if (control.kind == KindCheckBox && DescribeForPaint(control).autoSizePending) return false;
    const Rect place = ChildRectInParent(window);
    const Rect r = ClientRectOf(window);
    if (r.width != place.width || r.height != place.height) return false;  // a frame would need its own paint
    RECT inside{};
    const RECT placeRect = place.ToRECT();
    if (!IntersectRect(&inside, &placeRect, &parentDirty) || !EqualRect(&inside, &placeRect)) return false;

    // The parent's pixels have just been drawn: they are what the control's own paint would read.
    KeepBackground(control, parentDc, place);
    BackBuffer buffer(window, r);
    if (!buffer.HasMemoryDc()) return false;
    DrawSkinControl(control, buffer.dc(), r);

    // Only where the control's window shows: its region, when it has one.
    const int saved = SaveDC(parentDc);
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    if (region && GetWindowRgn(window, region) != ERROR) {
        OffsetRgn(region, place.x, place.y);
        ExtSelectClipRgn(parentDc, region, RGN_AND);
    }
    if (region) DeleteObject(region);
    BitBlt(parentDc, place.x, place.y, r.width, r.height, buffer.dc(), 0, 0, SRCCOPY);
    RestoreDC(parentDc, saved);
    ValidateRect(window, nullptr);
    return true;
}

wchar_t* CheckBoxText(const SkinControl& control)
{
    return CheckBoxText(DescribeForPaint(control));
}
