/*
 * Tests the wide and narrow debug-log calls, the timestamp, `LogLastError` and the sink. Wide
 * lines are caught by an observer that `SetUp` registers, which stores them in a mutex-guarded
 * global vector; `TearDown` removes the observer. Text sent to the debugger is caught by
 * `DebugCapture`. `OnlyMessage` insists on exactly one wide line and strips its 24-character
 * prefix: the 23-character "yyyy-mm-dd hh:mm:ss.mmm" timestamp plus a space.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <mutex>
#include <regex>
#include <string>
#include <vector>

#include "base/log/debug_log.h"
#include "base/win/handles.h"
#include "tests/support/debug_capture.h"
#include "tests/support/test_env.h"

namespace {

// Wide lines as DebugLog hands them to its observer (the debugger channel is narrow under Wine).
std::mutex g_linesMutex;
std::vector<std::wstring> g_lines;

// The observer may be called from any thread, so the append is taken under the same mutex that
// `Lines` uses to copy.
void Observe(const wchar_t* line)
{
    std::lock_guard<std::mutex> lock(g_linesMutex);
    g_lines.push_back(line);
}

class DebugLogTest : public testing::Test {
protected:
    void SetUp() override
    {
        g_lines.clear();
        SetDebugLogObserver(&Observe);
    }
    void TearDown() override { SetDebugLogObserver(nullptr); }

    std::vector<std::wstring> Lines()
    {
        std::lock_guard<std::mutex> lock(g_linesMutex);
        return g_lines;
    }
    // The message part of the only observed line (after the timestamp and its space).
    std::wstring OnlyMessage()
    {
        auto lines = Lines();
        EXPECT_EQ(lines.size(), 1u);
        if (lines.empty()) return L"";
        EXPECT_TRUE(std::regex_search(lines[0], kTimestampPrefix)) << lines[0].substr(0, 40);
        // The size check keeps `substr` from throwing on a line shorter than the prefix.
        return lines[0].size() >= 24 ? lines[0].substr(24) : L"";
    }

    const std::wregex kTimestampPrefix{LR"(^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{3} )"};
};

TEST_F(DebugLogTest, WritesATimestampedLineToTheDebugger)
{
    DebugCapture capture;
    DebugLog(L"Removed %d of %d files from %s", 3, 4, L"C:\\Lumora");
    EXPECT_EQ(OnlyMessage(), L"Removed 3 of 4 files from C:\\Lumora\n");

    auto debuggerLines = capture.Lines();
    ASSERT_EQ(debuggerLines.size(), 1u);
    const std::regex line(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{3} Removed 3 of 4 files from C:\\Lumora\n)");
    EXPECT_TRUE(std::regex_match(debuggerLines[0], line)) << debuggerLines[0];
}

TEST_F(DebugLogTest, RecordErrorWritesTheMessageAsItStands)
{
    // Already translated text with characters that look like conversions.
    RecordError(L"\u65e0\u6cd5\u5220\u9664\u7f13\u5b58\u76ee\u5f55 100%s");
    EXPECT_EQ(OnlyMessage(), L"\u65e0\u6cd5\u5220\u9664\u7f13\u5b58\u76ee\u5f55 100%s\n");
    // Clearing between the calls leaves `OnlyMessage` only the null call's line, which is written
    // as "(null)".
    g_lines.clear();
    RecordError(nullptr);
    EXPECT_EQ(OnlyMessage(), L"(null)\n");
}

TEST_F(DebugLogTest, LongMessagesAreCutTo255UnitsWithoutALineFeed)
{
    struct Case {
        size_t length;
        bool lineFeed;
        size_t kept;
    } const cases[] = {{0, true, 0}, {254, true, 254}, {255, false, 255}, {256, false, 255}, {1000, false, 255}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        g_lines.clear();
        std::wstring message(c.length, L'\u5378');
        DebugLog(L"%s", message.c_str());
        std::wstring expected(c.kept, L'\u5378');
        if (c.lineFeed) expected += L"\n";
        EXPECT_EQ(OnlyMessage(), expected);
    }
}

TEST_F(DebugLogTest, NarrowLinesHaveNoTimestampAndAreCutTo511Bytes)
{
    struct Case {
        size_t length;
        bool lineFeed;
        size_t kept;
    } const cases[] = {{5, true, 5}, {510, true, 510}, {511, false, 511}, {2000, false, 511}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        DebugCapture capture;
        std::string message(c.length, 'n');
        DebugLogA("%s", message.c_str());
        auto lines = capture.Lines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0], std::string(c.kept, 'n') + (c.lineFeed ? "\n" : ""));
    }
    EXPECT_TRUE(Lines().empty());  // narrow lines do not reach the wide observer
}

TEST_F(DebugLogTest, TimestampIsTheLocalTime)
{
    SYSTEMTIME before;
    GetLocalTime(&before);
    UniqueWStr stamp(FormatTimestamp());
    ASSERT_TRUE(stamp);
    std::wstring text = stamp.get();
    ASSERT_TRUE(std::regex_match(text, std::wregex(LR"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{3})"))) << text;
    wchar_t date[16];
    swprintf(date, 16, L"%04d-%02d-%02d", before.wYear, before.wMonth, before.wDay);
    // Taken at most moments apart; a test run at midnight may see the next day.
    if (before.wHour != 23 || before.wMinute != 59) {
        EXPECT_EQ(text.substr(0, 10), date);
    }
}

TEST_F(DebugLogTest, LogLastErrorWritesTheSystemTextOfTheThreadsLastError)
{
    ScratchDir scratch(L"log");
    DebugCapture capture;
    // Deleting a missing file leaves `ERROR_FILE_NOT_FOUND` as the thread's last error; code 0
    // makes `LogLastError` use it.
    ASSERT_FALSE(DeleteFileW((scratch / L"missing.txt").c_str()));
    ASSERT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    LogLastError(0);

    char* systemText = nullptr;
    const DWORD flags = FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
    // The expected line is the system's text for that error in the user's default language, behind
    // the "LogLastError: " prefix.
    ASSERT_GT(FormatMessageA(flags, nullptr, ERROR_FILE_NOT_FOUND, LANG_USER_DEFAULT,
                             reinterpret_cast<char*>(&systemText), 0, nullptr),
              0u);
    std::string expected = std::string("LogLastError: ") + systemText + "\n";
    LocalFree(systemText);
    auto lines = capture.Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], expected);

    capture.Clear();
    // An explicit code is used instead of the last error, so the text must differ from the
    // file-not-found line.
    LogLastError(ERROR_ACCESS_DENIED);
    ASSERT_EQ(capture.Lines().size(), 1u);
    EXPECT_EQ(capture.Lines()[0].rfind("LogLastError: ", 0), 0u);
    EXPECT_NE(capture.Lines()[0], expected);
}

TEST_F(DebugLogTest, LogLastErrorWritesNothingForACodeWithoutText)
{
    DebugCapture capture;
    LogLastError(0x2AB0CDEF);
    EXPECT_TRUE(capture.Lines().empty()) << capture.Text();
}

// The captureless lambdas given to the sink can reach only globals like these.
std::vector<std::wstring> g_wideSunk;
std::vector<std::string> g_narrowSunk;

// Every message goes to the sink as the debugger gets it, without the timestamp, until it is removed.
TEST_F(DebugLogTest, EveryMessageIsHandedToTheSinkWhileOneIsSet)
{
    g_wideSunk.clear();
    g_narrowSunk.clear();
    DebugLogSink sink;
    sink.wide = [](const wchar_t* message) { g_wideSunk.push_back(message); };
    sink.narrow = [](const char* message) { g_narrowSunk.push_back(message); };
    SetDebugLogSink(sink);
    DebugLog(L"Removed %d files", 3);
    DebugLogA("narrow %s", "text");
    RecordError(L"\u65e0\u6cd5");
    // Setting an empty sink removes the old one, so the two lines below must not reach either
    // vector.
    SetDebugLogSink({});
    DebugLog(L"after the sink went");
    DebugLogA("after the sink went");

    EXPECT_EQ(g_wideSunk, (std::vector<std::wstring>{L"Removed 3 files\n", L"\u65e0\u6cd5\n"}));
    EXPECT_EQ(g_narrowSunk, (std::vector<std::string>{"narrow text\n"}));
}

TEST_F(DebugLogTest, LoggingKeepsTheLastErrorForTheCaller)
{
    // Any API call inside logging could overwrite the last error, so the test checks that both
    // forms keep it.
    SetLastError(ERROR_SHARING_VIOLATION);
    DebugLog(L"about to report");
    DebugLogA("about to report");
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
}

}  // namespace
