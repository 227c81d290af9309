#pragma once
// printf-style formatting with the program's own formatter, so every build formats alike:
// %s takes a UTF-16 string in a wide format and a narrow string in a narrow format (%ls and
// %hs name the width explicitly, %S the other one); a null string is written as "(null)".
// Conversions: %d %i %u %x %X %o %c %s %p %f %e %g %%, flags "-+ #0", width and precision
// (also *), sizes h hh l ll I64 I32 I z j t.
#include <cstdarg>
#include <cstddef>

// New heap string with the formatted text; null when memory is exhausted.
wchar_t* FormatWStr(const wchar_t* format, ...);
wchar_t* FormatWStrV(const wchar_t* format, va_list args);

// Formats into buffer of size units. Returns the units written (without the terminator), or -1
// when the text did not fit; the buffer then holds the truncated text, terminated. Size 0 or a
// null buffer or format: -1 and nothing written.
int FormatWBuffer(wchar_t* buffer, size_t size, const wchar_t* format, va_list args);
// Narrow counterpart; size in bytes.
int FormatABuffer(char* buffer, size_t size, const char* format, va_list args);
