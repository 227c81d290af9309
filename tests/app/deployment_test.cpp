// Uninstaller.exe as a deployment tool runs it: /wait returns when the uninstall is over with a
// result code, /log leaves a record behind. Over a sample installation in the prefix, on the
// shipped program.
#include <gtest/gtest.h>
#include <windows.h>
#include <shlwapi.h>

#include <algorithm>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "app/run/app_state.h"
#include "app/steps/uninstall_report.h"
#include "app/window/main_window.h"
#include "base/log/run_log.h"
#include "base/text/strings.h"
#include "base/win/system_info.h"
#include "tests/app/staged_sample.h"
#include "tests/app/uninstall_test_support.h"
#include "tests/support/admin_only_drive.h"
#include "tests/support/debug_capture.h"
#include "tests/support/host_links.h"
#include "tests/support/restart_operations.h"
#include "tests/support/sample_installation.h"
#include "tests/support/test_env.h"

using namespace uninstall_test;

namespace {

std::wstring TempFolder()
{
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    return temp;  // with its trailing backslash
}

// The record's lines without their timestamps.
std::vector<std::string> LogMessages(const std::wstring& path)
{
    std::vector<std::string> messages;
    for (std::string line : SplitLines(ReadTextFile(path))) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        messages.push_back(line.size() > 24 ? line.substr(24) : line);
    }
    return messages;
}

bool AnyStartsWith(const std::vector<std::string>& lines, const std::string& start)
{
    for (const std::string& line : lines)
        if (line.rfind(start, 0) == 0) return true;
    return false;
}

std::string JoinedLines(const std::vector<std::string>& lines)
{
    std::string all;
    for (const std::string& line : lines) all += line + "\n";
    return all;
}

// The last line of a record: a summary with the exit code the command returned.
void ExpectSummaryLast(const std::vector<std::string>& log, DWORD exitCode)
{
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back().rfind("Summary: ", 0), 0u) << JoinedLines(log);
    const std::string code = "; exit code " + std::to_string(exitCode);
    EXPECT_EQ(log.back().size() >= code.size() ? log.back().substr(log.back().size() - code.size()) : "", code)
        << JoinedLines(log);
}

// A resource of this program (administrator_recipe.rc) as it was built in.
std::string ResourceText(const wchar_t* name)
{
    HRSRC info = FindResourceW(nullptr, name, RT_RCDATA);
    HGLOBAL block = info ? LoadResource(nullptr, info) : nullptr;
    const char* bytes = block ? static_cast<const char*>(LockResource(block)) : nullptr;
    return bytes ? std::string(bytes, SizeofResource(nullptr, info)) : std::string();
}

// The shape of a record's line (without its time): its words, where every word that holds a
// backslash (a path, or part of one) is left out and every run of digits reads "#". Blanks
// count: two in a row leave an empty word between them.
std::string LineShape(const std::string& message)
{
    std::string shape;
    size_t start = 0;
    for (;;) {
        size_t end = message.find(' ', start);
        std::string word = message.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (word.find('\\') == std::string::npos) {
            std::string digitless;
            for (char c : word) {
                bool digit = c >= '0' && c <= '9';
                if (!digit || digitless.empty() || digitless.back() != '#') digitless += digit ? '#' : c;
            }
            shape += digitless;
        }
        if (end == std::string::npos) break;
        shape += ' ';
        start = end + 1;
    }
    // The system's error texts are its own (Windows says "Access is denied.", Wine "Access
    // denied."): of "(<text> (error #)" only the frame counts.
    for (size_t at = shape.find(" (error #)"); at != std::string::npos; at = shape.find(" (error #)", at + 1)) {
        size_t open = shape.rfind('(', at);
        if (open == std::string::npos) continue;
        shape.replace(open + 1, at - open - 1, "...");
        at = open + 4;
    }
    return shape;
}

class DeploymentTest : public testing::Test {
protected:
    void TearDown() override
    {
        WaitForProcessesNamed(L"orv~inst.exe", 60000);
        WaitForProcessesNamed(L"Lumora.exe", 0);
        if (m_layout) m_layout->Clean();
        DeleteFileW((TempFolder() + L"orv~inst.exe").c_str());
        DeleteFileW((TempFolder() + L"orv~wait.exe").c_str());
    }

    // A program started for a test in the tool's working folder; its exit code once it has ended.
    struct Started {
        PROCESS_INFORMATION info{};
        bool ok = false;
    };
    Started Start(const std::wstring& commandLine)
    {
        Started started;
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        std::wstring line = commandLine;
        started.ok = CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                    m_scratch.path().c_str(), &startup, &started.info);
        if (started.ok) CloseHandle(started.info.hThread);
        return started;
    }
    static DWORD EndedWith(Started& started)
    {
        DWORD exitCode = 0;
        if (WaitForSingleObject(started.info.hProcess, 120000) != WAIT_OBJECT_0)
            TerminateProcess(started.info.hProcess, 255);
        WaitForSingleObject(started.info.hProcess, 5000);
        GetExitCodeProcess(started.info.hProcess, &exitCode);
        CloseHandle(started.info.hProcess);
        started = {};
        return exitCode;
    }

    sample::SampleInstallation& LayOut(sample::Options options = {}) { return LayOutStagedSample(m_layout, options); }

    // The installed program with these switches, started by a tool that works in another folder.
    ProcessResult RunInstalled(const std::wstring& switches)
    {
        return RunCommand(L"\"" + m_layout->InstalledUninstaller() + L"\" " + switches, 180000, m_scratch.path());
    }

    void ExpectAllAsIntended() { EXPECT_TRUE(m_layout->Mismatches().empty()) << Joined(m_layout->Mismatches()); }

    ScratchDir m_scratch{L"deploy"};
    std::unique_ptr<sample::SampleInstallation> m_layout;
};

