#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/text/command_line.h"
#include "base/text/strings.h"

namespace {

std::vector<std::wstring> Split(const wchar_t* line)
{
    WStrList list;
    SplitCommandLine(line, list);
    std::vector<std::wstring> out;
    for (const wchar_t* item : list) out.push_back(item);
    return out;
}

struct SplitCase {
    const wchar_t* line;
    std::vector<std::wstring> arguments;
};

TEST(SplitCommandLine, QuotesBackslashesAndWhiteSpace)
{
    const SplitCase cases[] = {
        {L"a \"b c\" d", {L"a", L"b c", L"d"}},
        {L"\"C:\\Program Files\\App\\Uninstaller.exe\" /s", {L"C:\\Program Files\\App\\Uninstaller.exe", L"/s"}},
        {L"x\\\"y", {L"x\"y"}},                  // 1 backslash + quote: literal quote
        {L"x\\\\\"y z\"", {L"x\\y z"}},          // 2 backslashes + quote: one backslash, quoting on
        {L"x\\\\\\\"y", {L"x\\\"y"}},            // 3 backslashes + quote: one backslash, literal quote
        {L"x\\\\\\\\\"y z\"", {L"x\\\\y z"}},    // 4 backslashes + quote: two backslashes, quoting on
        {L"a\\\\b", {L"a\\\\b"}},                // backslashes before no quote stay as they are
        {L"C:\\dir\\ x", {L"C:\\dir\\", L"x"}},
        {L"\"\"", {L""}},
        {L"a \"\" b", {L"a", L"", L"b"}},
        {L"ab\"\"cd", {L"abcd"}},                // two quotes in a row only toggle twice
        {L"\"a\"b\"c d\"", {L"abc d"}},
        {L"\"abc def", {L"abc def"}},            // an unclosed quote runs to the end
        {L"\"abc def  ", {L"abc def  "}},
        {L"   ", {}},
        {L" \t\r\n\v\f", {}},
        {L"", {}},
        {L"a b   ", {L"a", L"b"}},               // trailing white space adds nothing
        {L"  /d  \"C:\\Program Files (x86)\\Lumora\"", {L"/d", L"C:\\Program Files (x86)\\Lumora"}},
        {L"a\tb\nc\rd\ve\ff", {L"a", L"b", L"c", L"d", L"e", L"f"}},
        {L"a\u3000b", {L"a", L"b"}},             // ideographic space is white space too
        {L"\"a\tb\"", {L"a\tb"}},
        {L"\\\"", {L"\""}},
        {L"x\\", {L"x\\"}},
        {L"\u5378\u8f7d /s", {L"\u5378\u8f7d", L"/s"}},
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(testing::Message() << L"[" << c.line << L"]");
        EXPECT_EQ(Split(c.line), c.arguments);
    }
}

TEST(SplitCommandLine, NullLineAppendsNothingAndExistingItemsStay)
{
    WStrList list;
    list.Append(WStrDup(L"kept"));
    SplitCommandLine(nullptr, list);
    EXPECT_EQ(list.Count(), 1u);
    SplitCommandLine(L"one two", list);
    ASSERT_EQ(list.Count(), 3u);
    EXPECT_STREQ(list[0], L"kept");
    EXPECT_STREQ(list[2], L"two");
}

TEST(SplitCommandLine, LongArgumentsAndManyArguments)
{
    std::wstring longPath = L"C:\\" + std::wstring(300, L'p') + L" q\\Lumora.exe";
    std::wstring line = L"\"" + longPath + L"\"";
    std::vector<std::wstring> expected{longPath};
    for (int i = 0; i < 40; ++i) {
        line += L" /a" + std::to_wstring(i);
        expected.push_back(L"/a" + std::to_wstring(i));
    }
    EXPECT_EQ(Split(line.c_str()), expected);
}

}  // namespace
