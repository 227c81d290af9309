// The command line of the relaunched temporary copy, the copy that does not relaunch again, and
// the installed program's own file going back into the folder it was moved out of.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <string>
#include <utility>

#include "app/run/app_state.h"
#include "app/run/install_location.h"
#include "app/run/relaunch.h"
#include "base/text/command_line.h"
#include "base/text/str_list.h"
#include "base/text/strings.h"
#include "base/win/handles.h"
#include "base/win/nt_files.h"
#include "base/win/system_info.h"
#include "tests/app/uninstall_test_support.h"
#include "tests/support/debug_capture.h"
#include "tests/support/host_links.h"
#include "tests/support/test_env.h"

using namespace uninstall_test;

namespace {

class RelaunchTest : public testing::Test {
protected:
    void SetUp() override { LoadOptionalFunctions(); }
    void TearDown() override
    {
        free(g_app.installDir);
        g_app.installDir = nullptr;
    }
};

// The copy splits its command line by the usual rules: what it reads back must be the folder
// and the mode that were meant, whatever the folder ends in.
TEST_F(RelaunchTest, RelaunchArgumentsReadBackAsTheFolderAndTheMode)
{
    struct Case {
        const wchar_t* folder;
        bool silent;
        const wchar_t* arguments;
    } cases[] = {
        {L"C:\\Program Files\\Lumora Reader", true, L"/d \"C:\\Program Files\\Lumora Reader\" /s"},
        {L"C:\\Program Files\\Lumora Reader", false, L"/d \"C:\\Program Files\\Lumora Reader\" "},
        {L"C:\\Lumora\\", true, L"/d \"C:\\Lumora\\\\\" /s"},
        {L"D:\\", true, L"/d \"D:\\\\\" /s"},
        {L"C:\\odd\\\\", false, L"/d \"C:\\odd\\\\\\\\\" "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << Utf8(c.folder));
        UniqueWStr arguments(BuildRelaunchArguments(c.folder, c.silent));
        ASSERT_TRUE(arguments);
        EXPECT_EQ(std::wstring(arguments.get()), c.arguments);

        WStrList split;
        std::wstring line = L"\"C:\\users\\root\\Temp\\orv~inst.exe\" " + std::wstring(arguments.get());
        SplitCommandLine(line.c_str(), split);
        ASSERT_EQ(split.Count(), c.silent ? 4u : 3u);
        EXPECT_STREQ(split[1], L"/d");
        EXPECT_STREQ(split[2], c.folder);
        if (c.silent) {
            EXPECT_STREQ(split[3], L"/s");
        }
    }
}

// /wait and /log reach the copy; the log file's full path is read back whole.
TEST_F(RelaunchTest, RelaunchArgumentsCarryWaitAndLog)
{
    struct Case {
        bool silent, wait;
        const wchar_t* logFile;
        const wchar_t* arguments;
    } cases[] = {
        {true, true, nullptr, L"/d \"C:\\Lumora\" /s /wait"},
        {false, true, nullptr, L"/d \"C:\\Lumora\"  /wait"},
        {true, false, L"C:\\Logs\\run one.log", L"/d \"C:\\Lumora\" /s /log \"C:\\Logs\\run one.log\""},
        {true, true, L"C:\\run.log", L"/d \"C:\\Lumora\" /s /wait /log \"C:\\run.log\""},
        {false, false, nullptr, L"/d \"C:\\Lumora\" "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << Utf8(c.arguments));
        UniqueWStr arguments(BuildRelaunchArguments(L"C:\\Lumora", c.silent, c.wait, c.logFile));
        ASSERT_TRUE(arguments);
        EXPECT_EQ(std::wstring(arguments.get()), c.arguments);
        WStrList split;
        std::wstring line = L"\"C:\\users\\root\\Temp\\orv~inst.exe\" " + std::wstring(arguments.get());
        SplitCommandLine(line.c_str(), split);
        bool sawWait = false, sawLog = false;
        for (uint32_t i = 1; i < split.Count(); ++i) {
            if (!wcscmp(split[i], L"/wait")) sawWait = true;
            if (!wcscmp(split[i], L"/log") && i + 1 < split.Count()) {
                sawLog = true;
                EXPECT_STREQ(split[i + 1], c.logFile);
            }
        }
        EXPECT_EQ(sawWait, c.wait);
        EXPECT_EQ(sawLog, c.logFile != nullptr);
    }
}

TEST_F(RelaunchTest, TemporaryCopyLivesInTheTemporaryFolder)
{
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    UniqueWStr path(GetTempUninstallerPath());
    ASSERT_TRUE(path);
    EXPECT_EQ(std::wstring(path.get()), std::wstring(temp) + L"orv~inst.exe");
}

TEST_F(RelaunchTest, NoRelaunchWhenNotRunningFromTheInstallation)
{
    ScratchDir dir(L"elsewhere");
    g_app.installDir = WStrDup(dir.path().c_str());
    UniqueWStr temp(GetTempUninstallerPath());
    DeleteFileW(temp.get());

    EXPECT_FALSE(RelaunchFromTemp());
    EXPECT_FALSE(PathExistsW(temp.get()));
}

TEST_F(RelaunchTest, TheTemporaryCopyDoesNotRelaunchAgain)
{
    // The running program is the temporary copy and the installation is its own folder.
    UniqueWStr temp(GetTempUninstallerPath());
    std::wstring tempFolder(temp.get());
    tempFolder.resize(tempFolder.find_last_of(L'\\'));
    const std::wstring copy = tempFolder + L"\\orv~inst.exe";
    ASSERT_TRUE(CopyFileW(TestBinPath(L"app_tests.exe").c_str(), copy.c_str(), FALSE));
    ProcessResult run = RunCommand(L"\"" + copy + L"\" --gtest_filter=RelaunchChild.RelaunchReturnsFalse", 60000);
    DeleteFileW(copy.c_str());
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0u);
}

