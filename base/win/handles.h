/*
 * Gives each kind of system object one owner that closes it exactly once. UniqueAny holds one
 * value, treats a per-kind sentinel as empty and runs the Close functor on anything else. It can
 * be moved but not copied, so a handle has a single owner. The aliases pair each kind with its
 * close call and with the value its creating functions return on failure: null for most,
 * INVALID_HANDLE_VALUE for files, snapshots and searches. FreeDeleter covers malloc'd buffers, and
 * the three scope classes undo GetDC, BeginPaint and SelectObject in their destructors.
 */
#pragma once
// One owning wrapper per kind of system object, so no handle is closed by hand on one
// path and forgotten on another.
#include <windows.h>
#include <cstdlib>
#include <memory>
#include <utility>

// Invalid is a function rather than a value because INVALID_HANDLE_VALUE is a pointer cast, which
// cannot be a template constant argument.
template <typename T, typename Close, T Invalid()>
class UniqueAny {
public:
    UniqueAny() = default;
    explicit UniqueAny(T value) : m_value(value) {}
    ~UniqueAny() { reset(); }
    UniqueAny(const UniqueAny&) = delete;
    UniqueAny& operator=(const UniqueAny&) = delete;
    // The source is left at its sentinel, so only the new owner closes the value.
    UniqueAny(UniqueAny&& other) noexcept : m_value(other.release()) {}
    UniqueAny& operator=(UniqueAny&& other) noexcept
    {
        if (this != &other) reset(other.release());
        return *this;
    }

    T get() const { return m_value; }
    // For UniqueFile, null counts as held and only INVALID_HANDLE_VALUE as empty, so each alias
    // must use the sentinel its creating call really returns.
    explicit operator bool() const { return m_value != Invalid(); }
    // Releases the current value and hands out its storage, for out-parameters.
    T* put()
    {
        // The old value is closed first, so a callee that writes the slot does not leak it.
        reset();
        return &m_value;
    }
    T release() { return std::exchange(m_value, Invalid()); }
    void reset(T value = Invalid())
    {
        // The new value is stored before the old one is closed, so the wrapper never holds a value
        // that Close has already released.
        T old = std::exchange(m_value, value);
        if (old != Invalid()) Close()(old);
    }

private:
    T m_value = Invalid();
};

namespace handles_detail {
template <typename T> constexpr T Null() { return nullptr; }
// A function, as Invalid requires; CreateFileW and FindFirstFileW report failure with this value,
// not with null.
inline HANDLE InvalidFile() { return INVALID_HANDLE_VALUE; }
struct CloseHandleFn { void operator()(HANDLE h) const { ::CloseHandle(h); } };
struct FindCloseFn { void operator()(HANDLE h) const { ::FindClose(h); } };
struct RegCloseKeyFn { void operator()(HKEY h) const { ::RegCloseKey(h); } };
struct FreeLibraryFn { void operator()(HMODULE h) const { ::FreeLibrary(h); } };
struct DeleteObjectFn { void operator()(HGDIOBJ h) const { ::DeleteObject(h); } };
struct DeleteDcFn { void operator()(HDC h) const { ::DeleteDC(h); } };
struct DestroyWindowFn { void operator()(HWND h) const { ::DestroyWindow(h); } };
struct LocalFreeFn { void operator()(HLOCAL h) const { ::LocalFree(h); } };
struct UnmapViewFn { void operator()(void* p) const { ::UnmapViewOfFile(p); } };
struct FreeSidFn { void operator()(PSID p) const { ::FreeSid(p); } };
}  // namespace handles_detail

using UniqueHandle = UniqueAny<HANDLE, handles_detail::CloseHandleFn, handles_detail::Null<HANDLE>>;
using UniqueFile = UniqueAny<HANDLE, handles_detail::CloseHandleFn, handles_detail::InvalidFile>;
using UniqueSnapshot = UniqueFile;  // tool-help snapshots fail with INVALID_HANDLE_VALUE too
using UniqueFind = UniqueAny<HANDLE, handles_detail::FindCloseFn, handles_detail::InvalidFile>;
using UniqueHkey = UniqueAny<HKEY, handles_detail::RegCloseKeyFn, handles_detail::Null<HKEY>>;
using UniqueHmodule = UniqueAny<HMODULE, handles_detail::FreeLibraryFn, handles_detail::Null<HMODULE>>;
using UniqueGdiObject = UniqueAny<HGDIOBJ, handles_detail::DeleteObjectFn, handles_detail::Null<HGDIOBJ>>;
using UniqueMemoryDc = UniqueAny<HDC, handles_detail::DeleteDcFn, handles_detail::Null<HDC>>;
using UniqueWindow = UniqueAny<HWND, handles_detail::DestroyWindowFn, handles_detail::Null<HWND>>;
using UniqueLocal = UniqueAny<HLOCAL, handles_detail::LocalFreeFn, handles_detail::Null<HLOCAL>>;
using UniqueMapView = UniqueAny<void*, handles_detail::UnmapViewFn, handles_detail::Null<void*>>;
using UniqueSid = UniqueAny<PSID, handles_detail::FreeSidFn, handles_detail::Null<PSID>>;  // AllocateAndInitializeSid's

// Heap strings and buffers of the runtime heap (malloc/free), owned locally.
struct FreeDeleter {
    // unique_ptr calls this only for a non-null pointer.
    void operator()(void* p) const { std::free(p); }
};
using UniqueWStr = std::unique_ptr<wchar_t, FreeDeleter>;
using UniqueStr = std::unique_ptr<char, FreeDeleter>;
template <typename T> using UniqueHeap = std::unique_ptr<T, FreeDeleter>;

// GetDC/ReleaseDC for one scope.
class WindowDc {
public:
    // GetDC can fail and return null; the destructor releases only a DC it actually got.
    explicit WindowDc(HWND window) : m_window(window), m_dc(::GetDC(window)) {}
    ~WindowDc()
    {
        if (m_dc) ::ReleaseDC(m_window, m_dc);
    }
    WindowDc(const WindowDc&) = delete;
    WindowDc& operator=(const WindowDc&) = delete;
    HDC get() const { return m_dc; }

private:
    HWND m_window;
    HDC m_dc;
};

// BeginPaint/EndPaint for one WM_PAINT.
class PaintScope {
public:
    // BeginPaint fills m_paint, which EndPaint needs again, so both stay in this one object for
    // the handler's scope.
    explicit PaintScope(HWND window) : m_window(window) { m_dc = ::BeginPaint(window, &m_paint); }
    ~PaintScope() { ::EndPaint(m_window, &m_paint); }
    PaintScope(const PaintScope&) = delete;
    PaintScope& operator=(const PaintScope&) = delete;
    HDC dc() const { return m_dc; }
    const PAINTSTRUCT& info() const { return m_paint; }

private:
    HWND m_window;
    PAINTSTRUCT m_paint{};
    HDC m_dc = nullptr;
};

// SelectObject that puts the previous object back.
class SelectScope {
public:
    // Destroyed before the object it selected: GDI cannot delete an object that is still selected,
    // so declare the scope after that object's owner.
    SelectScope(HDC dc, HGDIOBJ object) : m_dc(dc), m_old(::SelectObject(dc, object)) {}
    ~SelectScope()
    {
        if (m_old) ::SelectObject(m_dc, m_old);
    }
    SelectScope(const SelectScope&) = delete;
    SelectScope& operator=(const SelectScope&) = delete;

private:
    HDC m_dc;
    HGDIOBJ m_old;
};
