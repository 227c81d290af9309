/*
 * Checks the wide and narrow string helpers with table-driven cases: equality with and without
 * ASCII case folding, prefix tests, the .exe suffix check, lengths and copies, concatenation and
 * code page conversion. Each table row runs under SCOPED_TRACE, so a failing expectation names its
 * inputs. Copies come back owned by UniqueWStr or UniqueStr. The conversion cases also check the
 * heap block size and a second zero after the terminator.
 */
#include <gtest/gtest.h>
#include <malloc.h>
#include <windows.h>

#include <string>

#include "base/text/strings.h"
#include "base/win/handles.h"

namespace {

// One comparison row: the expected results of the case-sensitive and the case-insensitive equality
// for the same two pointers, either of which may be null.
struct PairCase {
    const wchar_t* a;
    const wchar_t* b;
    bool equal;
    bool equalNoCase;
};

TEST(Strings, EqualityRulesForNullsCaseAndNonAsciiLetters)
{
    // The same array is passed as both sides to cover two identical pointers.
    static const wchar_t kShared[] = L"same";
    // Null equals only null, never an empty string. In the last row the non-ASCII letter already
    // matches exactly, so only the ASCII x needs folding.
    const PairCase cases[] = {
        {nullptr, nullptr, true, true},
        {nullptr, L"", false, false},
        {L"", nullptr, false, false},
        {L"", L"", true, true},
        {kShared, kShared, true, true},
        {L"abc", L"abc", true, true},
        {L"abc", L"ABC", false, true},
        {L"Program Files", L"PROGRAM files", false, true},
        {L"abc", L"abcd", false, false},
        {L"abcd", L"abc", false, false},
        {L"a[", L"A{", false, false},            // '[' and '{' are 32 apart but no letters
        {L"\u00c4", L"\u00e4", false, false},   // umlaut A: no folding outside ASCII
        {L"\u0414", L"\u0434", false, false},   // Cyrillic De
        {L"x\u00c4", L"X\u00c4", false, true},
    };
    for (const PairCase& c : cases) {
        // A null side is printed as "(null)" so the trace never streams a null wide pointer.
        SCOPED_TRACE(testing::Message() << (c.a ? c.a : L"(null)") << L" / " << (c.b ? c.b : L"(null)"));
        EXPECT_EQ(WStrEqual(c.a, c.b), c.equal);
        EXPECT_EQ(WStrEqualNoCase(c.a, c.b), c.equalNoCase);
    }
}

TEST(Strings, StartsWithNeedsTheWholePrefixCaseSensitive)
{
    // A null prefix matches only a null text. An empty prefix matches any non-null text. A prefix
    // longer than the text never matches.
    struct Case {
        const wchar_t* text;
        const wchar_t* prefix;
        bool expected;
    } const cases[] = {
        {nullptr, nullptr, true},  {L"abc", L"", true},     {L"", L"", true},      {nullptr, L"", false},
        {L"abc", nullptr, false},  {L"abc", L"ab", true},   {L"abc", L"abc", true}, {L"abc", L"AB", false},
        {L"ab", L"abc", false},    {L"/s", L"/", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.text ? c.text : L"(null)") << L" / "
                                        << (c.prefix ? c.prefix : L"(null)"));
        EXPECT_EQ(WStrStartsWith(c.text, c.prefix), c.expected);
    }
}

TEST(Strings, ExeExtension)
{
    // The suffix must be ".exe" at the very end, in any letter case. A trailing space, a further
    // extension or an underscore instead of the dot all fail. A name that is only ".exe" passes.
    struct Case {
        const wchar_t* path;
        bool expected;
    } const cases[] = {
        {L"C:\\Program Files (x86)\\Lumora\\Lumora.EXE", true},
        {L"orv~inst.exe", true},
        {L"a.Exe", true},
        {L".exe", true},
        {L"exe", false},
        {L"a.ex", false},
        {L"a.exe ", false},
        {L"a.exe.lnk", false},
        {L"a_exe", false},
        {L"", false},
        {nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.path ? c.path : L"(null)"));
        EXPECT_EQ(HasExeExtension(c.path), c.expected);
    }
}

TEST(Strings, LengthsAndCopiesOfNullAreEmptyAndNull)
{
    // Null counts as length zero rather than failing. The wide length counts wchar_t units, so the
    // two wide characters give 2.
    EXPECT_EQ(StrLength(nullptr), 0u);
    EXPECT_EQ(WStrLength(nullptr), 0u);
    EXPECT_EQ(StrLength("abc"), 3u);
    EXPECT_EQ(WStrLength(L"\u5378\u8f7d"), 2u);
    // Duplicating null gives null, even with a nonzero count for WStrDupN. Duplicating an empty
    // string gives a fresh, non-null empty string, as checked below.
    EXPECT_EQ(StrDup(nullptr), nullptr);
    EXPECT_EQ(WStrDup(nullptr), nullptr);
    EXPECT_EQ(WStrDupN(nullptr, 3), nullptr);

    static const wchar_t kSource[] = L"uninstall";
    UniqueWStr copy(WStrDup(kSource));
    ASSERT_TRUE(copy);
    // The copy must be a separate allocation with equal contents, not the source pointer handed
    // back.
    EXPECT_NE(copy.get(), kSource);
    EXPECT_STREQ(copy.get(), kSource);
    UniqueStr narrow(StrDup("report"));
    ASSERT_TRUE(narrow);
    EXPECT_STREQ(narrow.get(), "report");
    UniqueWStr empty(WStrDup(L""));
    ASSERT_TRUE(empty);
    EXPECT_STREQ(empty.get(), L"");
}

