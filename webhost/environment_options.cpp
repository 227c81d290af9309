/*
 * Gives the runtime an in-process options object that stores each environment option it is handed
 * and returns it on request, serving six option interfaces through one reference count. Strings
 * are kept as CoTaskMemAlloc copies, and every getter hands out a fresh copy that the caller
 * frees. Custom scheme registrations are kept as a CoTaskMemAlloc array holding one reference per
 * entry. CreateEnvironmentOptions is the only way in: it adopts the first reference, then runs
 * Init and drops the object if Init fails.
 */
#include "webhost/environment_options.h"

#include <atomic>
#include <cstring>
#include <cwchar>
#include <new>

#include "webhost/cotask_memory.h"

namespace {

// A CoTaskMemAlloc copy of text; null for null text. ok is false when memory ran out.
wchar_t* CoTaskCopy(const wchar_t* text, bool& ok)
{
    ok = true;
    if (!text) return nullptr;
    // The length plus the terminator, in bytes: a three-character text copies (3 + 1) * 2 = 8
    // bytes.
    size_t bytes = (wcslen(text) + 1) * sizeof(wchar_t);
    auto* copy = static_cast<wchar_t*>(CoTaskMemAlloc(bytes));
    if (!copy) {
        ok = false;
        return nullptr;
    }
    memcpy(copy, text, bytes);
    return copy;
}

HRESULT GetString(const CoTaskString& stored, LPWSTR* value)
{
    if (!value) return E_POINTER;
    bool ok;
    *value = CoTaskCopy(stored.get(), ok);
    return ok ? S_OK : E_OUTOFMEMORY;
}

HRESULT PutString(CoTaskString& stored, LPCWSTR value)
{
    bool ok;
    wchar_t* copy = CoTaskCopy(value, ok);
    // On failure the stored value stays as it was. A null value clears the stored string and
    // returns S_OK.
    if (!ok) return E_OUTOFMEMORY;
    stored.reset(copy);
    return S_OK;
}

HRESULT GetBool(BOOL stored, BOOL* value)
{
    if (!value) return E_POINTER;
    *value = stored;
    return S_OK;
}

class EnvironmentOptionsObject final : public ICoreWebView2EnvironmentOptions,
                                       public ICoreWebView2EnvironmentOptions2,
                                       public ICoreWebView2EnvironmentOptions3,
                                       public ICoreWebView2EnvironmentOptions4,
                                       public ICoreWebView2EnvironmentOptions5,
                                       public ICoreWebView2EnvironmentOptions6 {
public:
    EnvironmentOptionsObject() = default;
    EnvironmentOptionsObject(const EnvironmentOptionsObject&) = delete;
    EnvironmentOptionsObject& operator=(const EnvironmentOptionsObject&) = delete;

    // IUnknown, shared by all six interface tables.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override
    {
        // The out pointer is cleared before the match, so E_NOINTERFACE leaves it null.
        if (!object) return E_POINTER;
        *object = nullptr;
        // IUnknown maps to the first interface's table, so every IUnknown query returns the same
        // pointer and COM identity holds across the six tables.
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_ICoreWebView2EnvironmentOptions))
            *object = static_cast<ICoreWebView2EnvironmentOptions*>(this);
        else if (IsEqualIID(riid, IID_ICoreWebView2EnvironmentOptions2))
            *object = static_cast<ICoreWebView2EnvironmentOptions2*>(this);
        else if (IsEqualIID(riid, IID_ICoreWebView2EnvironmentOptions3))
            *object = static_cast<ICoreWebView2EnvironmentOptions3*>(this);
        else if (IsEqualIID(riid, IID_ICoreWebView2EnvironmentOptions4))
            *object = static_cast<ICoreWebView2EnvironmentOptions4*>(this);
        else if (IsEqualIID(riid, IID_ICoreWebView2EnvironmentOptions5))
            *object = static_cast<ICoreWebView2EnvironmentOptions5*>(this);
        else if (IsEqualIID(riid, IID_ICoreWebView2EnvironmentOptions6))
            *object = static_cast<ICoreWebView2EnvironmentOptions6*>(this);
        else
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_refs; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        ULONG left = --m_refs;
        // The destructor is private, so Release is the only path to deletion.
        if (left == 0) delete this;
        return left;
    }

    // ICoreWebView2EnvironmentOptions
    HRESULT STDMETHODCALLTYPE get_AdditionalBrowserArguments(LPWSTR* value) override { return GetString(m_arguments, value); }
    HRESULT STDMETHODCALLTYPE put_AdditionalBrowserArguments(LPCWSTR value) override { return PutString(m_arguments, value); }
    HRESULT STDMETHODCALLTYPE get_Language(LPWSTR* value) override { return GetString(m_language, value); }
    HRESULT STDMETHODCALLTYPE put_Language(LPCWSTR value) override { return PutString(m_language, value); }
    HRESULT STDMETHODCALLTYPE get_TargetCompatibleBrowserVersion(LPWSTR* value) override { return GetString(m_targetVersion, value); }
    HRESULT STDMETHODCALLTYPE put_TargetCompatibleBrowserVersion(LPCWSTR value) override { return PutString(m_targetVersion, value); }
    HRESULT STDMETHODCALLTYPE get_AllowSingleSignOnUsingOSPrimaryAccount(BOOL* allow) override { return GetBool(m_singleSignOn, allow); }
    HRESULT STDMETHODCALLTYPE put_AllowSingleSignOnUsingOSPrimaryAccount(BOOL allow) override { m_singleSignOn = allow; return S_OK; }
    // ICoreWebView2EnvironmentOptions2
    HRESULT STDMETHODCALLTYPE get_ExclusiveUserDataFolderAccess(BOOL* value) override { return GetBool(m_exclusiveAccess, value); }
    HRESULT STDMETHODCALLTYPE put_ExclusiveUserDataFolderAccess(BOOL value) override { m_exclusiveAccess = value; return S_OK; }
    // ICoreWebView2EnvironmentOptions3
    HRESULT STDMETHODCALLTYPE get_IsCustomCrashReportingEnabled(BOOL* value) override { return GetBool(m_customCrashReporting, value); }
    HRESULT STDMETHODCALLTYPE put_IsCustomCrashReportingEnabled(BOOL value) override { m_customCrashReporting = value; return S_OK; }
    // ICoreWebView2EnvironmentOptions4
    HRESULT STDMETHODCALLTYPE GetCustomSchemeRegistrations(UINT32* count, ICoreWebView2CustomSchemeRegistration*** schemeRegistrations) override;
    HRESULT STDMETHODCALLTYPE SetCustomSchemeRegistrations(UINT32 count, ICoreWebView2CustomSchemeRegistration** schemeRegistrations) override;
    // ICoreWebView2EnvironmentOptions5
    HRESULT STDMETHODCALLTYPE get_EnableTrackingPrevention(BOOL* value) override { return GetBool(m_trackingPrevention, value); }
    HRESULT STDMETHODCALLTYPE put_EnableTrackingPrevention(BOOL value) override { m_trackingPrevention = value; return S_OK; }
    // ICoreWebView2EnvironmentOptions6
    HRESULT STDMETHODCALLTYPE get_AreBrowserExtensionsEnabled(BOOL* value) override { return GetBool(m_browserExtensions, value); }
    HRESULT STDMETHODCALLTYPE put_AreBrowserExtensionsEnabled(BOOL value) override { m_browserExtensions = value; return S_OK; }

    // Called right after construction. A failed string copy leaves the target version unset, and
    // CreateEnvironmentOptions then discards the object.
    bool Init() { return SUCCEEDED(PutString(m_targetVersion, L"122.0.2365.46")); }

