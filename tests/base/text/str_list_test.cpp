/*
 * Tests WStrList, a null-terminated vector of wide strings it takes ownership of, and WStrBuilder,
 * a growable wide text. Both keep up to 15 slots or units inside the object and move to storage
 * from an Allocator when they grow. CountingAllocator records each request and can be told to
 * refuse, so the tests see when growth allocates, reallocates or frees, and can force it to fail.
 * Growth doubles the capacity or jumps straight to a requested minimum. Reserve reports limits and
 * exhausted memory, while a failed growth inside an append ends the process, which the death tests
 * check.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "base/text/str_list.h"
#include "base/text/strings.h"
#include "base/win/handles.h"

namespace {

// Counts what the containers ask of their storage provider; can be told to refuse.
class CountingAllocator : public Allocator {
public:
    // Records the requested size so tests can check the extra slot or unit kept for the
    // terminator.
    void* Alloc(size_t bytes) override
    {
        ++allocs;
        lastBytes = bytes;
        return refuse ? nullptr : std::malloc(bytes);
    }
    void* Realloc(void* block, size_t bytes) override
    {
        ++reallocs;
        lastBytes = bytes;
        return refuse ? nullptr : std::realloc(block, bytes);
    }
    void Free(void* block) override
    {
        ++frees;
        std::free(block);
    }
    int allocs = 0;
    int reallocs = 0;
    int frees = 0;
    size_t lastBytes = 0;
    // When set, Alloc and Realloc return null to act as exhausted memory; Free still releases
    // blocks.
    bool refuse = false;
};

// Tells inline storage from heap storage by whether the pointer falls inside the container object
// itself.
bool IsInside(const void* p, const void* object, size_t size)
{
    auto at = static_cast<const char*>(p);
    auto base = static_cast<const char*>(object);
    return at >= base && at < base + size;
}

// Returns a heap copy made by WStrDup, for the list to take ownership of.
wchar_t* FormatNumber(int value)
{
    return WStrDup(std::to_wstring(value).c_str());
}

std::vector<std::wstring> Contents(const WStrList& list)
{
    std::vector<std::wstring> out;
    for (const wchar_t* item : list) out.push_back(item ? item : L"(null)");
    return out;
}

TEST(WStrList, KeepsFifteenItemsInlineAndMovesToTheHeapWithCapacityThirty)
{
    WStrList list;
    EXPECT_EQ(list.Count(), 0u);
    EXPECT_EQ(list.Capacity(), 15u);
    EXPECT_EQ(list.Items()[0], nullptr);
    for (int i = 0; i < 15; ++i) list.Append(FormatNumber(i));
    EXPECT_EQ(list.Capacity(), 15u);
    // Fifteen items still fit the inline slots, so the item vector lies inside the list object.
    EXPECT_TRUE(IsInside(list.Items(), &list, sizeof(list)));

    wchar_t* sixteenth = WStrDup(L"15");
    EXPECT_EQ(list.Append(sixteenth), sixteenth);  // ownership taken, pointer returned
    // The sixteenth item leaves the inline slots, and the capacity doubles from 15 to 30.
    EXPECT_EQ(list.Capacity(), 30u);
    EXPECT_FALSE(IsInside(list.Items(), &list, sizeof(list)));
    ASSERT_EQ(list.Count(), 16u);
    for (uint32_t i = 0; i < 16; ++i) EXPECT_EQ(std::wstring(list[i]), std::to_wstring(i));
    // Null-terminated vector over the whole capacity.
    for (uint32_t i = 16; i <= 30; ++i) EXPECT_EQ(list.Items()[i], nullptr);

    // The 31st item exceeds 30 slots, so the capacity doubles again to 60.
    for (int i = 16; i < 31; ++i) list.Append(FormatNumber(i));
    EXPECT_EQ(list.Capacity(), 60u);
    EXPECT_EQ(list.Count(), 31u);
    EXPECT_STREQ(list[30], L"30");
    EXPECT_EQ(list.Items()[31], nullptr);
}

// Find compares by content, case-sensitive, and returns the first match: the duplicate pdf at
// index 2 is never reported.
TEST(WStrList, FindReturnsTheFirstEqualItemOrMinusOne)
{
    WStrList list;
    EXPECT_EQ(list.Find(L"a"), -1);
    EXPECT_EQ(list.Find(nullptr), -1);
    list.Append(WStrDup(L"Lumora.exe"));
    list.Append(WStrDup(L"pdf"));
    list.Append(WStrDup(L"pdf"));
    EXPECT_EQ(list.Find(L"pdf"), 1);
    EXPECT_EQ(list.Find(L"PDF"), -1);  // exact comparison
    EXPECT_EQ(list.Find(L"Lumora.exe"), 0);
    EXPECT_EQ(list.Find(L""), -1);
}

// n tabs give n + 1 fields, empty ones included; an empty text gives one empty field. The count
// returned covers only the new fields, and earlier items stay in front.
TEST(WStrList, AppendTabFieldsSplitsAtEveryTab)
{
    struct Case {
        const wchar_t* text;
        std::vector<std::wstring> fields;
    } const cases[] = {
        {L"a\t\tb", {L"a", L"", L"b"}},
        {L"", {L""}},
        {L"pdf", {L"pdf"}},
        {L"\t", {L"", L""}},
        {L"a\t", {L"a", L""}},
        {L"\tb", {L"", L"b"}},
        {L".pdf\t.xdf\t.epub\t.mobi", {L".pdf", L".xdf", L".epub", L".mobi"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.text);
        WStrList list;
        list.Append(WStrDup(L"before"));
        EXPECT_EQ(list.AppendTabFields(c.text), static_cast<int>(c.fields.size()));
        std::vector<std::wstring> expected{L"before"};
        expected.insert(expected.end(), c.fields.begin(), c.fields.end());
        EXPECT_EQ(Contents(list), expected);
    }
    WStrList list;
    // A null text appends nothing and returns 0.
    EXPECT_EQ(list.AppendTabFields(nullptr), 0);
    EXPECT_EQ(list.Count(), 0u);
}

TEST(WStrList, ManyTabFieldsGrowTheList)
{
    std::wstring text;
    for (int i = 0; i < 40; ++i) text += (i ? L"\t" : L"") + std::to_wstring(i);
    WStrList list;
    // Forty fields outgrow both the inline 15 slots and the doubled 30, so the list reaches 60.
    EXPECT_EQ(list.AppendTabFields(text.c_str()), 40);
    ASSERT_EQ(list.Count(), 40u);
    EXPECT_STREQ(list[39], L"39");
    EXPECT_EQ(list.Items()[40], nullptr);
}

TEST(WStrList, GrowthUsesAllocFirstThenReallocAndHonoursTheMinimum)
{
    CountingAllocator storage;
    {
        // A minimum of 100 keeps the first 15 items inline, then jumps straight to 100 slots on
        // the first growth.
        WStrList list(100, &storage);
        for (int i = 0; i < 15; ++i) list.Append(FormatNumber(i));
        EXPECT_EQ(storage.allocs, 0);
        list.Append(FormatNumber(15));
        EXPECT_EQ(list.Capacity(), 100u);
        EXPECT_EQ(storage.allocs, 1);
        // 101 pointers: 100 slots plus one for the null terminator.
        EXPECT_EQ(storage.lastBytes, 101 * sizeof(wchar_t*));
        // The 101st item doubles to 200 through Realloc, since the slots are already on the heap.
        for (int i = 16; i < 101; ++i) list.Append(FormatNumber(i));
        EXPECT_EQ(list.Capacity(), 200u);
        EXPECT_EQ(storage.reallocs, 1);
        EXPECT_STREQ(list[100], L"100");
        EXPECT_STREQ(list[0], L"0");
    }
    EXPECT_EQ(storage.frees, 1);  // the slot array; items go back to the runtime heap
}

TEST(WStrList, ReserveRefusesTheSlotLimitWithoutAllocating)
{
    CountingAllocator storage;
    WStrList list(0, &storage);
    // The slot limit is refused before anything is requested from the allocator.
    EXPECT_FALSE(list.Reserve(1u << 30));
    EXPECT_FALSE(list.Reserve(1073741822u));  // k + 1 would reach 2^30 - 1
    EXPECT_EQ(storage.allocs, 0);
    EXPECT_EQ(list.Capacity(), 15u);
    // 15 slots fit inline, so reserving them succeeds without allocating.
    EXPECT_TRUE(list.Reserve(15));
    EXPECT_EQ(storage.allocs, 0);
}

TEST(WStrBuilder, AppendsUnitsTextAndFormattedText)
{
    WStrBuilder text;
    EXPECT_EQ(text.Length(), 0u);
    EXPECT_STREQ(text.Text(), L"");
    text.Append(L"reasons:");
    text.Append(nullptr);
    text.Append(L"");
    text.AppendChar(L' ');
    // Appending null or an empty string adds nothing, and AppendN copies only the first n units.
    for (int box = 1; box <= 5; box += 2) text.AppendFormat(L"%d,", box);
    text.AppendN(L"xyz", 2);
    EXPECT_STREQ(text.Text(), L"reasons: 1,3,5,xy");
    // 8 + 1 + 6 + 2 = 17 units exceed the inline 15, so the capacity doubles once.
    EXPECT_EQ(text.Length(), 17u);
    EXPECT_EQ(text.Capacity(), 30u);  // 15 doubled
}

TEST(WStrBuilder, MakeRoomOpensAGapAndMovesTheRestBack)
{
    WStrBuilder text;
    text.Append(L"abef");
    // MakeRoom(2, 2) moves ef back by two units and returns a pointer to the gap at position 2.
    wchar_t* gap = text.MakeRoom(2, 2);
    gap[0] = L'c';
    gap[1] = L'd';
    EXPECT_STREQ(text.Text(), L"abcdef");
    EXPECT_EQ(text.Length(), 6u);

    // Past the end: the units in between stay zero; the length is position + count.
    WStrBuilder sparse;
    sparse.Append(L"ab");
    *sparse.MakeRoom(4, 1) = L'z';
    EXPECT_EQ(sparse.Length(), 5u);
    EXPECT_EQ(sparse.Text()[2], 0);
    EXPECT_EQ(sparse.Text()[4], L'z');
    EXPECT_EQ(sparse.Text()[5], 0);
}

TEST(WStrBuilder, MinimumCapacityJumpsStraightToIt)
{
    // A minimum of 130 leaves the first 15 units inline; the sixteenth unit jumps straight to 130.
    WStrBuilder text(130);
    text.Append(L"0123456789abcde");  // 15 units: still inline
    EXPECT_EQ(text.Capacity(), 15u);
    text.AppendChar(L'f');
    EXPECT_EQ(text.Capacity(), 130u);
    EXPECT_STREQ(text.Text(), L"0123456789abcdef");
}

TEST(WStrBuilder, DetachHandsOutTheTextAndResets)
{
    WStrBuilder empty;
    // Detaching an empty builder still returns an allocated empty string.
    UniqueWStr nothing(empty.Detach());
    ASSERT_TRUE(nothing);  // an empty string, not null
    EXPECT_STREQ(nothing.get(), L"");

    WStrBuilder small;
    small.Append(L"/s");
    const wchar_t* inlineText = small.Text();
    // Inline text has to be copied out, so a different pointer comes back; heap text is handed
    // over as it is.
    UniqueWStr copy(small.Detach());
    EXPECT_NE(copy.get(), inlineText);
    EXPECT_STREQ(copy.get(), L"/s");
    EXPECT_EQ(small.Length(), 0u);
    EXPECT_STREQ(small.Text(), L"");

    WStrBuilder large;
    std::wstring expected(100, L'x');
    large.Append(expected.c_str());
    const wchar_t* heapText = large.Text();
    UniqueWStr handed(large.Detach());
    EXPECT_EQ(handed.get(), heapText);  // the heap storage itself
    EXPECT_EQ(std::wstring(handed.get()), expected);
    EXPECT_EQ(large.Length(), 0u);
    EXPECT_EQ(large.Capacity(), 15u);
    // The builder is usable again and does not touch the handed-out storage.
    large.Append(L"again");
    EXPECT_STREQ(large.Text(), L"again");
    EXPECT_EQ(std::wstring(handed.get()), expected);
}

TEST(WStrBuilder, ResetReleasesHeapStorage)
{
    CountingAllocator storage;
    WStrBuilder text(0, &storage);
    text.Append(L"0123456789abcdefghij");
    EXPECT_EQ(storage.allocs, 1);
    // Twenty units double the capacity to 30, and the request adds one unit for the terminator.
    EXPECT_EQ(storage.lastBytes, 31 * sizeof(wchar_t));
    // Reset frees the heap block and returns the builder to its 15 inline units.
    text.Reset();
    EXPECT_EQ(storage.frees, 1);
    EXPECT_EQ(text.Length(), 0u);
    EXPECT_EQ(text.Capacity(), 15u);
    EXPECT_STREQ(text.Text(), L"");
}

TEST(WStrBuilder, ReserveRefusesTheUnitLimit)
{
    CountingAllocator storage;
    WStrBuilder text(0, &storage);
    // The unit limit is refused before any allocation is requested.
    EXPECT_FALSE(text.Reserve(2147483646u));
    EXPECT_FALSE(text.Reserve(0xFFFFFFFFu));
    EXPECT_EQ(storage.allocs, 0);
    storage.refuse = true;
    EXPECT_FALSE(text.Reserve(100));  // memory exhausted: reported, not fatal
    EXPECT_EQ(text.Capacity(), 15u);
}

// A failed growth during an append ends the process at once with its out-of-memory code.
using GrowthDeathTest = testing::Test;

TEST_F(GrowthDeathTest, ListAppendThatCannotGrowEndsTheProcess)
{
    EXPECT_EXIT(
        {
            CountingAllocator storage;
            storage.refuse = true;
            WStrList list(0, &storage);
            for (int i = 0; i < 16; ++i) list.Append(nullptr);
            std::exit(0);
        },
        testing::ExitedWithCode(static_cast<int>(kOutOfMemoryExitCode)), "");
}

TEST_F(GrowthDeathTest, BuilderAppendThatCannotGrowEndsTheProcess)
{
    EXPECT_EXIT(
        {
            CountingAllocator storage;
            storage.refuse = true;
            WStrBuilder text(0, &storage);
            text.Append(L"0123456789abcdefghij");
            std::exit(0);
        },
        testing::ExitedWithCode(static_cast<int>(kOutOfMemoryExitCode)), "");
}

}  // namespace
