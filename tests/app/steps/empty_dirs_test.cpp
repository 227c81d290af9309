// Removing the emptied folders of the installation.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "app/steps/uninstall_worker.h"
#include "tests/support/debug_capture.h"
#include "tests/support/test_env.h"

namespace {

// Folder links are made on Wine's host side (Wine makes no Windows links): a Unix symbolic
// link to a folder shows as a folder reparse point. Wine starts the host's tools from
// "\\?\unix" paths but gives back no waitable handle, so the effect is polled for.
using UnixFileName = char*(CDECL*)(const wchar_t*);

UnixFileName UnixNameFunction()
{
    return reinterpret_cast<UnixFileName>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name"));
}

std::wstring UnixName(const std::wstring& path)
{
    char* name = UnixNameFunction()(path.c_str());
    if (!name) return {};
    std::string narrow(name);
    HeapFree(GetProcessHeap(), 0, name);
    return std::wstring(narrow.begin(), narrow.end());  // prefix paths here are ASCII
}

bool IsLinkedFolder(const std::wstring& path)
{
    DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

bool RunHostTool(const std::wstring& tool, const std::wstring& arguments, const std::wstring& watched, bool linkWanted)
{
    std::wstring application = L"\\\\?\\unix" + tool;
    std::wstring commandLine = tool + L" " + arguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (!CreateProcessW(application.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &info))
        return false;
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    for (int i = 0; i < 200; ++i) {
        if (IsLinkedFolder(watched) == linkWanted) return true;
        Sleep(25);
    }
    return false;
}

bool MakeFolderLink(const std::wstring& target, const std::wstring& link)
{
    return RunHostTool(L"/bin/ln", L"-s \"" + UnixName(target) + L"\" \"" + UnixName(link) + L"\"", link, true);
}

bool RemoveFolderLink(const std::wstring& link)
{
    return RunHostTool(L"/bin/rm", L"-f \"" + UnixName(link) + L"\"", link, false);
}

void MakeFolders(const std::wstring& root, std::initializer_list<const wchar_t*> relative)
{
    for (const wchar_t* path : relative) {
        std::wstring full = root;
        std::wstring rest = path;
        size_t start = 0;
        while (start <= rest.size()) {
            size_t end = rest.find(L'\\', start);
            if (end == std::wstring::npos) end = rest.size();
            full += L"\\" + rest.substr(start, end - start);
            CreateDirectoryW(full.c_str(), nullptr);
            start = end + 1;
        }
    }
}

TEST(RemoveEmptyDirs, RemovesEmptyFoldersDeepestFirstAndKeepsFiles)
{
    ScratchDir dir(L"empty-dirs");
    const std::wstring root = dir / L"install";
    MakeFolders(dir.path(), {L"install\\a\\b\\c", L"install\\keep\\sub", L"install\\x"});
    ASSERT_TRUE(WriteTextFile(root + L"\\keep\\mine.txt", "user's file"));

    EXPECT_TRUE(RemoveEmptyDirs(root.c_str()));

    EXPECT_FALSE(PathExistsW(root + L"\\a"));
    EXPECT_FALSE(PathExistsW(root + L"\\x"));
    EXPECT_FALSE(PathExistsW(root + L"\\keep\\sub"));
    EXPECT_TRUE(PathExistsW(root + L"\\keep\\mine.txt"));
    EXPECT_TRUE(PathExistsW(root));

    // Once the last file is gone the whole tree goes, the starting folder included.
    DeleteFileW((root + L"\\keep\\mine.txt").c_str());
    EXPECT_TRUE(RemoveEmptyDirs(root.c_str()));
    EXPECT_FALSE(PathExistsW(root));
    // A folder that is already gone is no failure.
    EXPECT_TRUE(RemoveEmptyDirs(root.c_str()));
}

TEST(RemoveEmptyDirs, FolderThatCannotBeRemovedIsReported)
{
    ScratchDir dir(L"empty-dirs");
    const std::wstring root = dir / L"install";
    MakeFolders(dir.path(), {L"install\\busy", L"install\\free"});
    // Another program holds the folder open without letting it be deleted.
    HANDLE busy = CreateFileW((root + L"\\busy").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    ASSERT_NE(busy, INVALID_HANDLE_VALUE);
    DebugCapture log;

    bool ok = RemoveEmptyDirs(root.c_str());
    CloseHandle(busy);

    EXPECT_FALSE(ok);
    EXPECT_TRUE(log.Contains("LogLastError: ")) << log.Text();
    EXPECT_FALSE(PathExistsW(root + L"\\free"));
    EXPECT_TRUE(PathExistsW(root + L"\\busy"));
}

// A link inside the installation may lead anywhere on the disk: it is never entered, and
// never removed (under Wine removing a link to an empty folder would remove that folder).
TEST(RemoveEmptyDirs, NeverEntersALinkedFolder)
{
    if (!UnixNameFunction()) GTEST_SKIP() << "needs links made on Wine's host side";
    ScratchDir dir(L"empty-dirs");
    const std::wstring root = dir / L"install";
    MakeFolders(dir.path(), {L"install\\plugins", L"elsewhere\\empty", L"elsewhere\\deeper\\empty", L"vacant"});
    ASSERT_TRUE(WriteTextFile(dir / L"elsewhere\\deeper\\data.txt", "someone else's"));
    ASSERT_TRUE(MakeFolderLink(dir / L"elsewhere", root + L"\\plugins\\linked"));
    ASSERT_TRUE(MakeFolderLink(dir / L"vacant", root + L"\\vacant-link"));
    DebugCapture log;

    RemoveEmptyDirs(root.c_str());

    bool linkKept = IsLinkedFolder(root + L"\\plugins\\linked");
    bool vacantLinkKept = IsLinkedFolder(root + L"\\vacant-link");
    EXPECT_TRUE(RemoveFolderLink(root + L"\\plugins\\linked"));
    EXPECT_TRUE(RemoveFolderLink(root + L"\\vacant-link"));
    EXPECT_TRUE(PathExistsW(dir / L"elsewhere\\empty"));
    EXPECT_TRUE(PathExistsW(dir / L"elsewhere\\deeper\\empty"));
    EXPECT_TRUE(PathExistsW(dir / L"elsewhere\\deeper\\data.txt"));
    EXPECT_TRUE(PathExistsW(dir / L"vacant"));
    EXPECT_TRUE(linkKept);
    EXPECT_TRUE(vacantLinkKept);
    EXPECT_TRUE(log.Contains("Not entering the link")) << log.Text();
}

TEST(IsDriveRoot, TellsRootsFromFolders)
{
    struct {
        const wchar_t* path;
        bool root;
    } cases[] = {
        {L"C:\\", true},
        {L"C:", true},
        {L"c:/", true},
        {L"C:\\Windows\\..", true},
        {L"C:\\Windows", false},
        {L"C:\\Program Files\\Lumora Reader\\", false},
        {L"\\\\server\\share", true},
        {L"\\\\server\\share\\Lumora", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsDriveRoot(c.path), c.root) << testing::PrintToString(std::wstring(c.path));
}

}  // namespace