// The command a deployment tool runs: it returns once everything is gone, the installation
// folder included (the waiting program's own file does not keep it), and says so with 0. The
// relative log path is taken from the working folder of the program that was started.
TEST_F(DeploymentTest, SilentWaitFromTheInstallationReturnsZeroWithTheFolderGone)
{
    auto& layout = LayOut();
    StandInRecord record(L"C:\\lumora-scratch-reader.txt");

    ProcessResult run = RunInstalled(L"/s /wait /log deploy.log");
    // Taken the moment the command has returned, before anything else is waited for.
    std::vector<std::wstring> mismatches = layout.Mismatches();
    bool folderLeft = PathExistsW(layout.InstallDir());
    size_t copiesRunning = ProcessesNamed(L"orv~inst.exe").size();

    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_TRUE(mismatches.empty()) << Joined(mismatches);
    EXPECT_FALSE(folderLeft) << "the installation folder is gone when the command returns";
    EXPECT_EQ(copiesRunning, 0u);

    std::vector<std::string> log = LogMessages(m_scratch / L"deploy.log");
    ASSERT_FALSE(log.empty()) << "the record lies in the tool's working folder";
    EXPECT_EQ(log.front().rfind("Uninstaller 2.12.71 started: ", 0), 0u) << JoinedLines(log);
    EXPECT_TRUE(AnyStartsWith(log, "Wrote the temporary copy ")) << JoinedLines(log);
    EXPECT_TRUE(AnyStartsWith(log, "Started the temporary copy: ")) << JoinedLines(log);
    EXPECT_TRUE(AnyStartsWith(log, "Removed: file " + Utf8(layout.InstalledReader()))) << JoinedLines(log);
    EXPECT_TRUE(AnyStartsWith(log, "Removed: folder " + Utf8(layout.InstallDir()))) << JoinedLines(log);
    EXPECT_TRUE(AnyStartsWith(log, "Removed: key HKEY_")) << JoinedLines(log);
    EXPECT_TRUE(AnyStartsWith(log, "Restored: value HKEY_")) << JoinedLines(log);
    EXPECT_TRUE(AnyStartsWith(log, "Kept: file " + Utf8(layout.CacheDir()))) << "a cached document\n" << JoinedLines(log);
    EXPECT_TRUE(AnyStartsWith(log, "Summary: removed ")) << "the copy's own summary\n" << JoinedLines(log);
    EXPECT_TRUE(AnyStartsWith(log, "The temporary copy ended with exit code 0")) << JoinedLines(log);
    EXPECT_FALSE(AnyStartsWith(log, "Failed: ")) << JoinedLines(log);
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log.back().rfind("Summary: removed ", 0), 0u) << JoinedLines(log);
    EXPECT_NE(log.back().find(", scheduled 0, failed 0; exit code 0"), std::string::npos) << log.back();
    EXPECT_EQ(log.back(), log[log.size() - 3]) << "the hand-over repeats its copy's counts as the last line\n"
                                                << JoinedLines(log);
    // Who the desktop user is, decided once by the installed program and once by its copy, from
    // the linked token (under Wine); every step of that user's ran with that user's rights.
    std::vector<std::string> decided;
    for (const std::string& line : log)
        if (line.rfind("Desktop user: ", 0) == 0) decided.push_back(line);
    std::string expected = "Desktop user: " + Utf8(ExpectedAccount()) + " (linked token)";
    EXPECT_EQ(std::vector<std::string>(2, expected), decided) << JoinedLines(log);
    for (const char* step : kUserSteps) {
        std::string head = std::string("Step \"") + step + "\" ";
        EXPECT_TRUE(AnyStartsWith(log, head + "runs with the desktop user's rights")) << step << "\n" << JoinedLines(log);
        EXPECT_FALSE(AnyStartsWith(log, head + "runs with the process's own rights")) << step;
    }
}

// What stays on purpose is in the log with the reason, and so is every message of the debug log;
// it is no failure: the result is 0.
TEST_F(DeploymentTest, TheLogSaysWhyWhatIsKeptStays)
{
    sample::Options options;
    options.machineEntryOfOtherInstallation = true;
    options.classCommandOfOtherProgram = true;
    options.userFileInInstallDir = true;
    auto& layout = LayOut(options);
    const std::wstring logPath = m_scratch / L"kept.log";

    ProcessResult run = RunInstalled(L"/s /wait /log \"" + logPath + L"\"");

    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0u);
    ExpectAllAsIntended();
    std::vector<std::string> log = LogMessages(logPath);
    const std::string all = JoinedLines(log);
    const std::string otherFolder = Utf8(sample::KnownFolder(CSIDL_PROGRAM_FILES) + L"\\Other Lumora");
    for (const std::string& line : {
             "Kept: key HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Lumora (32-bit view) "
             "(the entry of another installation, in " + otherFolder + ")",
             std::string("Kept: key HKEY_CLASSES_ROOT\\Lumora (its open command runs another program)"),
             "Kept: file " + Utf8(layout.InstallDir()) + "\\notes\\mine.txt (not installed with the reader: the user's own file)",
             "Kept: file " + Utf8(layout.CacheDir()) + "\\book.xdm (a cached document: .xdm files are kept)",
             std::string("Failed to delete uninstaller registry keys"),  // the debug log's message
         })
        EXPECT_NE(std::find(log.begin(), log.end(), line), log.end()) << line << "\n" << all;
    EXPECT_EQ(all.find("Failed: "), std::string::npos) << all;
    EXPECT_NE(log.back().find(", failed 0; exit code 0"), std::string::npos) << all;
}

