/*
 * Implements the null-safe helpers for heap strings: lengths, copies, comparisons, the ".exe"
 * test, concatenation and code-page conversions. A null input gives 0, false or null instead of
 * being read. Every new string comes from malloc or calloc and is released by the caller with
 * free. The comparisons test pointer identity and null before any content is read. Each conversion
 * asks the system for the size first, then converts into a zeroed buffer one unit longer.
 */
#include "base/text/strings.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <cwchar>

namespace {

// Only A-Z are lowered; any other unit, non-ASCII letters included, is returned unchanged, so the
// case-insensitive helpers fold ASCII alone.
wchar_t AsciiLower(wchar_t c)
{
    return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c;
}

}  // namespace

size_t StrLength(const char* text)
{
    return text ? std::strlen(text) : 0;
}

size_t WStrLength(const wchar_t* text)
{
    return text ? std::wcslen(text) : 0;
}

char* StrDup(const char* text)
{
    if (!text) return nullptr;
    // The +1 takes the terminator, so one memcpy copies the whole string.
    size_t bytes = std::strlen(text) + 1;
    char* copy = static_cast<char*>(std::malloc(bytes));
    if (copy) std::memcpy(copy, text, bytes);
    return copy;
}

wchar_t* WStrDup(const wchar_t* text)
{
    return text ? WStrDupN(text, std::wcslen(text)) : nullptr;
}

wchar_t* WStrDupN(const wchar_t* text, size_t count)
{
    if (!text) return nullptr;
    // Never read past the terminator of a text shorter than count.
    count = wcsnlen(text, count);
    // The allocation needs (count + 1) * sizeof(wchar_t) bytes; a count this large would wrap that
    // product to a small size, so null is returned instead.
    if (count >= SIZE_MAX / sizeof(wchar_t)) return nullptr;
    wchar_t* copy = static_cast<wchar_t*>(std::malloc(sizeof(wchar_t) * (count + 1)));
    if (!copy) return nullptr;
    std::memcpy(copy, text, sizeof(wchar_t) * count);
    copy[count] = 0;
    return copy;
}

bool WStrEqual(const wchar_t* a, const wchar_t* b)
{
    // The same pointer, two nulls included, is equal before anything is dereferenced.
    if (a == b) return true;
    if (!a || !b) return false;
    return std::wcscmp(a, b) == 0;
}

bool WStrEqualNoCase(const wchar_t* a, const wchar_t* b)
{
    if (a == b) return true;
    if (!a || !b) return false;
    // Terminators are compared too: "Ab" and "aB" reach NUL together and return true, while "ab"
    // and "abc" differ at the NUL of the shorter one.
    for (;; ++a, ++b) {
        if (AsciiLower(*a) != AsciiLower(*b)) return false;
        if (!*a) return true;
    }
}

bool WStrStartsWith(const wchar_t* text, const wchar_t* prefix)
{
    if (text == prefix) return true;
    if (!text || !prefix) return false;
    // The loop ends at the prefix's terminator; a shorter text fails on its own NUL, so nothing
    // past it is read (text "ab", prefix "abc": NUL != 'c').
    for (; *prefix; ++text, ++prefix) {
        if (*text != *prefix) return false;
    }
    return true;
}

bool HasExeExtension(const wchar_t* path)
{
    size_t length = WStrLength(path);
    // Null has length 0; "C:\A.EXE" has length 8, so the tail starts at index 4.
    if (length < 4) return false;
    const wchar_t* tail = path + length - 4;
    return tail[0] == L'.' && AsciiLower(tail[1]) == L'e' && AsciiLower(tail[2]) == L'x' && AsciiLower(tail[3]) == L'e';
}

wchar_t* WStrConcat(const wchar_t* a, const wchar_t* b, const wchar_t* c)
{
    size_t la = WStrLength(a), lb = WStrLength(b), lc = WStrLength(c);
    wchar_t* result = static_cast<wchar_t*>(std::malloc(sizeof(wchar_t) * (la + lb + lc + 1)));
    if (!result) return nullptr;
    if (la) std::memcpy(result, a, sizeof(wchar_t) * la);
    if (lb) std::memcpy(result + la, b, sizeof(wchar_t) * lb);
    if (lc) std::memcpy(result + la + lb, c, sizeof(wchar_t) * lc);
    result[la + lb + lc] = 0;
    return result;
}

char* ToMultiByte(const wchar_t* text, UINT codePage)
{
    if (!text) return nullptr;
    // -1 converts the terminator too; one more zero byte of room follows it.
    int bytes = WideCharToMultiByte(codePage, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0 || bytes == INT_MAX) return nullptr;
    // calloc zeroes the spare byte behind the terminator.
    char* result = static_cast<char*>(std::calloc(static_cast<size_t>(bytes) + 1, 1));
    if (!result) return nullptr;
    if (WideCharToMultiByte(codePage, 0, text, -1, result, bytes, nullptr, nullptr) <= 0) {
        std::free(result);
        return nullptr;
    }
    return result;
}

wchar_t* ToWide(const char* text, UINT codePage)
{
    if (!text) return nullptr;
    int units = MultiByteToWideChar(codePage, 0, text, -1, nullptr, 0);
    if (units <= 0 || units == INT_MAX) return nullptr;
    // The count is in wchar_t units; calloc leaves one zeroed unit behind the terminator.
    wchar_t* result = static_cast<wchar_t*>(std::calloc(static_cast<size_t>(units) + 1, sizeof(wchar_t)));
    if (!result) return nullptr;
    if (MultiByteToWideChar(codePage, 0, text, -1, result, units) <= 0) {
        std::free(result);
        return nullptr;
    }
    return result;
}