private:
    ~EnvironmentOptionsObject() { FreeSchemes(); }
    void FreeSchemes()
    {
        // Each entry holds one reference, taken when it was set; that reference is released here
        // before the array itself is freed. The count is reset, so a second call does nothing.
        for (UINT32 i = 0; i < m_schemeCount; ++i) m_schemes[i]->Release();
        CoTaskMemFree(m_schemes);
        m_schemes = nullptr;
        m_schemeCount = 0;
    }

    std::atomic<ULONG> m_refs{1};
    CoTaskString m_arguments;
    CoTaskString m_language;
    CoTaskString m_targetVersion;
    BOOL m_singleSignOn = FALSE;
    BOOL m_exclusiveAccess = FALSE;
    BOOL m_customCrashReporting = FALSE;
    // Tracking prevention starts on, while the other flags start off.
    BOOL m_trackingPrevention = TRUE;
    BOOL m_browserExtensions = FALSE;
    ICoreWebView2CustomSchemeRegistration** m_schemes = nullptr;  // CoTaskMemAlloc, one reference each
    UINT32 m_schemeCount = 0;
};

HRESULT EnvironmentOptionsObject::GetCustomSchemeRegistrations(UINT32* count,
                                                                ICoreWebView2CustomSchemeRegistration*** schemeRegistrations)
{
    if (!count || !schemeRegistrations) return E_POINTER;
    *count = 0;
    *schemeRegistrations = nullptr;
    // With no registrations the out values are already cleared, and no array is allocated.
    if (m_schemeCount == 0) return S_OK;
    auto* copy = static_cast<ICoreWebView2CustomSchemeRegistration**>(
        CoTaskMemAlloc(sizeof(ICoreWebView2CustomSchemeRegistration*) * m_schemeCount));
    if (!copy) return E_OUTOFMEMORY;
    // Each copied pointer gets its own reference. The caller owns these along with the array, must
    // release every entry, and must free the array with CoTaskMemFree.
    for (UINT32 i = 0; i < m_schemeCount; ++i) {
        copy[i] = m_schemes[i];
        copy[i]->AddRef();
    }
    *count = m_schemeCount;
    *schemeRegistrations = copy;
    return S_OK;
}