// A file held by a running program in a folder that the desktop user can change is never
// scheduled for the restart (whose deletions run with full rights): it stays, and the result
// says that something could not be removed. Everything else still goes.
TEST_F(DeploymentTest, AHeldFileWhereTheUserCanChangeTheFolderGives1603)
{
    auto& layout = LayOut();
    RunningProgram reader(L"\"" + layout.InstalledReader() + L"\" --stay");
    ASSERT_TRUE(reader.Started());

    ProcessResult run = RunInstalled(L"/s /wait /log \"" + (m_scratch / L"held.log") + L"\"");

    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 1603u);
    EXPECT_TRUE(reader.Running());
    EXPECT_TRUE(PathExistsW(layout.InstalledReader()));
    EXPECT_FALSE(PendingAtRestartMentions(layout.InstallDir())) << "nothing of the installation is scheduled";
    std::vector<std::string> log = LogMessages(m_scratch / L"held.log");
    EXPECT_TRUE(AnyStartsWith(log, "Failed: file " + Utf8(layout.InstalledReader()) + " (")) << JoinedLines(log);
    EXPECT_NE(JoinedLines(log).find("the desktop user can change the folder"), std::string::npos) << JoinedLines(log);
    EXPECT_NE(log.back().find("failed 1; exit code 1603"), std::string::npos) << JoinedLines(log);
    for (const std::wstring& line : layout.Mismatches())
        EXPECT_NE(line.find(layout.InstallDir()), std::wstring::npos) << "only the installation folder stays: " << Utf8(line);
}

// Without /wait and /log a run keeps its old exit codes; a log that cannot be written changes
// nothing else either: the same removal, the same codes, no file, the reason in the debug log.
TEST_F(DeploymentTest, ALogThatCannotBeWrittenChangesNothingElse)
{
    struct Case {
        const wchar_t* switches;
        DWORD exitCode;
        long copyExitCode;
    } cases[] = {
        {L"/s", 0, 1},
        {L"/s /log \"C:\\lumora-scratch\\no such folder\\run.log\"", 0, 1},
        {L"/s /wait /log \"C:\\lumora-scratch\\no such folder\\run.log\"", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Utf8(c.switches));
        LayOut();
        ChildDebugCapture debug;
        ASSERT_TRUE(debug.Ok());

        ProcessResult run = RunInstalled(c.switches);
        long copyExitCode = WaitForProcessesNamed(L"orv~inst.exe", 120000);

        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.exitCode, c.exitCode);
        if (copyExitCode != -1) {
            EXPECT_EQ(copyExitCode, c.copyExitCode);
        }
        ExpectAllAsIntended();
        EXPECT_FALSE(PathExistsW(L"C:\\lumora-scratch\\no such folder"));
        if (wcsstr(c.switches, L"/log")) {
            EXPECT_TRUE(debug.Contains("cannot be opened")) << debug.Text();
        }
        m_layout->Clean();
    }
}

// The window's roads with /wait: closed without uninstalling (1602), and no installation found
// (1605, after its box); a silent run that finds nothing of the reader says 1605 as well.
TEST_F(DeploymentTest, WindowClosedWithoutUninstallingGives1602AndNoInstallation1605)
{
    auto& layout = LayOut();
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    std::wstring line = L"\"" + layout.InstalledUninstaller() + L"\" /wait";
    ASSERT_TRUE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, m_scratch.path().c_str(),
                               &startup, &info));
    CloseHandle(info.hThread);
    HWND window = nullptr;
    for (int i = 0; i < 1200 && !window; ++i) {
        window = FindWindowW(MainWindowClassName, nullptr);
        if (!window) Sleep(50);
    }
    ASSERT_NE(window, nullptr) << "the copy's window";
    EXPECT_EQ(WaitForSingleObject(info.hProcess, 0), (DWORD)WAIT_TIMEOUT) << "the started program waits for its copy";
    // Its own file waits in the temporary folder, held: no other program can move it away and put
    // another file in its place, which would then be moved back into the installation folder.
    std::wstring parked = TempFolder() + L"orv~wait.exe";
    EXPECT_NE(GetFileAttributesW(parked.c_str()), INVALID_FILE_ATTRIBUTES) << "the waiting program's file is parked";
    EXPECT_FALSE(MoveFileExW(parked.c_str(), (parked + L".away").c_str(), 0)) << "the parked file could be moved away";
    MoveFileExW((parked + L".away").c_str(), parked.c_str(), 0);
    PostMessageW(window, WM_CLOSE, 0, 0);
    DWORD exitCode = 0;
    EXPECT_EQ(WaitForSingleObject(info.hProcess, 60000), (DWORD)WAIT_OBJECT_0);
    GetExitCodeProcess(info.hProcess, &exitCode);
    CloseHandle(info.hProcess);
    EXPECT_EQ(exitCode, 1602u);
    EXPECT_TRUE(layout.StateLines(true).empty()) << "nothing was removed\n" << Joined(layout.StateLines(true));
    m_layout->Clean();

    // No installation: the folder named with /d holds no reader.
    ScratchDir empty(L"no-installation");
    ProcessResult silent = RunCommand(L"\"" + TestBinPath(L"Uninstaller.exe") + L"\" /s /wait /d \"" + empty.path() + L"\"",
                                      120000, m_scratch.path());
    ASSERT_TRUE(silent.finished);
    EXPECT_EQ(silent.exitCode, 1605u);

    line = L"\"" + TestBinPath(L"Uninstaller.exe") + L"\" /wait /d \"" + empty.path() + L"\"";
    ASSERT_TRUE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, m_scratch.path().c_str(),
                               &startup, &info));
    CloseHandle(info.hThread);
    HWND box = nullptr;
    for (int i = 0; i < 1200 && !box; ++i) {
        box = FindWindowW(L"#32770", L"Uninstallation failed");
        if (!box) Sleep(50);
    }
    EXPECT_NE(box, nullptr) << "the box \"Lumora installation not found.\"";
    if (box) PostMessageW(box, WM_COMMAND, IDOK, 0);
    if (WaitForSingleObject(info.hProcess, 60000) != WAIT_OBJECT_0) TerminateProcess(info.hProcess, 255);
    GetExitCodeProcess(info.hProcess, &exitCode);
    CloseHandle(info.hProcess);
    EXPECT_EQ(exitCode, 1605u);
}