TEST(Strings, DupNCopiesThePrefixAndStopsAtTheTerminator)
{
    // With count 9 the copy is the first nine units, "C:\Lumora", plus a terminator. Count 0 still
    // gives an allocated empty string.
    UniqueWStr head(WStrDupN(L"C:\\Lumora\\Lumora.exe", 9));
    ASSERT_TRUE(head);
    EXPECT_STREQ(head.get(), L"C:\\Lumora");
    UniqueWStr none(WStrDupN(L"abc", 0));
    ASSERT_TRUE(none);
    EXPECT_STREQ(none.get(), L"");

    // A count beyond the text must not read past its end: the copy is the whole text.
    wchar_t shortText[4] = {L'a', L'b', 0, L'Z'};
    // The array holds 'Z' after its zero. A copy that took count units regardless of the zero
    // would pick it up, so the expected "ab" shows the copy stops at the first zero.
    UniqueWStr whole(WStrDupN(shortText, 100));
    ASSERT_TRUE(whole);
    EXPECT_STREQ(whole.get(), L"ab");
}

TEST(Strings, ConcatTreatsNullPartsAsEmpty)
{
    // Called here with three parts and with two. A null part adds nothing, and all-null parts
    // still yield an allocated empty string.
    UniqueWStr all(WStrConcat(L"C:\\Lumora", L"\\", L"Lumora.exe"));
    EXPECT_STREQ(all.get(), L"C:\\Lumora\\Lumora.exe");
    UniqueWStr middleNull(WStrConcat(L"a", nullptr, L"c"));
    EXPECT_STREQ(middleNull.get(), L"ac");
    UniqueWStr two(WStrConcat(L"a", L"b"));
    EXPECT_STREQ(two.get(), L"ab");
    UniqueWStr nothing(WStrConcat(nullptr, nullptr, nullptr));
    ASSERT_TRUE(nothing);
    EXPECT_STREQ(nothing.get(), L"");
}

TEST(Strings, Utf8AndAnsiConversionsRoundTripWithASpareZero)
{
    const wchar_t* text = L"\u5378\u8f7d 2.12.71";  // two CJK letters, then ASCII
    UniqueStr utf8(ToMultiByte(text, CP_UTF8));
    ASSERT_TRUE(utf8);
    EXPECT_STREQ(utf8.get(), "\xE5\x8D\xB8\xE8\xBD\xBD 2.12.71");
    // std::string stops at the first zero, so bytes excludes the terminator.
    size_t bytes = std::string(utf8.get()).size();
    // Terminator plus one further zero byte of room.
    ASSERT_GE(_msize(utf8.get()), bytes + 2);
    // _msize gives the heap block's size, so the assertion above proves index bytes + 1 lies
    // inside the allocation before it is read.
    EXPECT_EQ(utf8.get()[bytes + 1], 0);

    UniqueWStr back(ToWide(utf8.get(), CP_UTF8));
    ASSERT_TRUE(back);
    EXPECT_STREQ(back.get(), text);
    // The wide result is checked the same way, with room counted in wchar_t units: length,
    // terminator and one spare.
    ASSERT_GE(_msize(back.get()), sizeof(wchar_t) * (wcslen(text) + 2));
    EXPECT_EQ(back.get()[wcslen(text) + 1], 0);

    // CP_ACP is the system's ANSI code page. Plain ASCII text is expected to come through it
    // unchanged.
    UniqueStr ansi(ToMultiByte(L"act=remove&token=x", CP_ACP));
    ASSERT_TRUE(ansi);
    EXPECT_STREQ(ansi.get(), "act=remove&token=x");
    UniqueWStr ansiBack(ToWide("Lumora.key", CP_ACP));
    EXPECT_STREQ(ansiBack.get(), L"Lumora.key");

    // Empty input yields an allocated empty string, not null. Null is kept for missing input and
    // failure.
    UniqueStr emptyNarrow(ToMultiByte(L"", CP_UTF8));
    ASSERT_TRUE(emptyNarrow);
    EXPECT_STREQ(emptyNarrow.get(), "");
}

TEST(Strings, ConversionsReportMissingInputAndSystemFailureAsNull)
{
    // Null input and an unknown code page both give null, so a caller cannot tell them apart from
    // the result alone.
    EXPECT_EQ(ToMultiByte(nullptr, CP_UTF8), nullptr);
    EXPECT_EQ(ToWide(nullptr, CP_UTF8), nullptr);
    // A code page the system does not know: the conversion fails and yields no string.
    EXPECT_EQ(ToMultiByte(L"abc", 12345), nullptr);
    EXPECT_EQ(ToWide("abc", 12345), nullptr);
}

}  // namespace
