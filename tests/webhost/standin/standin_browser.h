#pragma once
// The stand-in runtime's browser objects: environment, controller, web view (up to
// ICoreWebView2_15), settings (up to ICoreWebView2Settings5) and child frames.
#include "tests/webhost/standin/standin_object.h"

namespace standin {

// Declared ahead because WebView and Controller point at each other.
class Controller;
class WebView;

class Environment final : public StandInObject<ICoreWebView2EnvironmentStub> {
public:
    Environment() : StandInObject(L"Environment") {}
    HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(HWND parentWindow,
                                                           ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) override;

private:
    const std::vector<InterfaceEntry>& Interfaces() const override;
};

class Settings final : public StandInObject<ICoreWebView2Settings5Stub> {
public:
    Settings() : StandInObject(L"Settings") {}
    // Each getter and setter pair works on one member through the private Get and Put.
    HRESULT STDMETHODCALLTYPE get_AreDevToolsEnabled(BOOL* value) override { return Get("get_AreDevToolsEnabled", m_devTools, value); }
    HRESULT STDMETHODCALLTYPE put_AreDevToolsEnabled(BOOL value) override { return Put("put_AreDevToolsEnabled", m_devTools, value); }
    HRESULT STDMETHODCALLTYPE get_IsStatusBarEnabled(BOOL* value) override { return Get("get_IsStatusBarEnabled", m_statusBar, value); }
    HRESULT STDMETHODCALLTYPE put_IsStatusBarEnabled(BOOL value) override { return Put("put_IsStatusBarEnabled", m_statusBar, value); }
    HRESULT STDMETHODCALLTYPE get_IsZoomControlEnabled(BOOL* value) override { return Get("get_IsZoomControlEnabled", m_zoomControl, value); }
    HRESULT STDMETHODCALLTYPE put_IsZoomControlEnabled(BOOL value) override { return Put("put_IsZoomControlEnabled", m_zoomControl, value); }
    HRESULT STDMETHODCALLTYPE get_AreBrowserAcceleratorKeysEnabled(BOOL* value) override
    {
        return Get("get_AreBrowserAcceleratorKeysEnabled", m_acceleratorKeys, value);
    }
    HRESULT STDMETHODCALLTYPE put_AreBrowserAcceleratorKeysEnabled(BOOL value) override
    {
        return Put("put_AreBrowserAcceleratorKeysEnabled", m_acceleratorKeys, value);
    }
    HRESULT STDMETHODCALLTYPE get_IsPinchZoomEnabled(BOOL* value) override { return Get("get_IsPinchZoomEnabled", m_pinchZoom, value); }
    HRESULT STDMETHODCALLTYPE put_IsPinchZoomEnabled(BOOL value) override { return Put("put_IsPinchZoomEnabled", m_pinchZoom, value); }

private:
    HRESULT Get(const char* method, BOOL stored, BOOL* value);
    HRESULT Put(const char* method, BOOL& stored, BOOL value);
    const std::vector<InterfaceEntry>& Interfaces() const override;
    // All five settings start TRUE, so a getter called before any put hands out TRUE.
    BOOL m_devTools = TRUE;
    BOOL m_statusBar = TRUE;
    BOOL m_zoomControl = TRUE;
    BOOL m_acceleratorKeys = TRUE;
    BOOL m_pinchZoom = TRUE;
};

class Frame final : public StandInObject<ICoreWebView2Frame2Stub> {
public:
    explicit Frame(std::wstring name) : StandInObject(L"Frame"), m_name(std::move(name)) {}
    HRESULT STDMETHODCALLTYPE get_Name(LPWSTR* name) override;
    STANDIN_EVENT(Destroyed, ICoreWebView2FrameDestroyedEventHandler)
    HRESULT STDMETHODCALLTYPE IsDestroyed(BOOL* destroyed) override;
    HRESULT STDMETHODCALLTYPE ExecuteScript(LPCWSTR script, ICoreWebView2ExecuteScriptCompletedHandler* handler) override;
    STANDIN_EVENT(WebMessageReceived, ICoreWebView2FrameWebMessageReceivedEventHandler)

    StandInOutcome RaiseDestroyed();
    StandInOutcome RaiseWebMessage(const std::wstring& message, bool asString);

private:
    const std::vector<InterfaceEntry>& Interfaces() const override;
    std::wstring m_name;
    // False until RaiseDestroyed; nothing sets it back.
    bool m_destroyed = false;
};

class WebView final : public StandInObject<ICoreWebView2_15Stub> {
public:
    explicit WebView(Controller* controller);
    // Null once the controller's final release has detached it.
    Controller* GetController() const { return m_controller; }
    void DetachController() { m_controller = nullptr; }