// The reader started with the report is waited for a bounded time only: one that never ends
// (a network that never answers) is logged, and the uninstall goes on while it still runs.
TEST_F(DeploymentTest, TheReportReaderIsWaitedForABoundedTime)
{
    LoadOptionalFunctions();  // as the program's start does: the desktop user is told with them
    auto& layout = LayOut();
    StandInRecord record(L"C:\\lumora-scratch-reader.txt");
    EnvScope linger(L"LUMORA_STANDIN_LINGER_MS", L"600000");
    free(g_app.installDir);
    g_app.installDir = WStrDup(layout.InstallDir().c_str());
    const std::wstring logPath = m_scratch / L"report.log";
    ASSERT_TRUE(OpenRunLog(logPath.c_str()));

    SetReaderWaitMilliseconds(2000);
    SendUninstallReport();
    SetReaderWaitMilliseconds(0);
    bool stillRunning = !ProcessesNamed(L"Lumora.exe").empty();
    // Ended here: left to linger, it would hold the installation folder as its working folder for
    // the tests that come after this one in the prefix.
    WaitForProcessesNamed(L"Lumora.exe", 0);
    CloseRunLog();
    free(g_app.installDir);
    g_app.installDir = nullptr;

    EXPECT_TRUE(stillRunning) << "the uninstall went on while the reader still ran";
    EXPECT_EQ(record.CommandLines().size(), 1u);
    std::string log = ReadTextFile(logPath);
    EXPECT_NE(log.find("The reader has not ended within 2 seconds: the uninstall goes on"), std::string::npos) << log;
    EXPECT_GE(kReaderWaitMilliseconds, 60000u) << "the bound gives a reader that gets an answer its time";
    EXPECT_LE(kReaderWaitMilliseconds, 10u * 60000u) << "and no more than a few minutes";
}

// A backslash before the closing quote of /d escapes it, which glued the switches behind it onto
// the folder (a window that waits for OK, or half an uninstall). A quote is part of no folder
// name: the folder is cut there and the rest counts as switches. An unquoted folder with blanks
// is joined again, since the joined folder exists. The deployment command, as administrators
// write it, with the folder first, last, and without quotes.
TEST_F(DeploymentTest, AFolderSplitByTheQuotingRulesIsRepairedAndRemovedWhole)
{
    struct Case {
        const wchar_t* name;
        std::wstring (*switches)(const std::wstring& dir, const std::wstring& log);
        const char* repair;
    } cases[] = {
        {L"first", [](const std::wstring& dir, const std::wstring& log) {
             return L"/d \"" + dir + L"\\\" /s /wait /log " + log;
         }, "A backslash escaped the closing quote of /d: its value is taken as \""},
        {L"last", [](const std::wstring& dir, const std::wstring& log) {
             return L"/s /wait /log " + log + L" /d \"" + dir + L"\\\"";
         }, "A backslash escaped the closing quote of /d: its value is taken as \""},
        {L"unquoted", [](const std::wstring& dir, const std::wstring& log) {
             return L"/s /wait /log " + log + L" /d " + dir;
         }, "The folder of /d was given unquoted with blanks: it is taken as \""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Utf8(c.name));
        auto& layout = LayOut();
        ASSERT_NE(layout.InstallDir().find(L' '), std::wstring::npos) << "the folder has blanks";
        const std::wstring logPath = m_scratch / (std::wstring(c.name) + L".log");

        ProcessResult run = RunInstalled(c.switches(layout.InstallDir(), logPath));
        std::vector<std::wstring> mismatches = layout.Mismatches();

        ASSERT_TRUE(run.finished) << "an unattended run must not wait for anyone";
        EXPECT_EQ(run.exitCode, 0u);
        EXPECT_TRUE(mismatches.empty()) << Joined(mismatches);
        EXPECT_FALSE(PathExistsW(layout.InstallDir()));
        std::vector<std::string> log = LogMessages(logPath);
        EXPECT_TRUE(AnyStartsWith(log, c.repair + Utf8(layout.InstallDir()) + "\"")) << JoinedLines(log);
        ExpectSummaryLast(log, 0);
        WaitForProcessesNamed(L"orv~inst.exe", 60000);
        m_layout->Clean();
    }
}