HRESULT EnvironmentOptionsObject::SetCustomSchemeRegistrations(UINT32 count,
                                                                ICoreWebView2CustomSchemeRegistration** schemeRegistrations)
{
    // All entries are checked before any state changes, so a null array or a null entry leaves the
    // previous registrations intact.
    if (count > 0 && !schemeRegistrations) return E_POINTER;
    for (UINT32 i = 0; i < count; ++i)
        if (!schemeRegistrations[i]) return E_INVALIDARG;
    ICoreWebView2CustomSchemeRegistration** copy = nullptr;
    // The new array is built and referenced before FreeSchemes. If the caller passes the entries
    // already stored, the AddRef here keeps them alive when the old references are released. A
    // count of 0 simply clears the list.
    if (count > 0) {
        copy = static_cast<ICoreWebView2CustomSchemeRegistration**>(
            CoTaskMemAlloc(sizeof(ICoreWebView2CustomSchemeRegistration*) * count));
        if (!copy) return E_OUTOFMEMORY;
        for (UINT32 i = 0; i < count; ++i) {
            copy[i] = schemeRegistrations[i];
            copy[i]->AddRef();
        }
    }
    FreeSchemes();
    m_schemes = copy;
    m_schemeCount = count;
    return S_OK;
}

}  // namespace

ComPtr<ICoreWebView2EnvironmentOptions> CreateEnvironmentOptions()
{
    ComPtr<ICoreWebView2EnvironmentOptions> options;
    auto* object = new (std::nothrow) EnvironmentOptionsObject();
    // An allocation failure returns an empty pointer.
    if (!object) return options;
    // Adopt takes over the constructor's starting count of 1 without adding another, so the object
    // holds exactly one reference.
    options = Adopt(static_cast<ICoreWebView2EnvironmentOptions*>(object));
    // Reset releases that single reference, which deletes the object.
    if (!object->Init()) options.Reset();
    return options;
}
