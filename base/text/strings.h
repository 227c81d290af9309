#pragma once
// Null-safe helpers for the program's heap strings: NUL-terminated UTF-16 (or narrow) text
// allocated with malloc and released by the caller with free. A null pointer means "no
// string"; every function that returns a new string returns null for a null input and
// when memory is exhausted.
#include <windows.h>
#include <cstddef>

size_t StrLength(const char* text);      // 0 for null
size_t WStrLength(const wchar_t* text);  // 0 for null

char* StrDup(const char* text);
wchar_t* WStrDup(const wchar_t* text);
// New string of the first count units (stops early at the terminator of a shorter text).
wchar_t* WStrDupN(const wchar_t* text, size_t count);

// Same pointer (two nulls included) is equal; exactly one null is unequal.
bool WStrEqual(const wchar_t* a, const wchar_t* b);
// As WStrEqual, ignoring the case of the ASCII letters A-Z only.
bool WStrEqualNoCase(const wchar_t* a, const wchar_t* b);
// Case-sensitive; an empty prefix matches every non-null text.
bool WStrStartsWith(const wchar_t* text, const wchar_t* prefix);
// The path is at least four units long and ends in ".exe", ASCII case ignored.
bool HasExeExtension(const wchar_t* path);

// New string of the parts in order; a null part counts as empty.
wchar_t* WStrConcat(const wchar_t* a, const wchar_t* b, const wchar_t* c = nullptr);

// Conversions in an explicit code page (CP_ACP, CP_UTF8). Null for null input or when the
// system reports a failed conversion. The result has one spare zero unit behind its terminator.
char* ToMultiByte(const wchar_t* text, UINT codePage);
wchar_t* ToWide(const char* text, UINT codePage);