// With /wait, 1605 means that nothing was touched: a folder that holds none of the installed
// files is no installation, and the reader's entries, shortcuts, associations and cache that the
// machine holds (another installation's, here the sample's) all stay. So does a folder named
// unquoted whose pieces join into none that exists.
TEST_F(DeploymentTest, WithWaitAFolderWithoutAnInstallationGives1605AndNothingIsTouched)
{
    auto& layout = LayOut();
    ScratchDir notInstalled(L"not installed");
    ASSERT_TRUE(WriteTextFile(notInstalled / L"notes.txt", "mine"));
    const std::wstring logPath = m_scratch / L"none.log";
    for (const std::wstring& folder : {L"\"" + notInstalled.path() + L"\"", notInstalled / L"Lumora Reader"}) {
        SCOPED_TRACE(Utf8(folder));
        DeleteFileW(logPath.c_str());
        ProcessResult run = RunCommand(L"\"" + TestBinPath(L"Uninstaller.exe") + L"\" /s /wait /log " + logPath +
                                           L" /d " + folder,
                                       180000, m_scratch.path());

        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.exitCode, 1605u);
        EXPECT_TRUE(layout.StateLines(true).empty()) << "nothing was removed\n" << Joined(layout.StateLines(true));
        EXPECT_TRUE(PathExistsW(notInstalled / L"notes.txt"));
        std::vector<std::string> log = LogMessages(logPath);
        EXPECT_TRUE(AnyStartsWith(log, "No installation in ")) << JoinedLines(log);
        EXPECT_FALSE(AnyStartsWith(log, "Removed: ")) << JoinedLines(log);
        ExpectSummaryLast(log, 1605);
    }
}

// Uninstaller.exe is one of the installed files: a folder that holds it is an installation, also
// while the program that was started from there waits outside it for its temporary copy. The
// folder goes with 0 from there as from a copy elsewhere; a user's own file in it stays.
TEST_F(DeploymentTest, AFolderHoldingTheUninstallerIsAnInstallationOnEveryRoad)
{
    struct Case {
        const wchar_t* name;
        bool fromTheFolder;
        bool userFile;
    } cases[] = {
        {L"from the folder", true, false},
        {L"from the folder, with a user's file", true, true},
        {L"from elsewhere", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Utf8(c.name));
        ScratchDir tools(L"tools");
        ASSERT_TRUE(CopyFileW(TestBinPath(L"Uninstaller.exe").c_str(), (tools / L"Uninstaller.exe").c_str(), FALSE));
        if (c.userFile) {
            ASSERT_TRUE(WriteTextFile(tools / L"notes.txt", "mine"));
        }
        const std::wstring logPath = m_scratch / L"only.log";
        DeleteFileW(logPath.c_str());
        const std::wstring program = c.fromTheFolder ? tools / L"Uninstaller.exe" : TestBinPath(L"Uninstaller.exe");
        std::wstring line = L"\"" + program + L"\" /s /wait /log " + logPath;
        if (!c.fromTheFolder) line += L" /d \"" + tools.path() + L"\"";

        ProcessResult run = RunCommand(line, 180000, m_scratch.path());

        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.exitCode, 0u);
        EXPECT_FALSE(PathExistsW(tools / L"Uninstaller.exe"));
        EXPECT_EQ(PathExistsW(tools.path()), c.userFile);
        EXPECT_EQ(PathExistsW(tools / L"notes.txt"), c.userFile);
        std::vector<std::string> log = LogMessages(logPath);
        EXPECT_FALSE(AnyStartsWith(log, "No installation in ")) << JoinedLines(log);
        ExpectSummaryLast(log, 0);
        WaitForProcessesNamed(L"orv~inst.exe", 60000);
    }
}

// A program that finds no installation in the folder it was started from (its own file is no
// installed file) hands over, and its file comes back from where it waited: nothing was touched.
// A started program whose file has another name too is not moved out of its folder at all with
// full rights: under this program's name could stand any file of the user's, with a name elsewhere.
TEST_F(DeploymentTest, WithoutAnInstallationTheStartedProgramGoesBackToItsFolder)
{
    struct Case {
        const char* name;
        bool otherName;
    } const cases[] = {
        {"one name: moved out and back", false},
        {"another name too: never moved", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir tools(L"tools");
        const std::wstring program = tools / L"remove-lumora.exe", other = tools / L"other name.exe";
        ASSERT_TRUE(CopyFileW(TestBinPath(L"Uninstaller.exe").c_str(), program.c_str(), FALSE));
        ASSERT_TRUE(WriteTextFile(tools / L"notes.txt", "mine"));
        if (c.otherName) {
            ASSERT_TRUE(CreateHardLinkW(other.c_str(), program.c_str(), nullptr));
        }
        const std::wstring logPath = m_scratch / L"back.log";
        DeleteFileW(logPath.c_str());

        ProcessResult run = RunCommand(L"\"" + program + L"\" /s /wait /log " + logPath, 180000, m_scratch.path());

        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.exitCode, 1605u);
        EXPECT_TRUE(PathExistsW(program)) << "the started program is back in its folder";
        EXPECT_TRUE(PathExistsW(tools / L"notes.txt"));
        EXPECT_EQ(PathExistsW(other), c.otherName);
        std::vector<std::string> log = LogMessages(logPath);
        EXPECT_TRUE(AnyStartsWith(log, "Started the temporary copy: ")) << JoinedLines(log);
        EXPECT_TRUE(AnyStartsWith(log, "No installation in ")) << JoinedLines(log);
        EXPECT_EQ(AnyStartsWith(log, "Moved "), !c.otherName) << JoinedLines(log);
        EXPECT_EQ(JoinedLines(log).find(" is not moved out of the installation folder: it is a link or has other names") !=
                      std::string::npos,
                  c.otherName)
            << JoinedLines(log);
        ExpectSummaryLast(log, 1605);
        WaitForProcessesNamed(L"orv~inst.exe", 60000);
    }
}

