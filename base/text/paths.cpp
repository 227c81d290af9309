#include "base/text/paths.h"

#include <cstdlib>
#include <cstring>

#include "base/text/strings.h"
#include "base/win/handles.h"

namespace {
constexpr size_t kMaxPathUnits = MAX_PATH;  // 260 units, terminator included
const wchar_t kLongPathPrefix[] = L"\\\\?\\";

// Result of one of the Get*PathNameW calls: null when the call reports 0 or the text changed
// size between the size query and the fetch.
using PathFetch = DWORD(WINAPI*)(const wchar_t*, wchar_t*, DWORD);

wchar_t* FetchPath(PathFetch fetch, const wchar_t* path, DWORD* units)
{
    DWORD needed = fetch(path, nullptr, 0);
    if (needed == 0) return nullptr;
    auto* buffer = static_cast<wchar_t*>(calloc(needed + 1, sizeof(wchar_t)));
    if (!buffer) return nullptr;
    DWORD written = fetch(path, buffer, needed + 1);
    if (written == 0 || written > needed) {
        free(buffer);
        return nullptr;
    }
    *units = written + 1;
    return buffer;
}

DWORD WINAPI FullPathName(const wchar_t* path, wchar_t* buffer, DWORD size)
{
    return GetFullPathNameW(path, size, buffer, nullptr);
}
}  // namespace

bool IsPathSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

const wchar_t* PathFileName(const wchar_t* path)
{
    if (!path) return nullptr;
    const wchar_t* name = path;
    for (const wchar_t* p = path; *p; ++p) {
        if (IsPathSeparator(*p)) name = p + 1;
    }
    return name;
}

const wchar_t* PathExtension(const wchar_t* path)
{
    if (!path) return nullptr;
    const wchar_t* name = PathFileName(path);
    const wchar_t* dot = nullptr;
    const wchar_t* p = name;
    for (; *p; ++p) {
        if (*p == L'.' && p != path) dot = p;
    }
    return dot ? dot : p;
}

wchar_t* PathParent(const wchar_t* path)
{
    if (!path) return nullptr;
    size_t f = static_cast<size_t>(PathFileName(path) - path);
    if (f == 0) return WStrDup(L".");
    if (f == 1) return WStrDupN(path, 1);
    if (f == 3 && path[1] == L':') return WStrDupN(path, 3);
    if (f == 2 && path[0] == L'\\' && path[1] == L'\\') return WStrDup(path);
    return WStrDupN(path, f - 1);
}

wchar_t* PathJoin(const wchar_t* directory, const wchar_t* name)
{
    if (!name) name = L"";
    if (IsPathSeparator(*name)) ++name;
    // An empty directory is treated like none: joining must not turn a name into a path
    // from the root of the current drive.
    if (!directory || !*directory) return WStrDup(name);
    size_t length = wcslen(directory);
    bool hasSeparator = IsPathSeparator(directory[length - 1]);
    return WStrConcat(directory, hasSeparator ? L"" : L"\\", name);
}

wchar_t* PathNormalize(const wchar_t* path)
{
    if (!path) return nullptr;
    DWORD fullUnits = 0;
    UniqueWStr full(FetchPath(FullPathName, path, &fullUnits));
    if (!full) return WStrDup(path);

    DWORD longUnits = 0;
    UniqueWStr longForm(FetchPath(GetLongPathNameW, full.get(), &longUnits));
    if (!longForm) return full.release();
    if (longUnits <= kMaxPathUnits) return longForm.release();

    // Too long for MAX_PATH: prefer the short form, with the real last name where it fits.
    DWORD shortUnits = 0;
    UniqueWStr shortForm(FetchPath(GetShortPathNameW, full.get(), &shortUnits));
    if (shortForm && shortUnits <= kMaxPathUnits) {
        size_t directoryUnits = static_cast<size_t>(PathFileName(shortForm.get()) - shortForm.get());
        const wchar_t* lastName = PathFileName(longForm.get());
        if (directoryUnits + wcslen(lastName) < kMaxPathUnits) {
            shortForm.get()[directoryUnits] = L'\0';
            return WStrConcat(shortForm.get(), lastName);
        }
        return shortForm.release();
    }
    if (WStrStartsWith(longForm.get(), kLongPathPrefix)) return longForm.release();
    return WStrConcat(kLongPathPrefix, longForm.get());
}