    // ICoreWebView2
    HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings** settings) override;
    HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* uri) override;
    HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) override;
    HRESULT STDMETHODCALLTYPE ExecuteScript(LPCWSTR script, ICoreWebView2ExecuteScriptCompletedHandler* handler) override;
    HRESULT STDMETHODCALLTYPE get_DocumentTitle(LPWSTR* title) override;
    STANDIN_EVENT(NavigationStarting, ICoreWebView2NavigationStartingEventHandler)
    STANDIN_EVENT(NavigationCompleted, ICoreWebView2NavigationCompletedEventHandler)
    STANDIN_EVENT(NewWindowRequested, ICoreWebView2NewWindowRequestedEventHandler)
    STANDIN_EVENT(DocumentTitleChanged, ICoreWebView2DocumentTitleChangedEventHandler)
    STANDIN_EVENT(WebMessageReceived, ICoreWebView2WebMessageReceivedEventHandler)
    // ICoreWebView2_4
    STANDIN_EVENT(FrameCreated, ICoreWebView2FrameCreatedEventHandler)
    // ICoreWebView2_8
    HRESULT STDMETHODCALLTYPE get_IsMuted(BOOL* muted) override;
    HRESULT STDMETHODCALLTYPE put_IsMuted(BOOL muted) override;
    // ICoreWebView2_11
    STANDIN_EVENT(ContextMenuRequested, ICoreWebView2ContextMenuRequestedEventHandler)
    // ICoreWebView2_15
    STANDIN_EVENT(FaviconChanged, ICoreWebView2FaviconChangedEventHandler)
    HRESULT STDMETHODCALLTYPE GetFavicon(COREWEBVIEW2_FAVICON_IMAGE_FORMAT format,
                                         ICoreWebView2GetFaviconCompletedHandler* handler) override;

    void OnFinalRelease() override;

    StandInOutcome RaiseNavigationStarting(const std::wstring& uri);
    StandInOutcome RaiseNavigationCompleted(BOOL success);
    StandInOutcome RaiseNewWindowRequested(const std::wstring& uri);
    StandInOutcome RaiseDocumentTitleChanged(const std::wstring& title);
    StandInOutcome RaiseWebMessage(const std::wstring& message, bool asString);
    StandInOutcome RaiseFaviconChanged();
    StandInOutcome RaiseContextMenu(COREWEBVIEW2_CONTEXT_MENU_TARGET_KIND kind, BOOL editable);
    Frame* RaiseFrameCreated(const std::wstring& name, StandInOutcome* outcome);
    // Compares pointers, so it tells whether a frame pointer from RaiseFrameCreated is still held.
    bool HoldsFrame(Frame* frame) const;
    // Raises the frame's Destroyed event and lets go of it.
    StandInOutcome DestroyFrame(Frame* frame);

private:
    const std::vector<InterfaceEntry>& Interfaces() const override;
    Controller* m_controller;  // owns this web view; cleared when it goes
    ComPtr<Settings> m_settings;
    // Empty until an automatic navigation passes NavigationStarting without cancel.
    std::wstring m_source;
    // Set by RaiseDocumentTitleChanged, which automatic navigation calls with the URI.
    std::wstring m_title;
    BOOL m_muted = FALSE;
    // Frames from RaiseFrameCreated, held until DestroyFrame or the final release.
    std::vector<ComPtr<Frame>> m_frames;
};

class Controller final : public StandInObject<ICoreWebView2ControllerStub> {
public:
    Controller(Environment* environment, HWND parent);
    // The window the controller was made for, whatever overrideParent makes get_ParentWindow hand
    // out.
    HWND Parent() const { return m_parent; }
    WebView* View() const { return m_webView.Get(); }

    HRESULT STDMETHODCALLTYPE get_IsVisible(BOOL* visible) override;
    HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL visible) override;
    HRESULT STDMETHODCALLTYPE get_Bounds(RECT* bounds) override;
    HRESULT STDMETHODCALLTYPE put_Bounds(RECT bounds) override;
    STANDIN_EVENT(AcceleratorKeyPressed, ICoreWebView2AcceleratorKeyPressedEventHandler)
    HRESULT STDMETHODCALLTYPE get_ParentWindow(HWND* parent) override;
    // Close only passes through Call; it changes no state and releases nothing.
    HRESULT STDMETHODCALLTYPE Close() override { return Call("Close"); }
    HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2** webView) override;

    void OnFinalRelease() override;
    StandInOutcome RaiseAcceleratorKey(COREWEBVIEW2_KEY_EVENT_KIND kind, UINT key);

private:
    const std::vector<InterfaceEntry>& Interfaces() const override;
    // Keeps the environment alive as long as the controller; dropped in OnFinalRelease.
    ComPtr<Environment> m_environment;
    HWND m_parent;
    ComPtr<WebView> m_webView;
    // Visible by default, and the bounds stay all zero until put_Bounds.
    BOOL m_visible = TRUE;
    RECT m_bounds{};
};

}  // namespace standin