// The window's roads through the hand-over: closed without uninstalling (1602), no reader in the
// installation (1605, after its box). The installed Uninstaller.exe is back before the record
// ends, and the record ends with the summary of the program that was started.
TEST_F(DeploymentTest, TheWindowsRoadsPutTheUninstallerBackAndEndTheLogWithTheSummary)
{
    struct Case {
        const wchar_t* name;
        bool readerInstalled;
        DWORD exitCode;
    } cases[] = {
        {L"closed", true, 1602},
        {L"no reader", false, 1605},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Utf8(c.name));
        auto& layout = LayOut();
        if (!c.readerInstalled) {
            ASSERT_TRUE(DeleteFileW(layout.InstalledReader().c_str()));
        }
        const std::wstring logPath = m_scratch / (std::wstring(c.name) + L".log");
        Started program = Start(L"\"" + layout.InstalledUninstaller() + L"\" /wait /log \"" + logPath + L"\"");
        ASSERT_TRUE(program.ok);
        HWND window = nullptr;
        for (int i = 0; i < 1200 && !window; ++i) {
            window = c.readerInstalled ? FindWindowW(MainWindowClassName, nullptr)
                                       : FindWindowW(L"#32770", L"Uninstallation failed");
            if (!window) Sleep(50);
        }
        EXPECT_NE(window, nullptr);
        if (window) PostMessageW(window, c.readerInstalled ? WM_CLOSE : WM_COMMAND, c.readerInstalled ? 0 : IDOK, 0);

        EXPECT_EQ(EndedWith(program), c.exitCode);
        EXPECT_TRUE(PathExistsW(layout.InstalledUninstaller()));
        EXPECT_TRUE(layout.StateLines(true).size() == (c.readerInstalled ? 0u : 1u))
            << "nothing was removed\n" << Joined(layout.StateLines(true));
        std::vector<std::string> log = LogMessages(logPath);
        EXPECT_TRUE(AnyStartsWith(log, "Moved ")) << JoinedLines(log);
        ExpectSummaryLast(log, c.exitCode);
        ASSERT_GE(log.size(), 4u);
        EXPECT_EQ(log[log.size() - 4].rfind("Summary: ", 0), 0u) << "the copy's own summary\n" << JoinedLines(log);
        m_layout->Clean();
    }
}

// A run that ends with 1603 leaves the installed Uninstaller.exe in its place: once the file
// that was held is let go, the deployment tool's retry of the very same command finishes the
// job with 0.
TEST_F(DeploymentTest, After1603TheSameCommandRunsAgainAndFinishesWithZero)
{
    auto& layout = LayOut();
    auto reader = std::make_unique<RunningProgram>(L"\"" + layout.InstalledReader() + L"\" --stay");
    ASSERT_TRUE(reader->Started());
    const std::wstring command = L"/s /wait /log " + (m_scratch / L"retry.log");

    ProcessResult first = RunInstalled(command);

    ASSERT_TRUE(first.finished);
    EXPECT_EQ(first.exitCode, 1603u);
    EXPECT_TRUE(PathExistsW(layout.InstalledUninstaller())) << "the same command can be run again";
    std::vector<std::string> log = LogMessages(m_scratch / L"retry.log");
    ExpectSummaryLast(log, 1603);

    reader.reset();  // the user closes the reader
    WaitForProcessesNamed(L"orv~inst.exe", 60000);
    ProcessResult second = RunInstalled(command);

    ASSERT_TRUE(second.started) << "the installed Uninstaller.exe is there to be started";
    ASSERT_TRUE(second.finished);
    EXPECT_EQ(second.exitCode, 0u);
    ExpectAllAsIntended();
    EXPECT_FALSE(PathExistsW(layout.InstallDir()));
    log = LogMessages(m_scratch / L"retry.log");
    ExpectSummaryLast(log, 0);
}

// A temporary copy that was ended (or crashed) did not finish: the started program returns
// 1603, puts its own file back where it was and ends the record with the summary.
TEST_F(DeploymentTest, ACopyThatWasEndedGives1603AndPutsTheUninstallerBack)
{
    auto& layout = LayOut();
    StandInRecord record(L"C:\\lumora-scratch-reader.txt");
    EnvScope linger(L"LUMORA_STANDIN_LINGER_MS", L"600000");  // the copy waits for the report's reader
    const std::wstring logPath = m_scratch / L"ended.log";
    Started program = Start(L"\"" + layout.InstalledUninstaller() + L"\" /s /wait /log " + logPath);
    ASSERT_TRUE(program.ok);
    for (int i = 0; i < 2400 && record.CommandLines().empty(); ++i) Sleep(50);
    ASSERT_FALSE(record.CommandLines().empty()) << "the copy started the reader with the report";

    WaitForProcessesNamed(L"orv~inst.exe", 0);  // ends it
    DWORD exitCode = EndedWith(program);
    WaitForProcessesNamed(L"Lumora.exe", 0);

    EXPECT_EQ(exitCode, 1603u);
    EXPECT_TRUE(PathExistsW(layout.InstalledUninstaller())) << "the same command can be run again";
    std::vector<std::string> log = LogMessages(logPath);
    EXPECT_TRUE(AnyStartsWith(log, "The temporary copy ended with exit code 255")) << JoinedLines(log);
    ExpectSummaryLast(log, 1603);
}

