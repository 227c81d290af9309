/*
 * Resolves two entry points of oleacc.dll into a table built on first use, and wraps each one so
 * that callers get a neutral answer when the library or an entry point is missing: 0 from
 * AccessibleResult, and E_NOTIMPL from AccessibleObjectOfWindow.
 */
#include "ui/accessible_system.h"

#include "base/win/system_info.h"

namespace {
struct OleaccFunctions {
    LRESULT(WINAPI* LresultFromObject)(REFIID, WPARAM, LPUNKNOWN) = nullptr;
    HRESULT(WINAPI* AccessibleObjectFromWindow)(HWND, DWORD, REFIID, void**) = nullptr;
};

template <typename Function>
void Resolve(HMODULE module, const char* name, Function* function)
{
    *function = reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// Loaded once, on the UI thread, when a screen reader first asks; kept until the process ends.
const OleaccFunctions& Oleacc()
{
    // C++ runs this lambda once, on the first call; a failed load or lookup leaves that pointer
    // null for the rest of the run.
    static const OleaccFunctions functions = [] {
        OleaccFunctions loaded;
        if (HMODULE module = LoadSystemLibrary(L"oleacc.dll")) {
            Resolve(module, "LresultFromObject", &loaded.LresultFromObject);
            Resolve(module, "AccessibleObjectFromWindow", &loaded.AccessibleObjectFromWindow);
        }
        return loaded;
    }();
    return functions;
}
}  // namespace

LRESULT AccessibleResult(REFIID riid, WPARAM wParam, IUnknown* object)
{
    auto function = Oleacc().LresultFromObject;
    // A null object also answers 0, so the caller handles WM_GETOBJECT as usual.
    if (!function || !object) return 0;
    LRESULT result = function(riid, wParam, object);
    return result > 0 ? result : 0;  // a failure code is no answer
}

HRESULT AccessibleObjectOfWindow(HWND window, LONG objectId, IDispatch** out)
{
    // *out is cleared before any other return, so a failure never leaves an old pointer in it.
    if (!out) return E_POINTER;
    *out = nullptr;
    auto function = Oleacc().AccessibleObjectFromWindow;
    if (!function) return E_NOTIMPL;
    // Negative ids such as OBJID_CLIENT keep their bit pattern through the DWORD cast.
    return function(window, static_cast<DWORD>(objectId), __uuidof(IDispatch), reinterpret_cast<void**>(out));
}
