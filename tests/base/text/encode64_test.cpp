/*
 * Tests Encode64, which turns bytes into text using the 64 symbols of kReportSymbols with base64's
 * grouping and '=' padding. The tests check output lengths, padding, fixed outputs and symbol
 * rules. They also feed the text back through the test decoder Decode64 to check that every byte
 * value and length round-trips.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/text/encode64.h"
#include "base/win/handles.h"
#include "tests/support/decode64.h"

namespace {

// A null result becomes "<null>", so a failed encode can be compared as text.
std::string Encode(const std::string& bytes)
{
    UniqueStr text(Encode64(bytes.data(), bytes.size()));
    return text ? text.get() : "<null>";
}

// Each full group of 3 bytes gives 4 symbols. One leftover byte gives 2 symbols and 2 '=', and two
// leftover bytes give 3 symbols and 1 '='. So 4 bytes give 6 + 2, and 6 bytes give 8 + 0.
TEST(Encode64, ShortInputsGiveTheSymbolsAndPaddingOfBase64)
{
    struct Case {
        std::string bytes;
        size_t symbols;
        size_t padding;
    } const cases[] = {
        {"\x01", 2, 2},
        {"\x01\x02", 3, 1},
        {"\x01\x02\x03", 4, 0},
        {"\x01\x02\x03\x04", 6, 2},
        {"Lumora", 8, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes.size());
        std::string text = Encode(c.bytes);
        ASSERT_EQ(text.size(), c.symbols + c.padding);
        EXPECT_EQ(text.find('='), c.padding ? c.symbols : std::string::npos);
        EXPECT_EQ(text.find_first_not_of('=', c.symbols), std::string::npos);
        std::string decoded;
        ASSERT_TRUE(Decode64(text, &decoded)) << text;
        EXPECT_EQ(decoded, c.bytes);
    }
}

TEST(Encode64, KnownTextsAsTheReaderDecodesThem)
{
    // Fixed outputs pin down the symbol table and the bit order; any change to either breaks
    // these.
    EXPECT_EQ(Encode("Man"), "Pbaj");
    EXPECT_EQ(Encode("act=remove&token=abc&reason=1,3,&version=2.12.71"),
              "zbUD5sLmubxXACADuXKmu07nzWlWVWZnVXxj5P9flTgW3WZTVXmMu0DTR09TR0Vo");
    EXPECT_EQ(Encode(std::string("\xff\xfe\xfd\x00", 4)), "BBixHH==");
}

TEST(Encode64, EveryByteValueAndLengthRoundTrips)
{
    std::string all;
    for (int i = 0; i < 256; ++i) all.push_back(static_cast<char>(i));
    // The lengths are 0 through 12, then 73, 134, 195 and 256; the next step would reach 317 and
    // ends the loop.
    for (size_t length = 0; length <= all.size(); length += (length < 12 ? 1 : 61)) {
        SCOPED_TRACE(length);
        // Taken from the end of the table, so every length includes byte 255.
        std::string bytes = all.substr(all.size() - length);
        std::string text = Encode(bytes);
        // The text has 4 symbols per started group of 3 bytes: 73 bytes make 25 groups, so 100
        // characters.
        EXPECT_EQ(text.size(), 4 * ((length + 2) / 3));
        std::string decoded;
        ASSERT_TRUE(Decode64(text, &decoded));
        EXPECT_EQ(decoded, bytes);
    }
}

TEST(Encode64, SymbolsNeedNoEscapingInAnAddressOrACommandLine)
{
    EXPECT_EQ(std::strlen(kReportSymbols), 64u);
    for (int i = 0; i < 64; ++i) {
        char c = kReportSymbols[i];
        EXPECT_TRUE((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                    c == '_')
            << c;
        EXPECT_EQ(std::strchr(kReportSymbols, c), kReportSymbols + i) << "repeated symbol " << c;
    }
    // Every index appears: bytes 0..255 repeated cover all 64 symbols of the output.
    std::string all;
    // 7 is odd and so shares no factor with 256; each run of 256 bytes therefore holds every byte
    // value.
    for (int i = 0; i < 256 * 3; ++i) all.push_back(static_cast<char>(i * 7));
    std::string text = Encode(all);
    for (int i = 0; i < 64; ++i) EXPECT_NE(text.find(kReportSymbols[i]), std::string::npos) << i;
}

TEST(Encode64, EmptyInputGivesAnEmptyString)
{
    UniqueStr empty(Encode64("", 0));
    ASSERT_TRUE(empty);
    EXPECT_STREQ(empty.get(), "");
    UniqueStr nullEmpty(Encode64(nullptr, 0));
    ASSERT_TRUE(nullEmpty);
    EXPECT_STREQ(nullEmpty.get(), "");
    // A null pointer with a non-zero length gives null, while a zero length gives an empty string
    // even for null.
    EXPECT_EQ(Encode64(nullptr, 3), nullptr);
}

TEST(Decode64, RejectsMalformedText)
{
    std::string bytes;
    // Rejected: a length that is not a multiple of 4, '+' (which is not in the table), a lone
    // symbol with three '=', padding inside the text, and padding before a symbol.
    EXPECT_FALSE(Decode64("Pba", &bytes));
    EXPECT_FALSE(Decode64("Pb+j", &bytes));
    EXPECT_FALSE(Decode64("P===", &bytes));
    EXPECT_FALSE(Decode64("Pb=jPbaj", &bytes));
    EXPECT_FALSE(Decode64("BB=x", &bytes));
    EXPECT_TRUE(Decode64("", &bytes));
    EXPECT_TRUE(bytes.empty());
}

}  // namespace
