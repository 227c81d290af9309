/*
 * Formats printf-style text into a caller's buffer of either character width. FormatInto walks the
 * format, parses each directive's flags, width, precision and size into a Directive, reads the
 * matching argument and hands it to a Put helper, which writes through a Sink. The Sink stores
 * what fits and counts the rest. FormatBuffer formats from a copy of the va_list, so FormatWStrV
 * can try a stack buffer first and then format the same arguments again into larger heap buffers.
 */
#include "base/text/format.h"

#include <windows.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <type_traits>

// Our own formatter: the C runtimes of mingw and Windows disagree on %s in wide formats and on
// null strings, and the uninstall report depends on "(null)" for a missing text.
namespace {

// A result of up to 255 units plus its terminator fits this first stack attempt and needs no heap
// retry.
constexpr size_t kFirstAttemptUnits = 256;

// Collects output into a fixed buffer, counting what would have been written beyond it.
template <typename Ch>
class Sink {
public:
    Sink(Ch* buffer, size_t size) : m_buffer(buffer), m_size(size) {}
    void Put(Ch c)
    {
        // The last slot is kept for the terminator: with size 4, units 0 to 2 are stored and a
        // fourth Put is only counted.
        if (m_written + 1 < m_size) m_buffer[m_written] = c;
        ++m_written;
    }
    void Repeat(Ch c, size_t count)
    {
        for (size_t i = 0; i < count; ++i) Put(c);
    }
    // Terminates the text and returns the units written, or -1 when it did not fit.
    int Finish()
    {
        // Needs m_size of at least one, which FormatBuffer checks. On overflow the terminator goes
        // in the last slot, so the buffer always ends as a terminated prefix. A count above
        // INT_MAX also reports -1 because the result is an int.
        size_t end = m_written < m_size ? m_written : m_size - 1;
        m_buffer[end] = 0;
        if (m_written >= m_size || m_written > static_cast<size_t>(INT_MAX)) return -1;
        return static_cast<int>(m_written);
    }

private:
    Ch* m_buffer;
    size_t m_size;
    size_t m_written = 0;
};

// Length modifier read from the format: Pointer covers z, t and a bare I, I64 maps to LongLong,
// and LongDouble only changes how a floating argument is read.
enum class Size { Default, Char, Short, Long, LongLong, Pointer, IntMax, LongDouble, Wide };

struct Directive {
    bool left = false;
    bool plus = false;
    bool space = false;
    bool alternate = false;
    bool zero = false;
    int width = 0;
    int precision = -1;  // -1: none given
    Size size = Size::Default;
};

template <typename Ch>
void PutPadded(Sink<Ch>& out, const Directive& directive, size_t length, const Ch* text)
{
    // Padding is width minus length when positive: width 5 and "ab" give three spaces, before the
    // text unless left-aligned. The 0 flag has no effect on text.
    size_t pad = directive.width > 0 && static_cast<size_t>(directive.width) > length ? directive.width - length : 0;
    if (!directive.left) out.Repeat(Ch(' '), pad);
    for (size_t i = 0; i < length; ++i) out.Put(text[i]);
    if (directive.left) out.Repeat(Ch(' '), pad);
}

size_t Length(const char* s, int precision)
{
    // With a precision, at most that many units are read, so the text need not be terminated
    // within them: %.3s of "abcdef" reads three.
    if (precision < 0) return std::strlen(s);
    return strnlen(s, static_cast<size_t>(precision));
}
size_t Length(const wchar_t* s, int precision)
{
    if (precision < 0) return std::wcslen(s);
    return wcsnlen(s, static_cast<size_t>(precision));
}

// A string of the format's own width, "(null)" for a null pointer.
template <typename Ch>
void PutString(Sink<Ch>& out, const Directive& directive, const Ch* text)
{
    static const Ch kNull[] = {'(', 'n', 'u', 'l', 'l', ')', 0};
    // The null text honours precision as well: %.2s of a null pointer prints "(n".
    if (!text) text = kNull;
    PutPadded(out, directive, Length(text, directive.precision), text);
}

int ConvertAnsi(const char* text, int length, wchar_t* out, int capacity)
{
    return MultiByteToWideChar(CP_ACP, 0, text, length, out, capacity);
}
int ConvertAnsi(const wchar_t* text, int length, char* out, int capacity)
{
    return WideCharToMultiByte(CP_ACP, 0, text, length, out, capacity, nullptr, nullptr);
}

// A string of either width; one of the other width is converted with the ANSI code page
// (an unconvertible one contributes only its padding).
template <typename Ch, typename Arg>
void PutText(Sink<Ch>& out, const Directive& directive, const Arg* text)
{
    if constexpr (std::is_same_v<Ch, Arg>) {
        PutString(out, directive, text);
    } else {
        if (!text) return PutString<Ch>(out, directive, nullptr);
        // Precision has already limited the source length, so it is cleared to keep it from
        // cutting the converted text, whose unit count can differ from the source's.
        Directive whole = directive;
        whole.precision = -1;
        size_t length = Length(text, directive.precision);
        // The first conversion call, with no output buffer, asks for the converted length; the
        // converted text has no terminator, so PutPadded is given that exact count.
        int units = length == 0 || length > INT_MAX ? 0 : ConvertAnsi(text, static_cast<int>(length), nullptr, 0);
        Ch* converted = units > 0 ? static_cast<Ch*>(std::malloc(sizeof(Ch) * units)) : nullptr;
        if (converted) ConvertAnsi(text, static_cast<int>(length), converted, units);
        PutPadded<Ch>(out, whole, converted ? static_cast<size_t>(units) : 0, converted);
        std::free(converted);
    }
}

// One unit of either width.
template <typename Ch, typename Arg>
void PutChar(Sink<Ch>& out, const Directive& directive, Arg unit)
{
    // A single unit is never cut, so precision is dropped; a unit of the other width goes through
    // PutText as a one-unit string and is converted with the ANSI code page.
    Directive whole = directive;
    whole.precision = -1;
    if constexpr (std::is_same_v<Ch, Arg>) {
        PutPadded(out, whole, 1, &unit);
    } else {
        const Arg text[2] = {unit, 0};
        PutText(out, whole, text);
    }
}

template <typename Ch>
void PutInteger(Sink<Ch>& out, const Directive& directive, uint64_t magnitude, bool negative, unsigned base, bool upper,
                bool isSigned)
{
    const char* digitsOf = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    char digits[24];
    int count = 0;
    // Digits are gathered lowest first and printed backwards; a zero magnitude yields no digits,
    // so the default precision of 1 supplies the single 0, and %.0d of 0 prints nothing.
    for (uint64_t v = magnitude; v != 0; v /= base) digits[count++] = digitsOf[v % base];
    int precision = directive.precision < 0 ? 1 : directive.precision;
    int zeros = precision > count ? precision - count : 0;
    // With # in octal one leading zero is forced unless precision already added zeros: 8 prints as
    // 010.
    if (base == 8 && directive.alternate && zeros == 0 && (count == 0 || digits[count - 1] != '0')) zeros = 1;

    char prefix[2];
    int prefixLength = 0;
    if (isSigned) {
        if (negative) prefix[prefixLength++] = '-';
        else if (directive.plus) prefix[prefixLength++] = '+';
        else if (directive.space) prefix[prefixLength++] = ' ';
    } else if (base == 16 && directive.alternate && magnitude != 0) {
        prefix[prefixLength++] = '0';
        prefix[prefixLength++] = upper ? 'X' : 'x';
    }

    size_t body = static_cast<size_t>(prefixLength) + zeros + count;
    size_t pad = directive.width > 0 && static_cast<size_t>(directive.width) > body ? directive.width - body : 0;
    // Zero padding goes after the sign or prefix and is dropped with left alignment or an explicit
    // precision: %05d of -42 gives "-0042", while %5.3d gives " -042".
    bool zeroPad = directive.zero && !directive.left && directive.precision < 0;
    if (!directive.left && !zeroPad) out.Repeat(Ch(' '), pad);
    for (int i = 0; i < prefixLength; ++i) out.Put(Ch(prefix[i]));
    if (zeroPad) out.Repeat(Ch('0'), pad);
    out.Repeat(Ch('0'), zeros);
    for (int i = count - 1; i >= 0; --i) out.Put(Ch(digits[i]));
    if (directive.left) out.Repeat(Ch(' '), pad);
}

// Floating-point conversions go through the runtime's narrow formatter, one value at a time.
template <typename Ch>
void PutFloat(Sink<Ch>& out, const Directive& directive, char conversion, double value)
{
    // The parsed flags are rebuilt into a narrow format with * for width and precision, which are
    // then passed as arguments; the runtime does the padding itself, so its output is copied as it
    // stands.
    char format[32];
    char* p = format;
    *p++ = '%';
    if (directive.left) *p++ = '-';
    if (directive.plus) *p++ = '+';
    if (directive.space) *p++ = ' ';
    if (directive.alternate) *p++ = '#';
    if (directive.zero) *p++ = '0';
    *p++ = '*';
    *p++ = '.';
    *p++ = '*';
    *p++ = conversion;
    *p = 0;
    int precision = directive.precision < 0 ? 6 : directive.precision;
    int needed = std::snprintf(nullptr, 0, format, directive.width, precision, value);
    if (needed <= 0) return;
    char* text = static_cast<char*>(std::malloc(static_cast<size_t>(needed) + 1));
    if (!text) return;
    std::snprintf(text, static_cast<size_t>(needed) + 1, format, directive.width, precision, value);
    // Each byte goes through unsigned char so a byte above 127 widens without sign extension.
    for (int i = 0; i < needed; ++i) out.Put(Ch(static_cast<unsigned char>(text[i])));
    std::free(text);
}

// Reads a signed integer argument of the given size.
int64_t SignedArg(va_list& args, Size size)
{
    switch (size) {
    // Char and short arguments arrive promoted to int, so they are read as int and narrowed: %hhd
    // of 300 prints 44.
    case Size::Char: return static_cast<signed char>(va_arg(args, int));
    case Size::Short: return static_cast<short>(va_arg(args, int));
    case Size::Long: return va_arg(args, long);
    case Size::LongLong: return va_arg(args, long long);
    case Size::Pointer: return va_arg(args, intptr_t);
    case Size::IntMax: return va_arg(args, intmax_t);
    default: return va_arg(args, int);
    }
}

uint64_t UnsignedArg(va_list& args, Size size)
{
    switch (size) {
    case Size::Char: return static_cast<unsigned char>(va_arg(args, unsigned));
    case Size::Short: return static_cast<unsigned short>(va_arg(args, unsigned));
    case Size::Long: return va_arg(args, unsigned long);
    case Size::LongLong: return va_arg(args, unsigned long long);
    case Size::Pointer: return va_arg(args, uintptr_t);
    case Size::IntMax: return va_arg(args, uintmax_t);
    default: return va_arg(args, unsigned);
    }
}

template <typename Ch>
bool IsDigit(Ch c)
{
    return c >= Ch('0') && c <= Ch('9');
}

// Reads a decimal width or precision, saturating at INT_MAX.
template <typename Ch>
int ReadNumber(const Ch*& p)
{
    int value = 0;
    // Once value exceeds (INT_MAX - 9) / 10 the next digit could overflow, so it pins at INT_MAX
    // and stays there for the remaining digits.
    for (; IsDigit(*p); ++p) value = value > (INT_MAX - 9) / 10 ? INT_MAX : value * 10 + (*p - Ch('0'));
    return value;
}

template <typename Ch>
int FormatInto(Ch* buffer, size_t size, const Ch* format, va_list& args)
{
    constexpr bool kWideFormat = sizeof(Ch) == sizeof(wchar_t);
    Sink<Ch> out(buffer, size);
    const Ch* p = format;
    while (*p) {
        if (*p != Ch('%')) {
            out.Put(*p++);
            continue;
        }
        // start keeps the position of the % so an unknown directive can be copied back whole.
        const Ch* start = p++;
        Directive directive;
        for (;; ++p) {
            if (*p == Ch('-')) directive.left = true;
            else if (*p == Ch('+')) directive.plus = true;
            else if (*p == Ch(' ')) directive.space = true;
            else if (*p == Ch('#')) directive.alternate = true;
            else if (*p == Ch('0')) directive.zero = true;
            else break;
        }
        if (*p == Ch('*')) {
            int width = va_arg(args, int);
            // A negative * width means left alignment with its magnitude; INT_MIN has no positive
            // counterpart and becomes INT_MAX.
            if (width < 0) {
                directive.left = true;
                width = width == INT_MIN ? INT_MAX : -width;
            }
            directive.width = width;
            ++p;
        } else {
            directive.width = ReadNumber(p);
        }
        if (*p == Ch('.')) {
            ++p;
            directive.precision = 0;
            if (*p == Ch('*')) {
                int precision = va_arg(args, int);
                // A negative * precision counts as none given, while a '.' with no digits means
                // precision 0.
                directive.precision = precision < 0 ? -1 : precision;
                ++p;
            } else {
                directive.precision = ReadNumber(p);
            }
        }
        if (*p == Ch('h')) {
            ++p;
            directive.size = Size::Short;
            if (*p == Ch('h')) {
                ++p;
                directive.size = Size::Char;
            }
        } else if (*p == Ch('l')) {
            ++p;
            directive.size = Size::Long;
            if (*p == Ch('l')) {
                ++p;
                directive.size = Size::LongLong;
            }
        } else if (*p == Ch('w')) {
            ++p;
            directive.size = Size::Wide;
        } else if (*p == Ch('L')) {
            ++p;
            directive.size = Size::LongDouble;
        } else if (*p == Ch('z') || *p == Ch('t')) {
            ++p;
            directive.size = Size::Pointer;
        } else if (*p == Ch('j')) {
            ++p;
            directive.size = Size::IntMax;
        } else if (*p == Ch('I')) {
            ++p;
            if (p[0] == Ch('6') && p[1] == Ch('4')) {
                p += 2;
                directive.size = Size::LongLong;
            } else if (p[0] == Ch('3') && p[1] == Ch('2')) {
                // I32 is consumed and leaves the default int size.
                p += 2;
            } else {
                directive.size = Size::Pointer;
            }
        }

        Ch conversion = *p;
        // A format ending inside a directive leaves conversion zero and p on the terminator, so
        // the default case copies the partial directive and the outer loop ends.
        if (conversion) ++p;
        switch (conversion) {
        case Ch('d'):
        case Ch('i'): {
            int64_t value = SignedArg(args, directive.size);
            // The magnitude is negated in unsigned arithmetic, so INT64_MIN converts without
            // signed overflow.
            uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
            PutInteger(out, directive, magnitude, value < 0, 10, false, true);
            break;
        }
        case Ch('u'): PutInteger(out, directive, UnsignedArg(args, directive.size), false, 10, false, false); break;
        case Ch('o'): PutInteger(out, directive, UnsignedArg(args, directive.size), false, 8, false, false); break;
        case Ch('x'): PutInteger(out, directive, UnsignedArg(args, directive.size), false, 16, false, false); break;
        case Ch('X'): PutInteger(out, directive, UnsignedArg(args, directive.size), false, 16, true, false); break;
        case Ch('p'): {
            Directive pointer = directive;
            // A pointer always shows all its hex digits in upper case, 16 on a 64-bit build, and #
            // is ignored.
            pointer.precision = static_cast<int>(2 * sizeof(void*));
            pointer.alternate = false;
            PutInteger(out, pointer, reinterpret_cast<uintptr_t>(va_arg(args, void*)), false, 16, true, false);
            break;
        }
        case Ch('c'):
        case Ch('C'): {
            // %c is a unit of the format's own width; %hc narrow, %lc/%wc wide, %C the other width.
            bool wide = conversion == Ch('c') ? kWideFormat : !kWideFormat;
            if (directive.size == Size::Short) wide = false;
            if (directive.size == Size::Long || directive.size == Size::Wide) wide = true;
            // A character argument arrives promoted to int, so it is read as unsigned and
            // truncated to the chosen width.
            unsigned value = va_arg(args, unsigned);
            if (wide) PutChar(out, directive, static_cast<wchar_t>(value));
            else PutChar(out, directive, static_cast<char>(value));
            break;
        }
        case Ch('s'):
        case Ch('S'): {
            bool wide = conversion == Ch('s') ? kWideFormat : !kWideFormat;
            if (directive.size == Size::Short) wide = false;
            if (directive.size == Size::Long || directive.size == Size::Wide) wide = true;
            if (wide) PutText(out, directive, va_arg(args, const wchar_t*));
            else PutText(out, directive, va_arg(args, const char*));
            break;
        }
        case Ch('f'):
        case Ch('F'):
        case Ch('e'):
        case Ch('E'):
        case Ch('g'):
        case Ch('G'):
        case Ch('a'):
        case Ch('A'): {
            double value = directive.size == Size::LongDouble ? static_cast<double>(va_arg(args, long double))
                                                         : va_arg(args, double);
            PutFloat(out, directive, static_cast<char>(conversion), value);
            break;
        }
        case Ch('n'):
            // Writing through an argument pointer is never wanted here: consume it, write nothing.
            (void)va_arg(args, void*);
            break;
        // %% reads no argument and ignores any flags or width parsed before it.
        case Ch('%'): out.Put(Ch('%')); break;
        default:
            // Unknown or cut-off conversion: copied as it stands.
            for (const Ch* q = start; q < p; ++q) out.Put(*q);
            break;
        }
    }
    return out.Finish();
}

template <typename Ch>
int FormatBuffer(Ch* buffer, size_t size, const Ch* format, va_list args)
{
    if (!buffer || size == 0) return -1;
    // A null format still leaves an empty terminated buffer along with the -1.
    if (!format) {
        buffer[0] = 0;
        return -1;
    }
    va_list copy;
    // Formatting consumes only the copy, so the caller's va_list stays at its start and
    // FormatWStrV can pass the same args to each retry.
    va_copy(copy, args);
    int result = FormatInto<Ch>(buffer, size, format, copy);
    va_end(copy);
    return result;
}

}  // namespace

