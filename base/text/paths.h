#pragma once
// Path arithmetic on heap strings: both '\' and '/' separate components when a path is taken
// apart, '\' is written when one is put together. Returned strings belong to the caller (free).
#include <windows.h>

bool IsPathSeparator(wchar_t c);
// Points into path just after its last separator (the start when it has none).
const wchar_t* PathFileName(const wchar_t* path);
// Points at the last dot of the last component (a leading dot of the whole string is never one),
// or at the terminating NUL when there is no extension.
const wchar_t* PathExtension(const wchar_t* path);
// "." for a bare name, the root for a rooted file ("\", "C:\"), an UNC-like "\\x" whole,
// otherwise everything before the last separator.
wchar_t* PathParent(const wchar_t* path);
// directory + one backslash + name; a leading separator of name is dropped; null directory gives name.
wchar_t* PathJoin(const wchar_t* directory, const wchar_t* name);
// Full, long form; a short form or the "\\?\" prefix when the long form exceeds MAX_PATH.
wchar_t* PathNormalize(const wchar_t* path);