// The sample of docs/administrators.md is a real run's record: the deployment command while a
// user keeps the reader open in an installation that holds a user's file. Each of its lines has
// the shape of a line of such a run (paths and numbers aside), and it begins and ends as the run.
TEST_F(DeploymentTest, TheDocumentedLogSampleHasTheShapesOfARealRun)
{
    std::string page = ResourceText(L"ADMIN_PAGE");
    page.erase(std::remove(page.begin(), page.end(), '\r'), page.end());
    size_t section = page.find("\n## The log\n");
    ASSERT_NE(section, std::string::npos);
    size_t open = page.find("```\n", section);
    size_t close = open == std::string::npos ? open : page.find("```\n", open + 4);
    ASSERT_NE(close, std::string::npos);
    std::vector<std::string> sample = SplitLines(page.substr(open + 4, close - open - 4));
    ASSERT_GE(sample.size(), 3u);

    sample::Options options;
    options.userFileInInstallDir = true;
    auto& layout = LayOut(options);
    RunningProgram reader(L"\"" + layout.InstalledReader() + L"\" --stay");
    ASSERT_TRUE(reader.Started());
    const std::wstring logPath = m_scratch / L"lumora.log";
    ProcessResult run = RunInstalled(L"/s /wait /log " + logPath);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 1603u);

    std::vector<std::string> shapes;
    for (const std::string& line : LogMessages(logPath)) shapes.push_back(LineShape(line));
    ASSERT_FALSE(shapes.empty());
    for (const std::string& line : sample) {
        ASSERT_GT(line.size(), 24u) << line;
        const std::string shape = LineShape(line.substr(24));
        EXPECT_NE(std::find(shapes.begin(), shapes.end(), shape), shapes.end())
            << "documented: " << line << "\nshape: " << shape;
    }
    EXPECT_EQ(LineShape(sample.front().substr(24)), shapes.front());
    EXPECT_EQ(LineShape(sample.back().substr(24)), shapes.back());
    if (HasFailure()) ADD_FAILURE() << "the run's record:\n" << ReadTextFile(logPath);
}

// The installed Uninstaller.exe goes back only into the installation folder itself: one that a
// program of the user made a link to another folder (one only administrators may write to, say)
// while the started program waited gets nothing; the file stays parked for the restart.
TEST_F(DeploymentTest, TheUninstallerGoesBackOnlyIntoTheInstallationFolderItself)
{
    if (!HostLinksAvailable()) GTEST_SKIP() << "host links need Wine";
    auto& layout = LayOut();
    StandInRecord record(L"C:\\lumora-scratch-reader.txt");
    EnvScope linger(L"LUMORA_STANDIN_LINGER_MS", L"600000");  // the copy waits for the report's reader
    ScratchDir elsewhere(L"elsewhere");
    const std::wstring logPath = m_scratch / L"link.log";
    const std::wstring moved = layout.InstallDir() + L" moved";
    Started program = Start(L"\"" + layout.InstalledUninstaller() + L"\" /s /wait /log " + logPath);
    ASSERT_TRUE(program.ok);
    for (int i = 0; i < 2400 && record.CommandLines().empty(); ++i) Sleep(50);
    ASSERT_FALSE(record.CommandLines().empty()) << "the copy started the reader with the report";

    // Moved on the host side: under Wine the running reader's folder is held (on Windows the
    // user's program would wait for the reader to end, or end it).
    auto hostMove = [](const std::wstring& from, const std::wstring& to) {
        std::wstring unixFrom = UnixName(from), unixTo = UnixName(to);
        return !unixFrom.empty() && !unixTo.empty() &&
               RunHostShell(L"mv " + ShellQuoted(unixFrom) + L" " + ShellQuoted(unixTo)) == 0;
    };
    bool swapped = hostMove(layout.InstallDir(), moved);
    EXPECT_TRUE(swapped);
    std::unique_ptr<ScopedHostLink> link;
    if (swapped) link = std::make_unique<ScopedHostLink>(elsewhere.path(), layout.InstallDir());
    WaitForProcessesNamed(L"orv~inst.exe", 0);  // ends the copy: the installed program is to go back
    DWORD exitCode = EndedWith(program);
    WaitForProcessesNamed(L"Lumora.exe", 0);
    bool planted = PathExistsW(elsewhere / L"Uninstaller.exe");
    link.reset();
    if (swapped) hostMove(moved, layout.InstallDir());

    ASSERT_TRUE(swapped);
    EXPECT_EQ(exitCode, 1603u);
    EXPECT_FALSE(planted) << "the file was moved through the link";
    std::vector<std::string> log = LogMessages(logPath);
    EXPECT_NE(JoinedLines(log).find(" is not moved back: the installation folder is gone or has become a link"),
              std::string::npos)
        << JoinedLines(log);
    ExpectSummaryLast(log, 1603);
}

}  // namespace

namespace {

// A log path through a link (a folder a user could point anywhere) is refused: nothing is
// written where the link leads, and the run goes on with the same result.
TEST_F(DeploymentTest, ALogPathThroughALinkWritesNothingThereAndTheRunGoesOn)
{
    if (!HostLinksAvailable()) GTEST_SKIP() << "needs host links (Wine)";
    LayOut();
    ScratchDir elsewhere(L"log-target");
    ScopedHostLink link(elsewhere.path(), m_scratch / L"logs");
    ASSERT_TRUE(link.ok());
    ChildDebugCapture debug;
    ASSERT_TRUE(debug.Ok());

    ProcessResult run = RunInstalled(L"/s /wait /log \"" + (m_scratch / L"logs\\deploy.log") + L"\"");

    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0u);
    ExpectAllAsIntended();
    EXPECT_FALSE(PathExistsW(elsewhere / L"deploy.log"));
    EXPECT_TRUE(FolderEntries(elsewhere.path()).empty()) << "nothing is written where the link leads";
    EXPECT_TRUE(debug.Contains("is refused: a part of its path is a link; the run goes on without it")) << debug.Text();
}