int FormatWBuffer(wchar_t* buffer, size_t size, const wchar_t* format, va_list args)
{
    return FormatBuffer(buffer, size, format, args);
}

int FormatABuffer(char* buffer, size_t size, const char* format, va_list args)
{
    return FormatBuffer(buffer, size, format, args);
}

wchar_t* FormatWStrV(const wchar_t* format, va_list args)
{
    // A null format must return here: FormatWBuffer's -1 for it would otherwise be taken as text
    // too long for the stack.
    if (!format) return nullptr;
    wchar_t scratch[kFirstAttemptUnits];
    int count = FormatWBuffer(scratch, kFirstAttemptUnits, format, args);
    if (count >= 0) {
        // The stack result is copied to the heap with exactly count + 1 units, terminator
        // included.
        wchar_t* copy = static_cast<wchar_t*>(std::malloc(sizeof(wchar_t) * (count + 1)));
        if (copy) std::memcpy(copy, scratch, sizeof(wchar_t) * (count + 1));
        return copy;
    }
    // Too long for the stack: grow by half each time (256, 384, 576, ...) on the heap.
    size_t size = kFirstAttemptUnits;
    for (;;) {
        // Each failed try frees its buffer and formats again from the start; the loop gives null
        // once the size would pass INT_MAX, since the count must fit an int.
        size = size / 2 * 3;
        if (size > static_cast<size_t>(INT_MAX)) return nullptr;
        wchar_t* heap = static_cast<wchar_t*>(std::calloc(size, sizeof(wchar_t)));
        if (!heap) return nullptr;
        if (FormatWBuffer(heap, size, format, args) >= 0) return heap;
        std::free(heap);
    }
}

wchar_t* FormatWStr(const wchar_t* format, ...)
{
    va_list args;
    va_start(args, format);
    wchar_t* result = FormatWStrV(format, args);
    va_end(args);
    return result;
}
