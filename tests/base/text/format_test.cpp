/*
 * Tests the project's printf-style formatters through small variadic wrappers that turn test
 * arguments into a va_list. W uses the allocating wide formatter, A and ABuffer the narrow
 * fixed-buffer one, and WBuffer the wide fixed-buffer one. The cases cover null strings, which
 * string width each conversion reads, integer sizes, flags, width and precision, pointers and
 * floats, truncation results, and the growth steps of the allocating formatter. Those growth steps
 * are read back through the block size reported by _msize.
 */
#include <gtest/gtest.h>
#include <malloc.h>
#include <windows.h>

#include <climits>
#include <cstdarg>
#include <cstdint>
#include <string>

#include "base/text/format.h"
#include "base/win/handles.h"

namespace {

// A null result becomes a marker text, so a failed format shows up as an ordinary string mismatch
// rather than a crash while building the std::wstring.
std::wstring W(const wchar_t* format, ...)
{
    va_list args;
    va_start(args, format);
    // The text is copied into the returned std::wstring before its owner goes out of scope at the
    // end of the function.
    UniqueWStr text(FormatWStrV(format, args));
    va_end(args);
    return text ? text.get() : L"<null result>";
}

// Uses a 1024-unit stack buffer; a negative count means the text and its terminator did not fit,
// and then the buffer is not read.
std::string A(const char* format, ...)
{
    char buffer[1024];
    va_list args;
    va_start(args, format);
    int count = FormatABuffer(buffer, sizeof(buffer), format, args);
    va_end(args);
    return count < 0 ? "<did not fit>" : std::string(buffer, count);
}

// WBuffer and ABuffer pass the raw count through, so the truncation tests can check both the -1
// result and what was left in the buffer.
int WBuffer(wchar_t* buffer, size_t size, const wchar_t* format, ...)
{
    va_list args;
    va_start(args, format);
    int count = FormatWBuffer(buffer, size, format, args);
    va_end(args);
    return count;
}

int ABuffer(char* buffer, size_t size, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int count = FormatABuffer(buffer, size, format, args);
    va_end(args);
    return count;
}

TEST(Format, NullStringsAreWrittenAsNullInBothWidths)
{
    const wchar_t* noWide = nullptr;
    const char* noNarrow = nullptr;
    // The silent uninstall's report has no reasons text.
    EXPECT_EQ(W(L"act=remove&token=%s&reason=%s&version=%s", L"T0K", noWide, L"2.12.71"),
              L"act=remove&token=T0K&reason=(null)&version=2.12.71");
    EXPECT_EQ(A("LogLastError: %s", noNarrow), "LogLastError: (null)");
    // In a wide format, %hs and %S both read narrow pointers while %ls reads a wide one; the next
    // check is the mirror case for a narrow format.
    EXPECT_EQ(W(L"[%hs|%ls|%S]", noNarrow, noWide, noNarrow), L"[(null)|(null)|(null)]");
    EXPECT_EQ(A("[%ls|%hs|%S]", noWide, noNarrow, noWide), "[(null)|(null)|(null)]");
}

TEST(Format, StringWidthFollowsTheFormat)
{
    // %s is wide in a wide format and narrow in a narrow one; %ls/%hs name it; %S is the other.
    EXPECT_EQ(W(L"%s/%s%s", L"https://report.example", L"api/client_api2.php?lumora=", L"Pbaj"),
              L"https://report.example/api/client_api2.php?lumora=Pbaj");
    EXPECT_EQ(W(L"%hs %ls %S", "narrow", L"wide", "other"), L"narrow wide other");
    EXPECT_EQ(A("%s %ls %hs %S", "narrow", L"wide", "h", L"other"), "narrow wide h other");
    EXPECT_EQ(W(L"-%s %s", L"request-url", L"x"), L"-request-url x");
    EXPECT_EQ(W(L"%s: %s", L"\u7248\u672c", L"2.12.71"), L"\u7248\u672c: 2.12.71");
    // In a wide format %c takes a wide unit and %hc a narrow one; the character constants travel
    // through varargs promoted to int.
    EXPECT_EQ(W(L"%c%c%hc", L'\u5378', 'a', 'b'), L"\u5378ab");
    EXPECT_EQ(A("%c%lc", 'a', L'b'), "ab");
}

TEST(Format, IntegerConversionsFlagsWidthAndPrecision)
{
    // Each got value is formatted when the array is built, and the loop below compares them
    // afterwards.
    struct Case {
        std::string got;
        std::string expected;
    } const cases[] = {
        {A("%d", -42), "-42"},
        {A("%i", 0), "0"},
        {A("%5d|", 42), "   42|"},
        {A("%-5d|", 42), "42   |"},
        {A("%05d", -42), "-0042"},
        {A("%+d % d", 5, 5), "+5  5"},
        {A("%.3d", 7), "007"},
        {A("%.0d|", 0), "|"},
        {A("%8.3d|", -7), "    -007|"},
        {A("%u", 4294967295u), "4294967295"},
        {A("%d", INT_MIN), "-2147483648"},
        {A("%x %X %#x %#X %#x", 0xbeefu, 0xbeefu, 255u, 255u, 0u), "beef BEEF 0xff 0XFF 0"},
        {A("%08X", 0x1234u), "00001234"},
        {A("%o %#o", 8u, 8u), "10 010"},
        {A("%ld %lu", -5L, 4000000000UL), "-5 4000000000"},
        {A("%lld", LLONG_MIN), "-9223372036854775808"},
        {A("%I64d %I64u", -1LL, 18446744073709551615ULL), "-1 18446744073709551615"},
        {A("%llx", 0x123456789abcdefULL), "123456789abcdef"},
        {A("%zu %Iu", size_t(123), size_t(456)), "123 456"},
        {A("%I32d", -3), "-3"},
        {A("%hd %hu %hhd", 70000, 70000, 300), "4464 4464 44"},
        {A("%*d|%-*d|", 4, 1, 3, 2), "   1|2  |"},
        {A("%*d|", -3, 1), "1  |"},
        {A("%%d %d", 3), "%d 3"},
    };
    // Worked values: %.0d of 0 prints no digits at all; %05d of -42 puts the sign first and
    // zero-pads to width 5 as -0042; %hd of 70000 wraps to 70000 - 65536 = 4464; %hhd of 300 wraps
    // to 44; a negative * width such as -3 left-justifies in 3 columns.
    for (const Case& c : cases) EXPECT_EQ(c.got, c.expected);
    // A 64-bit value followed by more arguments must not shift them, in either width.
    EXPECT_EQ(W(L"%I64d|%s|%d", 1LL << 40, L"x", 9), L"1099511627776|x|9");
}

TEST(Format, StringPaddingAndPrecision)
{
    EXPECT_EQ(A("[%.3s]", "abcdef"), "[abc]");
    EXPECT_EQ(A("[%6s][%-6s]", "ab", "ab"), "[    ab][ab    ]");
    EXPECT_EQ(A("[%.*s]", 2, "abcdef"), "[ab]");
    EXPECT_EQ(W(L"[%.3s][%5s]", L"abcdef", L"ab"), L"[abc][   ab]");
    // Precision may stop before a terminator that is not there.
    const char unterminated[3] = {'x', 'y', 'z'};
    EXPECT_EQ(A("[%.3s]", unterminated), "[xyz]");
}

TEST(Format, PointersFloatsAndOddFormats)
{
    // %p prints uppercase hex padded to twice the pointer size: 16 digits on 64-bit, so 12 zeros
    // before ABCD, and 8 digits on 32-bit, so 4 zeros.
    std::string pointer = A("%p", reinterpret_cast<void*>(0xABCD));
    EXPECT_EQ(pointer, std::string(2 * sizeof(void*) - 4, '0') + "ABCD");
    // %5.1f rounds 2.24 to 2.2 and pads it to five columns; %e uses six fraction digits and a
    // two-digit exponent.
    EXPECT_EQ(A("%.2f %5.1f %e", 3.14159, 2.24, 1500.0), "3.14   2.2 1.500000e+03");
    EXPECT_EQ(W(L"%.1f%%", 99.94), L"99.9%");
    // Unknown conversions are copied as they stand; a lone % at the end too.
    EXPECT_EQ(A("%y and %", 1), "%y and %");
    // %n consumes its pointer argument but writes nothing through it, and adds nothing to the
    // output.
    int ignored = 0;
    EXPECT_EQ(A("a%nb", &ignored), "ab");
    EXPECT_EQ(ignored, 0);
}

TEST(FormatBuffer, ReportsTruncationWithATerminatedPrefix)
{
    wchar_t wide[5];
    // A size of 5 holds at most four units; one more unit returns -1 and leaves those four units
    // and a terminator.
    EXPECT_EQ(WBuffer(wide, 5, L"%s", L"abcd"), 4);  // four units and the terminator fit
    EXPECT_STREQ(wide, L"abcd");
    EXPECT_EQ(WBuffer(wide, 5, L"%s", L"abcde"), -1);
    EXPECT_STREQ(wide, L"abcd");
    // 12345-6 needs seven units, so only 1234 is kept; a size of 1 keeps only the terminator.
    EXPECT_EQ(WBuffer(wide, 5, L"%d-%d", 12345, 6), -1);
    EXPECT_STREQ(wide, L"1234");
    EXPECT_EQ(WBuffer(wide, 1, L"x"), -1);
    EXPECT_STREQ(wide, L"");
    EXPECT_EQ(WBuffer(wide, 5, L""), 0);
    EXPECT_STREQ(wide, L"");

    char narrow[4];
    EXPECT_EQ(ABuffer(narrow, 4, "%s", "abc"), 3);
    EXPECT_STREQ(narrow, "abc");
    EXPECT_EQ(ABuffer(narrow, 4, "%s", "abcdef"), -1);
    EXPECT_STREQ(narrow, "abc");

    // Size 0 writes nothing at all.
    wchar_t untouched[2] = {L'q', 0};
    EXPECT_EQ(WBuffer(untouched, 0, L"x"), -1);
    EXPECT_EQ(untouched[0], L'q');
    // A null buffer or a null format is refused with -1.
    EXPECT_EQ(WBuffer(nullptr, 10, L"x"), -1);
    EXPECT_EQ(ABuffer(narrow, 4, nullptr), -1);
}

// The first attempt has 256 units and each retry grows by half: 256, 384, 576, 864, 1296. Length
// 256 needs 257 units, so it lands in the 384 block; length 1000 needs 1001, which first fits in
// 1296. Length 0 or 255 fits the first attempt, so the result is an exact copy of length + 1
// units.
TEST(FormatWStr, GrowsByHalfUntilTheTextFits)
{
    // The size of the block handed out shows which attempt produced the text: a copy of a
    // text that fitted the 256-unit first attempt, else the heap buffer of the attempt itself.
    struct Case {
        size_t length;
        size_t units;
    } const cases[] = {{0, 1}, {255, 256}, {256, 384}, {383, 384}, {384, 576}, {1000, 1296}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        std::wstring text(c.length, L'w');
        UniqueWStr result(FormatWStr(L"%s", text.c_str()));
        ASSERT_TRUE(result);
        EXPECT_EQ(std::wstring(result.get()), text);
        // _msize gives the heap block size in bytes, hence units times the size of wchar_t.
        EXPECT_EQ(_msize(result.get()), c.units * sizeof(wchar_t));
    }
    // 100000 units force many growth steps, and each one must keep the non-ASCII units intact.
    std::wstring big(100000, L'\u5378');
    UniqueWStr result(FormatWStr(L"<%s>", big.c_str()));
    ASSERT_TRUE(result);
    EXPECT_EQ(std::wstring(result.get()), L"<" + big + L">");
    EXPECT_EQ(FormatWStr(nullptr), nullptr);
}

}  // namespace
