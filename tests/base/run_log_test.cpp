// The record of a run (/log): UTF-8 lines appended to a file, readable while it is written, with
// every debug-log line, every item's fate and a summary that can be read back.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "base/debug_log.h"
#include "base/run_log.h"
#include "tests/support/debug_capture.h"
#include "tests/support/test_env.h"

namespace {

// Splits on CRLF only. A trailing CRLF adds no empty line, because the loop stops once start
// reaches the end, and a last line without CRLF is kept: "a\r\nb\r\n" gives {"a", "b"}.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find("\r\n", start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

// The text of a line after its timestamp ("yyyy-mm-dd hh:mm:ss.mmm ").
std::string Message(const std::string& line) { return line.size() > 24 ? line.substr(24) : std::string(); }

// The item counts are reset before and after each test so that counts from one test never reach
// the next; the record is closed so the scratch file is no longer held open.
class RunLogTest : public testing::Test {
protected:
    void SetUp() override { ResetItemCounts(); }
    void TearDown() override
    {
        CloseRunLog();
        ResetItemCounts();
    }
    // Declared before m_path, so it is built first, which m_path's initialiser needs.
    ScratchDir m_dir{L"runlog"};
    std::wstring m_path = m_dir / L"uninstall.log";
};

TEST_F(RunLogTest, EveryLineAndItemIsAppendedAsUtf8AndCanBeFollowed)
{
    // An earlier line already in the file shows that opening appends rather than truncates.
    ASSERT_TRUE(WriteTextFile(m_path, "2026-12-01 10:00:00.000 an earlier run\r\n"));
    ASSERT_TRUE(OpenRunLog(m_path.c_str()));
    DebugLog(L"A debug-log line %d", 7);
    LogLastError(ERROR_ACCESS_DENIED);
    RecordItem(ItemOutcome::Removed, L"file C:\\Lumora\\Lumora.exe");
    RecordItem(ItemOutcome::Kept, L"file C:\\cache\\\u4e66.xdm", L"a cached document");
    RecordItem(ItemOutcome::Scheduled, L"file C:\\Lumora\\liblumora.dll", L"in use");
    RecordItemFailure(L"file C:\\Lumora\\Panorel.dll", ERROR_ACCESS_DENIED);
    RecordItem(ItemOutcome::Restored, L"value HKEY_CURRENT_USER\\Software\\Classes\\.pdf [(default)]");

    // Read while the record is still open: it is shared for reading and written line by line.
    std::vector<std::string> lines = Lines(ReadTextFile(m_path));
    // One earlier line plus seven new ones: one DebugLog, one LogLastError and five item records.
    ASSERT_EQ(lines.size(), 8u) << ReadTextFile(m_path);
    EXPECT_EQ(lines[0], "2026-12-01 10:00:00.000 an earlier run");
    EXPECT_EQ(Message(lines[1]), "A debug-log line 7");
    // rfind with start 0 only matches at position 0, so this is a prefix test.
    EXPECT_EQ(Message(lines[2]).rfind("LogLastError: ", 0), 0u) << lines[2];
    EXPECT_EQ(Message(lines[3]), "Removed: file C:\\Lumora\\Lumora.exe");
    // The wide character is written as its three UTF-8 bytes.
    EXPECT_EQ(Message(lines[4]), "Kept: file C:\\cache\\\xe4\xb9\xa6.xdm (a cached document)");
    EXPECT_EQ(Message(lines[5]), "Scheduled for the next restart: file C:\\Lumora\\liblumora.dll (in use)");
    EXPECT_EQ(Message(lines[6]).rfind("Failed: file C:\\Lumora\\Panorel.dll (", 0), 0u) << lines[6];
    // Error 5 is ERROR_ACCESS_DENIED; its code appears after the system's message text.
    EXPECT_NE(lines[6].find("(error 5))"), std::string::npos) << "the system's text and the code: " << lines[6];
    EXPECT_EQ(Message(lines[7]),
              "Restored: value HKEY_CURRENT_USER\\Software\\Classes\\.pdf [(default)]");
    EXPECT_EQ(lines[1].substr(0, 2), "20") << "a timestamp in front of every line";

    ItemCounts counts = CountedItems();
    EXPECT_EQ(counts.removed, 1u);
    EXPECT_EQ(counts.kept, 1u);
    EXPECT_EQ(counts.scheduled, 1u);
    EXPECT_EQ(counts.failed, 1u);
    EXPECT_EQ(counts.restored, 1u);

    // The size before the summary marks where ReadSummaryWrittenAfter must start looking.
    uint64_t before = RunLogSize();
    RunLogSummary(counts, 1603);
    ItemCounts readBack;
    ASSERT_TRUE(ReadSummaryWrittenAfter(before, &readBack));
    EXPECT_EQ(readBack.removed, 1u);
    EXPECT_EQ(readBack.failed, 1u);
    EXPECT_FALSE(ReadSummaryWrittenAfter(RunLogSize(), &readBack)) << "nothing after the end";
    lines = Lines(ReadTextFile(m_path));
    EXPECT_EQ(Message(lines.back()), "Summary: removed 1, restored 1, kept 1, scheduled 1, failed 1; exit code 1603");
}

// With no record open, items are still counted and nothing creates the file.
TEST_F(RunLogTest, ItemsAreCountedWithoutARecordAndNothingIsWritten)
{
    RecordItem(ItemOutcome::Removed, L"file a");
    RecordItemFailure(L"file b", ERROR_SHARING_VIOLATION);
    DebugLog(L"only to the debugger");
    EXPECT_FALSE(RunLogIsOpen());
    EXPECT_EQ(CountedItems().removed, 1u);
    EXPECT_EQ(CountedItems().failed, 1u);
    EXPECT_FALSE(PathExistsW(m_path));
}

TEST_F(RunLogTest, AFileThatCannotBeOpenedIsReportedToTheDebugLogOnly)
{
    // One path has a folder that does not exist; the other names the scratch folder itself.
    // Neither can be opened as a file.
    for (const std::wstring& path : {m_dir / L"no such folder\\uninstall.log", m_dir.path()}) {
        SCOPED_TRACE(testing::Message() << path.size());
        DebugCapture debug;
        EXPECT_FALSE(OpenRunLog(path.c_str()));
        EXPECT_FALSE(RunLogIsOpen());
        EXPECT_TRUE(debug.Contains("cannot be opened")) << debug.Text();
        // Counted on both passes, hence 2 below.
        RecordItem(ItemOutcome::Removed, L"file a");  // still counted, written nowhere
    }
    EXPECT_EQ(CountedItems().removed, 2u);
    // A failed open must not create the missing folder.
    EXPECT_FALSE(PathExistsW(m_dir / L"no such folder"));
}

// The elevated run never appends to a file through another name of it: a hard link planted
// where the log is to go (in a folder other users can write to) is refused, and its target stays.
TEST_F(RunLogTest, AFileWithAnotherNameIsNotWritten)
{
    const std::wstring target = m_dir / L"system-script.cmd";
    ASSERT_TRUE(WriteTextFile(target, "@echo off\r\n"));
    // The log path becomes a second name for an existing file.
    ASSERT_TRUE(CreateHardLinkW(m_path.c_str(), target.c_str(), nullptr));
    DebugCapture debug;
    EXPECT_FALSE(OpenRunLog(m_path.c_str()));
    EXPECT_TRUE(debug.Contains("it is a link or has other names")) << debug.Text();
    DebugLog(L"would be appended");
    // The target keeps its contents after the refused open and the later debug line.
    EXPECT_EQ(ReadTextFile(target), "@echo off\r\n");
}

TEST(RunLogSummary, ParsesOnlyItsOwnForm)
{
    ItemCounts counts;
    // A full summary line with its timestamp parses, and every count is taken from it.
    EXPECT_TRUE(ParseSummaryLine("2026-12-17 08:00:00.000 Summary: removed 41, restored 3, kept 2, scheduled 1, "
                                 "failed 0; exit code 3010",
                                 &counts));
    EXPECT_EQ(counts.removed, 41u);
    EXPECT_EQ(counts.restored, 3u);
    EXPECT_EQ(counts.kept, 2u);
    EXPECT_EQ(counts.scheduled, 1u);
    EXPECT_EQ(counts.failed, 0u);
    // Other summary texts, item lines, a summary missing some counts and an empty line are all
    // rejected.
    for (const char* other : {"Summary: the temporary copy wrote no summary; exit code 1603", "Removed: file x",
                              "Summary: removed 1, kept 2", ""})
        EXPECT_FALSE(ParseSummaryLine(other, &counts)) << other;
}

}  // namespace
