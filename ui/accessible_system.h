#pragma once
// The system's accessibility functions (oleacc.dll), loaded on first use by full path from the
// system folder. oleacc.dll is no known system DLL: imported by name, it would be looked for
// beside the program first, and the temporary copy of the uninstaller runs from a folder any
// program can write to. Without the library the window simply has no accessible objects.
#include <windows.h>
#include <oleacc.h>

// LresultFromObject: the answer to WM_GETOBJECT for object (the system takes its own
// references); 0 when oleacc.dll is missing, which tells the caller to answer as usual.
LRESULT AccessibleResult(REFIID riid, WPARAM wParam, IUnknown* object);
// AccessibleObjectFromWindow for the IDispatch of a window's object (OBJID_WINDOW,
// OBJID_CLIENT, ...). E_NOTIMPL when oleacc.dll is missing.
HRESULT AccessibleObjectOfWindow(HWND window, LONG objectId, IDispatch** out);
