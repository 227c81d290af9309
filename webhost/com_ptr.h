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
