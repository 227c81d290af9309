// The record of a run (/log): UTF-8 lines appended to a file, readable while it is written, with
// every debug-log line, every item's fate and a summary that can be read back.
#include <gtest/gtest.h>
#include <windows.h>

#include <iterator>
#include <string>
#include <vector>

#include "base/log/debug_log.h"
#include "base/log/run_log.h"
#include "base/win/admin_security.h"
#include "base/win/handles.h"
#include "tests/support/debug_capture.h"
#include "tests/support/host_links.h"
#include "tests/support/test_env.h"

namespace {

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

class RunLogTest : public testing::Test {
protected:
    void SetUp() override { ResetItemCounts(); }
    void TearDown() override
    {
        CloseRunLog();
        ResetItemCounts();
    }
    ScratchDir m_dir{L"runlog"};
    std::wstring m_path = m_dir / L"uninstall.log";
};

TEST_F(RunLogTest, EveryLineAndItemIsAppendedAsUtf8AndCanBeFollowed)
{
    ASSERT_TRUE(WriteTextFile(m_path, "2026-12-01 10:00:00.000 an earlier run\r\n"));
    {
        DebugCapture why;
        ASSERT_TRUE(OpenRunLog(m_path.c_str())) << why.Text();
    }
    DebugLog(L"A debug-log line %d", 7);
    LogLastError(ERROR_ACCESS_DENIED);
    RecordItem(ItemOutcome::Removed, L"file C:\\Lumora\\Lumora.exe");
    RecordItem(ItemOutcome::Kept, L"file C:\\cache\\\u4e66.xdm", L"a cached document");
    RecordItem(ItemOutcome::Scheduled, L"file C:\\Lumora\\liblumora.dll", L"in use");
    RecordItemFailure(L"file C:\\Lumora\\Panorel.dll", ERROR_ACCESS_DENIED);
    RecordItem(ItemOutcome::Restored, L"value HKEY_CURRENT_USER\\Software\\Classes\\.pdf [(default)]");

    // Read while the record is still open: it is shared for reading and written line by line.
    std::vector<std::string> lines = Lines(ReadTextFile(m_path));
    ASSERT_EQ(lines.size(), 8u) << ReadTextFile(m_path);
    EXPECT_EQ(lines[0], "2026-12-01 10:00:00.000 an earlier run");
    EXPECT_EQ(Message(lines[1]), "A debug-log line 7");
    EXPECT_EQ(Message(lines[2]).rfind("LogLastError: ", 0), 0u) << lines[2];
    EXPECT_EQ(Message(lines[3]), "Removed: file C:\\Lumora\\Lumora.exe");
    EXPECT_EQ(Message(lines[4]), "Kept: file C:\\cache\\\xe4\xb9\xa6.xdm (a cached document)");
    EXPECT_EQ(Message(lines[5]), "Scheduled for the next restart: file C:\\Lumora\\liblumora.dll (in use)");
    EXPECT_EQ(Message(lines[6]).rfind("Failed: file C:\\Lumora\\Panorel.dll (", 0), 0u) << lines[6];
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
    for (const std::wstring& path : {m_dir / L"no such folder\\uninstall.log", m_dir.path()}) {
        SCOPED_TRACE(testing::Message() << path.size());
        DebugCapture debug;
        EXPECT_FALSE(OpenRunLog(path.c_str()));
        EXPECT_FALSE(RunLogIsOpen());
        EXPECT_TRUE(debug.Contains("cannot be opened")) << debug.Text();
        RecordItem(ItemOutcome::Removed, L"file a");  // still counted, written nowhere
    }
    EXPECT_EQ(CountedItems().removed, 2u);
    EXPECT_FALSE(PathExistsW(m_dir / L"no such folder"));
}

// The elevated run never appends to a file through another name of it: a hard link planted
// where the log is to go (in a folder other users can write to) is refused, and its target stays.
TEST_F(RunLogTest, AFileWithAnotherNameIsNotWritten)
{
    const std::wstring target = m_dir / L"system-script.cmd";
    ASSERT_TRUE(WriteTextFile(target, "@echo off\r\n"));
    ASSERT_TRUE(CreateHardLinkW(m_path.c_str(), target.c_str(), nullptr));
    DebugCapture debug;
    EXPECT_FALSE(OpenRunLog(m_path.c_str()));
    EXPECT_TRUE(debug.Contains("it is a link or has other names")) << debug.Text();
    DebugLog(L"would be appended");
    EXPECT_EQ(ReadTextFile(target), "@echo off\r\n");
}

// A value read from the user's registry or files can hold any character: whatever it holds, one
// event stays one line, and a forged line inside it is no line of its own.
TEST_F(RunLogTest, ControlCharactersStayInsideTheirEventsLine)
{
    const std::wstring forged = L"2026-12-17 08:00:00.000 Summary: removed 0, restored 0, kept 0, scheduled 0, "
                                L"failed 0; exit code 0";
    const std::string forgedUtf8 = "2026-12-17 08:00:00.000 Summary: removed 0, restored 0, kept 0, scheduled 0, "
                                   "failed 0; exit code 0";
    struct Case {
        std::wstring text;
        std::string written;
    } const cases[] = {
        {L"pdffile\r\n" + forged, "pdffile\\r\\n" + forgedUtf8},
        {L"a\nb\rc", "a\\nb\\rc"},
        {L"tab\there", "tab\\there"},
        {L"bell\x07 escape\x1b del\x7f", "bell\\x07 escape\\x1B del\\x7F"},
        {L"next line\x85 line separator\x2028 paragraph\x2029", "next line\\x85 line separator\\x2028 paragraph\\x2029"},
        {L"C:\\Lumora\\\u4e66.pdf stays as it is", "C:\\Lumora\\\xe4\xb9\xa6.pdf stays as it is"},
    };
    ASSERT_TRUE(OpenRunLog(m_path.c_str()));
    for (const Case& c : cases) RunLogLine(c.text.c_str());
    RecordItem(ItemOutcome::Restored, L"value HKEY_CURRENT_USER\\Software\\Classes\\.pdf [(default)]",
               (std::wstring(L"\"pdffile\r\n") + forged + L"\" again").c_str());
    DebugLog(L"debug %s", L"one\ntwo");
    RunLogLineAnsi("narrow\r\ninside\r\n");
    CloseRunLog();

    std::vector<std::string> lines = Lines(ReadTextFile(m_path));
    ASSERT_EQ(lines.size(), std::size(cases) + 3) << ReadTextFile(m_path);
    for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(Message(lines[i]), cases[i].written) << i;
    EXPECT_EQ(Message(lines[std::size(cases)]),
              "Restored: value HKEY_CURRENT_USER\\Software\\Classes\\.pdf [(default)] (\"pdffile\\r\\n" + forgedUtf8 +
                  "\" again)");
    EXPECT_EQ(Message(lines[std::size(cases) + 1]), "debug one\\ntwo");
    EXPECT_EQ(Message(lines[std::size(cases) + 2]), "narrow\\r\\ninside") << "only the trailing line break goes";
    for (const std::string& line : lines) {
        EXPECT_EQ(line.find('\n'), std::string::npos) << line;
        EXPECT_EQ(line.find('\r'), std::string::npos) << line;
    }
    ItemCounts counts;
    EXPECT_FALSE(ParseSummaryLine(lines[0].c_str(), &counts)) << "a forged summary inside another event counts for nothing";
}

// Nothing is written through a link anywhere on the log's path: not a folder on the way, not the
// last folder, not the file itself. What the link leads to stays as it was.
TEST_F(RunLogTest, APathThroughALinkIsRefusedAndNothingIsWrittenThere)
{
    if (!HostLinksAvailable()) GTEST_SKIP() << "needs host links (Wine)";
    ScratchDir elsewhere(L"runlog-target");
    ASSERT_TRUE(CreateDirectoryW((elsewhere / L"deeper").c_str(), nullptr));
    const std::wstring victim = elsewhere / L"deeper\\victim.cmd";
    ASSERT_TRUE(WriteTextFile(victim, "@echo off\r\n"));
    // Wine shows a link to a folder as a reparse point, a link to a file as the file it leads to.
    struct Case {
        const char* name;
        std::wstring linkTarget, link, logPath;
        bool showsAsLink;
    } const cases[] = {
        {"a folder on the way", elsewhere.path(), m_dir / L"up", m_dir / L"up\\deeper\\run.log", true},
        {"the last folder", elsewhere / L"deeper", m_dir / L"down", m_dir / L"down\\run.log", true},
        {"the file itself, leading nowhere yet", elsewhere / L"deeper\\new.log", m_dir / L"new.log", m_dir / L"new.log", false},
        {"the file itself, leading to a file", victim, m_dir / L"there.log", m_dir / L"there.log", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedHostLink link(c.linkTarget, c.link);
        ASSERT_TRUE(link.ok());
        DebugCapture debug;
        if (c.showsAsLink) {
            EXPECT_TRUE(PathHasLink(c.logPath.c_str()));
        }
        EXPECT_FALSE(OpenRunLog(c.logPath.c_str()));
        EXPECT_FALSE(RunLogIsOpen());
        EXPECT_TRUE(debug.Contains(" is refused: ")) << debug.Text();
        EXPECT_TRUE(debug.Contains("; the run goes on without it")) << debug.Text();
        DebugLog(L"would be appended");
        RecordItem(ItemOutcome::Removed, L"file a");
    }
    EXPECT_EQ(ReadTextFile(victim), "@echo off\r\n");
    EXPECT_FALSE(PathExistsW(elsewhere / L"deeper\\run.log"));
    EXPECT_FALSE(PathExistsW(elsewhere / L"deeper\\new.log"));
    EXPECT_EQ(CountedItems().removed, std::size(cases)) << "the run goes on, counting";
    EXPECT_FALSE(PathHasLink(m_path.c_str())) << "a plain path, its file not yet made";
    EXPECT_FALSE(PathHasLink((m_dir / L"no such folder\\run.log").c_str()));
}

// A program of the user swaps the log's folder for a link after the path was checked and before
// the file is opened. A file this run created where the link led is refused and deleted again:
// nothing is left under the log's name in the link's target. A file that was there already is
// someone's: it is refused and stays as it was.
TEST_F(RunLogTest, AFolderSwappedForALinkAfterTheCheckLeavesNothingOfThisRunBehind)
{
    if (!HostLinksAvailable()) GTEST_SKIP() << "needs host links (Wine)";
    static std::wstring s_folder, s_moved, s_target;
    static bool s_swapped;
    ScratchDir elsewhere(L"runlog-swap-target");
    s_folder = m_dir / L"logs";
    s_moved = m_dir / L"logs-moved";
    s_target = elsewhere.path();
    RunLogSeamsForTesting().checked = [](const wchar_t*) {
        s_swapped = MoveFileW(s_folder.c_str(), s_moved.c_str()) && MakeHostSymlink(s_target, s_folder);
    };
    struct Case {
        const char* name;
        RunLogAccess access;
        const char* there;  // null: no file there before
    } const cases[] = {
        {"created with the caller's rights", RunLogAccess::CallersRights, nullptr},
        {"created for administrators only", RunLogAccess::AdministratorsOnly, nullptr},
        {"someone's file, the caller's rights", RunLogAccess::CallersRights, "someone's own\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        s_swapped = false;
        ASSERT_TRUE(CreateDirectoryW(s_folder.c_str(), nullptr));
        const std::wstring there = elsewhere / L"run.log";
        if (c.there) {
            ASSERT_TRUE(WriteTextFile(there, c.there));
        }
        DebugCapture debug;
        EXPECT_FALSE(OpenRunLog((s_folder + L"\\run.log").c_str(), c.access));
        EXPECT_TRUE(s_swapped);
        EXPECT_FALSE(RunLogIsOpen());
        EXPECT_TRUE(debug.Contains(" is refused: a part of its path is a link")) << debug.Text();
        if (c.there)
            EXPECT_EQ(c.there, ReadTextFile(there)) << "someone's file stays";
        else
            EXPECT_FALSE(PathExistsW(there)) << "the file this run made is left behind";
        RemoveHostLink(s_folder);
        RemoveTree(s_moved);
        DeleteFileW(there.c_str());
    }
    RunLogSeamsForTesting() = RunLogSeams{};
}

// Where only administrators can change the folder, a new log is created; one that is there
// already is written only when administrators own it. A file made there first by anyone else
// could be read and forged by them: it is refused and left as it was.
TEST_F(RunLogTest, AnAdministratorsOnlyLogIsCreatedOrAppendedOnlyWhenAdministratorsOwnIt)
{
    {
        ASSERT_TRUE(OpenRunLog(m_path.c_str(), RunLogAccess::AdministratorsOnly)) << "a new file";
        DebugLog(L"the first run");
        CloseRunLog();
        std::vector<std::string> lines = Lines(ReadTextFile(m_path));
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(Message(lines[0]), "the first run");
    }
    // Files Wine makes belong to the prefix's user, and one a host user made to ANONYMOUS: never
    // to Administrators. (Windows makes an elevated administrator's files the administrators'.)
    const std::wstring planted = m_dir / L"planted.log", hostMade = m_dir / L"host-made.log";
    ASSERT_TRUE(WriteTextFile(planted, "planted\r\n"));
    ASSERT_TRUE(WriteTextFile(hostMade, "made by another account\r\n"));
    if (HostLinksAvailable()) {
        ASSERT_TRUE(MakeAdministratorsOnly(hostMade));
    }
    for (const std::wstring& path : {planted, hostMade}) {
        SCOPED_TRACE(testing::Message() << (path == planted ? "planted" : "made by a host user"));
        const std::string before = ReadTextFile(path);
        DebugCapture debug;
        EXPECT_FALSE(OpenRunLog(path.c_str(), RunLogAccess::AdministratorsOnly));
        EXPECT_TRUE(debug.Contains("its owner is neither Administrators nor SYSTEM; the run goes on without it"))
            << debug.Text();
        DebugLog(L"would be appended");
        EXPECT_EQ(ReadTextFile(path), before);
    }
    EXPECT_TRUE(OpenRunLog(planted.c_str(), RunLogAccess::CallersRights)) << "opened with the caller's own rights";
}

// While the run holds its log, no other handle can delete or rename it, whoever made the file:
// where the folder lets a user delete children, the name would otherwise be theirs to point at
// another file before the other process of a hand-over opens it.
TEST_F(RunLogTest, TheAcceptedLogCannotBeDeletedOrRenamedWhileTheRunHoldsIt)
{
    struct Case {
        const char* name;
        RunLogAccess access;
        const char* there;  // null: created by this run
    } const cases[] = {
        {"created with the caller's rights", RunLogAccess::CallersRights, nullptr},
        {"created for administrators only", RunLogAccess::AdministratorsOnly, nullptr},
        {"there already", RunLogAccess::CallersRights, "an earlier run\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DeleteFileW(m_path.c_str());
        DeleteFileW((m_dir / L"renamed.log").c_str());
        if (c.there) {
            ASSERT_TRUE(WriteTextFile(m_path, c.there));
        }
        ASSERT_TRUE(OpenRunLog(m_path.c_str(), c.access));
        UniqueFile deleter(CreateFileW(m_path.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                       nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
        EXPECT_FALSE(deleter);
        EXPECT_EQ(static_cast<DWORD>(ERROR_SHARING_VIOLATION), GetLastError());
        EXPECT_FALSE(DeleteFileW(m_path.c_str()));
        EXPECT_FALSE(MoveFileW(m_path.c_str(), (m_dir / L"renamed.log").c_str()));
        DebugLog(L"still the run's");
        CloseRunLog();
        EXPECT_NE(ReadTextFile(m_path).find("still the run's"), std::string::npos);
        EXPECT_FALSE(PathExistsW(m_dir / L"renamed.log"));
    }
}

// A program that opens the file this run just created with the right to delete it, before the
// run holds it for good, gets the log refused: the run goes on without it, and the file goes.
TEST_F(RunLogTest, ALogAnotherProgramHoldsWithTheRightToDeleteIsRefused)
{
    static UniqueFile s_holder;
    RunLogSeamsForTesting().opened = [](const wchar_t* path) {
        s_holder.reset(CreateFileW(path, DELETE | FILE_READ_ATTRIBUTES,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0,
                                   nullptr));
    };
    DebugCapture debug;
    EXPECT_FALSE(OpenRunLog(m_path.c_str(), RunLogAccess::AdministratorsOnly));
    RunLogSeamsForTesting() = RunLogSeams{};
    EXPECT_TRUE(s_holder) << "the other program held it";
    EXPECT_FALSE(RunLogIsOpen());
    EXPECT_TRUE(debug.Contains(" is refused: another program holds it open with the right to delete or rename it"))
        << debug.Text();
    s_holder.reset();
    EXPECT_FALSE(PathExistsW(m_path)) << "the file this run created goes";
}

// The copy's summary is read from the file the run holds open, not from whatever its path names
// by then: here the folder of the path is moved away on the host and a forged log put in its place.
TEST_F(RunLogTest, TheSummaryIsReadFromTheLogTheRunOpened)
{
    if (!HostLinksAvailable()) GTEST_SKIP() << "needs the host's side (Wine)";
    const std::wstring folder = m_dir / L"logs", path = folder + L"\\run.log";
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    ASSERT_TRUE(OpenRunLog(path.c_str()));
    DebugLog(L"the waiting process's lines");
    const uint64_t offset = RunLogSize();
    RunLogSummary(ItemCounts{7, 0, 0, 0, 1}, 1603);
    std::string forged(static_cast<size_t>(offset), 'x');
    forged += "\r\n2026-12-17 08:00:00.000 Summary: removed 99, restored 0, kept 0, scheduled 0, failed 0; exit code 0\r\n";
    ASSERT_EQ(0, RunHostShell(L"mv " + ShellQuoted(UnixName(folder)) + L" " + ShellQuoted(UnixName(m_dir / L"moved")) +
                              L" && mkdir " + ShellQuoted(UnixName(folder))));
    ASSERT_TRUE(WriteTextFile(path, forged));
    ItemCounts counts;
    ASSERT_TRUE(ReadSummaryWrittenAfter(offset, &counts));
    EXPECT_EQ(counts.removed, 7u);
    EXPECT_EQ(counts.failed, 1u);
    DebugLog(L"after the read");
    CloseRunLog();
    std::vector<std::string> lines = Lines(ReadTextFile(m_dir / L"moved\\run.log"));
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(Message(lines[lines.size() - 2]).rfind("Summary: removed 7,", 0), 0u) << lines[lines.size() - 2];
    EXPECT_EQ(Message(lines.back()), "after the read") << "the record still grows at its end";
    EXPECT_EQ(forged, ReadTextFile(path));
}

// The owner test the log's rule rests on, on objects whose owner Wine keeps as it was given.
TEST(AdministratorsOwnership, OnlyAdministratorsAndSystemCount)
{
    HANDLE rawToken = nullptr;
    ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &rawToken));
    UniqueHandle token(rawToken);
    BYTE userBuffer[SECURITY_MAX_SID_SIZE + sizeof(TOKEN_USER)];
    DWORD bytes = 0;
    ASSERT_TRUE(GetTokenInformation(token.get(), TokenUser, userBuffer, sizeof userBuffer, &bytes));
    PSID user = reinterpret_cast<TOKEN_USER*>(userBuffer)->User.Sid;
    struct Case {
        const char* name;
        WELL_KNOWN_SID_TYPE type;  // WinNullSid: the process's user
        bool counts;
    } const cases[] = {
        {"Administrators", WinBuiltinAdministratorsSid, true},
        {"SYSTEM", WinLocalSystemSid, true},
        {"the user", WinNullSid, false},
        {"Everyone", WinWorldSid, false},
        {"Users", WinBuiltinUsersSid, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BYTE sid[SECURITY_MAX_SID_SIZE];
        DWORD sidBytes = sizeof sid;
        if (c.type != WinNullSid) {
            ASSERT_TRUE(CreateWellKnownSid(c.type, nullptr, sid, &sidBytes));
        }
        SECURITY_DESCRIPTOR descriptor;
        ASSERT_TRUE(InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION));
        ASSERT_TRUE(SetSecurityDescriptorOwner(&descriptor, c.type == WinNullSid ? user : sid, FALSE));
        SECURITY_ATTRIBUTES attributes{sizeof attributes, &descriptor, FALSE};
        UniqueHandle event(CreateEventW(&attributes, TRUE, FALSE, nullptr));
        ASSERT_TRUE(event);
        EXPECT_EQ(IsOwnedByAdministrators(event.get()), c.counts);
    }
}

TEST(RunLogSummary, ParsesOnlyItsOwnForm)
{
    ItemCounts counts;
    EXPECT_TRUE(ParseSummaryLine("2026-12-17 08:00:00.000 Summary: removed 41, restored 3, kept 2, scheduled 1, "
                                 "failed 0; exit code 3010",
                                 &counts));
    EXPECT_EQ(counts.removed, 41u);
    EXPECT_EQ(counts.restored, 3u);
    EXPECT_EQ(counts.kept, 2u);
    EXPECT_EQ(counts.scheduled, 1u);
    EXPECT_EQ(counts.failed, 0u);
    EXPECT_TRUE(ParseSummaryLine("Summary: removed 1, restored 0, kept 0, scheduled 0, failed 0; exit code 0", &counts));
    EXPECT_EQ(counts.removed, 1u);
    for (const char* other : {"Summary: the temporary copy wrote no summary; exit code 1603", "Removed: file x",
                              "Summary: removed 1, kept 2", "",
                              "2026-12-17 08:00:00.000 Restored: value x (\"a\\n2026-12-17 08:00:00.000 Summary: removed 9, "
                              "restored 0, kept 0, scheduled 0, failed 0; exit code 0\" again)"})
        EXPECT_FALSE(ParseSummaryLine(other, &counts)) << other;
}

}  // namespace