// A per-user class value holding a line break and a forged summary line: the log keeps it inside
// the line of its event, and every line of the log is one event with its own time.
TEST_F(DeploymentTest, AForgedLineInAUserValueStaysInsideItsEventsLine)
{
    LayOut();
    const std::wstring forged = L"2026-12-17 08:00:00.000 Summary: removed 0, restored 0, kept 0, scheduled 0, failed 0; "
                                L"exit code 0";
    const std::wstring value = L"AcroExch.Document\r\n" + forged;
    ASSERT_EQ(SHSetValueW(HKEY_CURRENT_USER, L"Software\\Classes\\Lumora.pdf", L"previous.pdf", REG_SZ, value.c_str(),
                          (DWORD)((value.size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
    const std::wstring logPath = m_scratch / L"forged.log";

    ProcessResult run = RunInstalled(L"/s /wait /log \"" + logPath + L"\"");

    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0u);
    const std::string text = ReadTextFile(logPath);
    const std::string all = JoinedLines(LogMessages(logPath));
    const std::regex timestamp(R"(^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{3} .*)");
    int restoredPdf = 0;
    for (std::string line : SplitLines(text)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        EXPECT_TRUE(std::regex_match(line, timestamp)) << "every line is an event of its own: " << line << "\n" << all;
        EXPECT_NE(line.size() >= 24 ? line.substr(24) : line, Utf8(forged).substr(24)) << "the forged line is no line of its own\n" << all;
        if (line.find("Restored: value HKEY_CURRENT_USER\\Software\\Classes\\.pdf") != std::string::npos) {
            ++restoredPdf;
            EXPECT_NE(line.find("(\"AcroExch.Document\\r\\n" + Utf8(forged) + "\" again)"), std::string::npos) << line;
        }
    }
    EXPECT_EQ(restoredPdf, 1) << all;
    int summaries = 0;
    for (const std::string& message : LogMessages(logPath)) summaries += message.rfind("Summary: ", 0) == 0;
    EXPECT_EQ(summaries, 2) << "the copy's summary and the hand-over's repeat of it, no forged one\n" << all;
    EXPECT_EQ(LogMessages(logPath).back().rfind("Summary: removed ", 0), 0u) << all;
}

// In this prefix the system's temporary folder is the prefix user's, and Wine keeps no access
// list on the folder a run makes there: no private folder can be confirmed. The copy and the
// parked program then go to the user's temporary folder, as the log says, their restart
// deletions name them there, and nothing is left in the system's temporary folder.
TEST_F(DeploymentTest, WithoutAConfirmedPrivateFolderTheCopyGoesToTheUsersTemporaryFolderAsLogged)
{
    auto& layout = LayOut();
    wchar_t windows[MAX_PATH];
    ASSERT_GT(GetSystemWindowsDirectoryW(windows, MAX_PATH), 0u);
    const std::wstring systemTemp = std::wstring(windows) + L"\\Temp";
    const std::vector<std::wstring> before = FolderEntries(systemTemp);
    const std::wstring logPath = m_scratch / L"copy.log";

    ProcessResult run = RunInstalled(L"/s /wait /log \"" + logPath + L"\"");

    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_FALSE(PathExistsW(layout.InstallDir()));
    std::vector<std::string> log = LogMessages(logPath);
    const std::string all = JoinedLines(log);
    EXPECT_NE(all.find("can be changed by the desktop user: the temporary copy goes to the user's temporary folder"),
              std::string::npos)
        << all;
    EXPECT_TRUE(AnyStartsWith(log, "Wrote the temporary copy " + Utf8(TempFolder()) + "orv~inst.exe")) << all;
    EXPECT_TRUE(PendingAtRestart(TempFolder() + L"orv~inst.exe"));
    EXPECT_TRUE(PendingAtRestart(TempFolder() + L"orv~wait.exe"));
    EXPECT_FALSE(PendingAtRestartMentions(systemTemp + L"\\orv~")) << "no private folder is left to schedule";
    EXPECT_EQ(FolderEntries(systemTemp), before) << "the refused private folders are gone";
}

}  // namespace

namespace {

// Where only administrators can change the folder, a log file that another account made first
// is not written (that account could read and forge it): the run goes on with the same result.
// In a folder the desktop user can change, the same file is theirs and is appended to.
TEST_F(DeploymentTest, ALogOtherAccountsMadeFirstWhereOnlyAdministratorsChangeIsNotWritten)
{
    if (!HostLinksAvailable()) GTEST_SKIP() << "needs host folders owned by nobody (Wine as root)";
    AdministratorsOnlyDrive drive;
    ASSERT_TRUE(drive.ok());
    ASSERT_TRUE(drive.MakeFolder(L"Logs", true));
    struct Case {
        const char* name;
        std::wstring folder;
        bool written;
    } const cases[] = {
        {"a folder only administrators can change", drive.root() + L"Logs", false},
        {"a folder the desktop user can change", m_scratch.path(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LayOut();
        // Made by this program, whose files Wine gives to the prefix's user: not the administrators'.
        const std::wstring logPath = c.folder + L"\\planted.log";
        ASSERT_TRUE(WriteTextFile(logPath, "2026-12-17 08:00:00.000 Summary: removed 0, restored 0, kept 0, scheduled 0, "
                                           "failed 0; exit code 0\r\n"));
        const std::string planted = ReadTextFile(logPath);
        ChildDebugCapture debug;
        ASSERT_TRUE(debug.Ok());

        ProcessResult run = RunInstalled(L"/s /wait /log \"" + logPath + L"\"");

        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.exitCode, 0u);
        ExpectAllAsIntended();
        const std::string text = ReadTextFile(logPath);
        if (c.written) {
            EXPECT_EQ(text.rfind(planted, 0), 0u) << "appended below what was there";
            EXPECT_GT(text.size(), planted.size());
        } else {
            EXPECT_EQ(text, planted);
            EXPECT_TRUE(debug.Contains("its owner is neither Administrators nor SYSTEM; the run goes on without it"))
                << debug.Text();
        }
        DeleteFileW(logPath.c_str());
    }
}

}  // namespace
