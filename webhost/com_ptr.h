#pragma once
// References we hold to COM objects: Microsoft::WRL::ComPtr as mingw ships it, plus Adopt.
// mingw's ComPtr::Attach adds a reference (the Windows SDK's takes the caller's over), so a new
// object's first reference, or an out-parameter's, is handed to a ComPtr with Adopt instead.
#include <wrl/client.h>

using Microsoft::WRL::ComPtr;

template <typename T>
ComPtr<T> Adopt(T* object)
{
    ComPtr<T> owner;
    *owner.GetAddressOf() = object;
    return owner;
}

// The object's Interface, or null when it does not offer it (a newer interface the installed
// runtime may lack).
template <typename Interface>
ComPtr<Interface> QueryAs(IUnknown* object)
{
    ComPtr<Interface> typed;
    if (object && FAILED(object->QueryInterface(__uuidof(Interface), reinterpret_cast<void**>(typed.GetAddressOf()))))
        typed.Reset();
    return typed;
}