// Run only inside the temporary copy started by the test above.
TEST(RelaunchChild, RelaunchReturnsFalse)
{
    std::wstring own = OwnExePath();
    if (own.find(L"orv~inst.exe") == std::wstring::npos) GTEST_SKIP() << "runs only as the temporary copy";
    g_app.installDir = WStrDup(own.substr(0, own.find_last_of(L'\\')).c_str());
    DebugCapture log;
    EXPECT_FALSE(RelaunchFromTemp());
    EXPECT_FALSE(log.Contains("Failed to copy uninstaller")) << log.Text();
    free(g_app.installDir);
    g_app.installDir = nullptr;
}
}  // namespace

namespace {
// The file parked while the installed program waits, as it holds it: DELETE access, shared for
// reading only.
UniqueFile OpenParked(const std::wstring& path)
{
    return UniqueFile(CreateFileW(path.c_str(), DELETE | FILE_READ_ATTRIBUTES | SYNCHRONIZE, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, 0, nullptr));
}

// Volume and file index of an open handle: which folder it is, whatever its path.
std::pair<DWORD, ULONGLONG> IdOf(HANDLE handle)
{
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(handle, &info)) return {0, 0};
    return {info.dwVolumeSerialNumber, (ULONGLONG(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

// The renames the move makes: the folder its root handle is, and the name it gives.
struct RenameSeen {
    int calls = 0;
    std::pair<DWORD, ULONGLONG> root{0, 0};
    std::wstring name;
} g_renameSeen;
nt::FileInformationFn g_realSetInformation = nullptr;

nt::Status NTAPI RecordingRename(HANDLE handle, nt::IoStatusBlock* io, void* information, ULONG length,
                                 int informationClass)
{
    if (informationClass == 10) {  // FileRenameInformation
        auto* rename = static_cast<FILE_RENAME_INFO*>(information);
        ++g_renameSeen.calls;
        g_renameSeen.root = rename->RootDirectory ? IdOf(rename->RootDirectory) : std::pair<DWORD, ULONGLONG>{0, 0};
        g_renameSeen.name.assign(rename->FileName, rename->FileNameLength / sizeof(wchar_t));
    }
    return g_realSetInformation(handle, io, information, length, informationClass);
}

class ParkedFileReturnTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(CreateDirectoryW(m_parking.c_str(), nullptr));
        ASSERT_TRUE(CreateDirectoryW(m_install.c_str(), nullptr));
        ASSERT_TRUE(WriteTextFile(m_parked, "the installed uninstaller"));
        g_realSetInformation = nt::Files().SetInformationFile;
        nt::Files().SetInformationFile = RecordingRename;
        g_renameSeen = RenameSeen{};
    }
    void TearDown() override { nt::Files().SetInformationFile = g_realSetInformation; }

    ScratchDir m_dir{L"parked"};
    std::wstring m_parking = m_dir / L"private", m_install = m_dir / L"Lumora";
    std::wstring m_parked = m_parking + L"\\orv~wait.exe";
};

// The file goes back by its bare name relative to the folder that was held, never by a path
// looked up again at the move (a folder above swapped for a link in between would lead it
// elsewhere). Wine resolves a folder handle by the path it was opened with, so the swap itself
// cannot be shown here: what the move is given is.
TEST_F(ParkedFileReturnTest, TheFileGoesByItsNameIntoTheFolderThatWasHeld)
{
    UniqueFile parked(OpenParked(m_parked));
    ASSERT_TRUE(parked);
    UniqueFile folder(HoldFolderAsItself(m_install.c_str()));
    ASSERT_TRUE(folder);
    UniqueFile probe(CreateFileW(m_install.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    ASSERT_TRUE(probe);
    EXPECT_FALSE(MoveFileW(m_install.c_str(), (m_dir / L"renamed").c_str())) << "a held folder cannot be renamed";

    EXPECT_TRUE(MoveOpenFileIntoFolder(parked.get(), folder.get(), L"Uninstaller.exe")) << GetLastError();

    EXPECT_EQ(1, g_renameSeen.calls);
    EXPECT_EQ(IdOf(probe.get()), g_renameSeen.root) << "the rename is relative to the held folder";
    EXPECT_EQ(L"Uninstaller.exe", g_renameSeen.name);
    EXPECT_EQ("the installed uninstaller", ReadTextFile(m_install + L"\\Uninstaller.exe"));
    EXPECT_FALSE(PathExistsW(m_parked));
}

// What is there already is never replaced; the file stays parked.
TEST_F(ParkedFileReturnTest, ANameThatIsTakenIsNotReplaced)
{
    ASSERT_TRUE(WriteTextFile(m_install + L"\\Uninstaller.exe", "someone else's"));
    UniqueFile parked(OpenParked(m_parked));
    UniqueFile folder(HoldFolderAsItself(m_install.c_str()));
    ASSERT_TRUE(parked && folder);
    SetLastError(0);
    EXPECT_FALSE(MoveOpenFileIntoFolder(parked.get(), folder.get(), L"Uninstaller.exe"));
    EXPECT_EQ(static_cast<DWORD>(ERROR_ALREADY_EXISTS), GetLastError());
    EXPECT_EQ("someone else's", ReadTextFile(m_install + L"\\Uninstaller.exe"));
    EXPECT_EQ("the installed uninstaller", ReadTextFile(m_parked));
}

// Only a folder that is itself, there and no link, is held.
TEST_F(ParkedFileReturnTest, OnlyAFolderThatIsThereAndNoLinkIsHeld)
{
    EXPECT_FALSE(HoldFolderAsItself((m_dir / L"missing").c_str()));
    EXPECT_FALSE(HoldFolderAsItself(m_parked.c_str())) << "a file";
    EXPECT_FALSE(HoldFolderAsItself(nullptr));
    if (!HostLinksAvailable()) return;
    ScratchDir elsewhere(L"parked-elsewhere");
    ScopedHostLink link(elsewhere.path(), m_dir / L"link");
    ASSERT_TRUE(link.ok());
    EXPECT_FALSE(HoldFolderAsItself((m_dir / L"link").c_str()));
}

// The folder the file was moved out of is the one it goes back into: not one of the same name
// that a folder above, made a link meanwhile, leads to (the folder itself is no link then), nor
// one made in its place.
TEST_F(ParkedFileReturnTest, OnlyTheFolderItWasMovedOutOfIsHeld)
{
    const std::wstring up = m_dir / L"up", install = up + L"\\Lumora", away = m_dir / L"up-away";
    const std::wstring other = m_dir / L"other";
    for (const std::wstring& folder : {up, install, other, other + L"\\Lumora"})
        ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    const FolderId id = FolderIdOf(install.c_str());
    ASSERT_TRUE(id.known);
    EXPECT_TRUE(HoldFolderAsItself(install.c_str(), id));

    ASSERT_TRUE(MoveFileW(up.c_str(), away.c_str()));
    ASSERT_TRUE(CreateDirectoryW(up.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW(install.c_str(), nullptr));
    EXPECT_FALSE(HoldFolderAsItself(install.c_str(), id)) << "a folder made in its place";
    EXPECT_TRUE(HoldFolderAsItself(install.c_str())) << "which is a folder as such";
    EXPECT_TRUE(HoldFolderAsItself((away + L"\\Lumora").c_str(), id)) << "the folder itself, moved";

    if (!HostLinksAvailable()) return;
    RemoveTree(up);
    ScopedHostLink link(other, up);
    ASSERT_TRUE(link.ok());
    ASSERT_EQ(FILE_ATTRIBUTE_DIRECTORY, GetFileAttributesW(install.c_str()) & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT));
    EXPECT_TRUE(HoldFolderAsItself(install.c_str())) << "the last folder is no link";
    EXPECT_FALSE(HoldFolderAsItself(install.c_str(), id)) << "a folder above it leads elsewhere";
}
}  // namespace
