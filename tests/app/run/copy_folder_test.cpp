// Where the temporary copy goes: for an elevated run a new folder of its own, confirmed before
// use, else the user's temporary folder, and the log says which.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "app/run/copy_folder.h"
#include "tests/support/debug_capture.h"
#include "tests/support/test_env.h"

namespace {

std::wstring UsersTempFolder()
{
    wchar_t temp[MAX_PATH];
    DWORD units = GetTempPathW(MAX_PATH, temp);
    std::wstring folder(temp, units);
    while (!folder.empty() && folder.back() == L'\\') folder.pop_back();
    return folder;
}

std::vector<std::wstring> g_asked;
bool Confirm(const wchar_t* folder)
{
    g_asked.push_back(folder);
    return true;
}
bool Refuse(const wchar_t* folder)
{
    g_asked.push_back(folder);
    return false;
}

struct FolderGone {
    std::wstring path;
    ~FolderGone() { RemoveDirectoryW(path.c_str()); }
};

TEST(CopyFolder, AnElevatedRunGetsANewConfirmedFolderOfItsOwnElseTheUsersTemporaryFolder)
{
    ScratchDir systemTemp(L"system-temp");
    const std::wstring missing = systemTemp / L"no such folder";
    struct Case {
        const char* name;
        bool elevated;
        const std::wstring* parent;
        bool (*confirm)(const wchar_t*);
        bool isPrivate;
        const char* logged;
    } const cases[] = {
        {"elevated, confirmed", true, &systemTemp.path(), Confirm, true, "The temporary copy goes to the private folder "},
        {"elevated, not confirmed", true, &systemTemp.path(), Refuse, false,
         "can be changed by the desktop user: the temporary copy goes to the user's temporary folder"},
        {"elevated, no folder can be made", true, &missing, Confirm, false,
         "No private folder can be made in "},
        {"not elevated", false, &systemTemp.path(), Confirm, false,
         "Not elevated: the temporary copy goes to the user's temporary folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_asked.clear();
        DebugCapture debug;
        CopyFolder chosen = ChooseCopyFolderGiven(c.elevated, c.parent->c_str(), c.confirm);
        ASSERT_TRUE(chosen.path);
        FolderGone cleanup{chosen.isPrivate ? std::wstring(chosen.path.get()) : std::wstring()};
        EXPECT_EQ(chosen.isPrivate, c.isPrivate);
        EXPECT_TRUE(debug.Contains(c.logged)) << debug.Text();
        const std::wstring path = chosen.path.get();
        if (c.isPrivate) {
            EXPECT_EQ(path.rfind(systemTemp.path() + L"\\orv~", 0), 0u) << "a new folder in the system's temporary folder";
            EXPECT_EQ(FolderEntries(systemTemp.path()).size(), 1u);
            EXPECT_TRUE(FolderEntries(path).empty());
            ASSERT_EQ(g_asked.size(), 1u);
            EXPECT_EQ(g_asked[0], path) << "the check is asked about the new folder itself";
        } else {
            EXPECT_EQ(path, UsersTempFolder());
            EXPECT_TRUE(FolderEntries(systemTemp.path()).empty()) << "nothing is left in the system's temporary folder";
            EXPECT_EQ(g_asked.size(), c.confirm == Refuse ? 1u : 0u);
        }
    }
}

// Each run has a folder of its own: a folder that is there already is never taken.
TEST(CopyFolder, EveryRunMakesAFolderOfItsOwn)
{
    ScratchDir systemTemp(L"system-temp");
    CopyFolder first = ChooseCopyFolderGiven(true, systemTemp.path().c_str(), Confirm);
    CopyFolder second = ChooseCopyFolderGiven(true, systemTemp.path().c_str(), Confirm);
    ASSERT_TRUE(first.path && second.path);
    FolderGone firstGone{first.path.get()}, secondGone{second.path.get()};
    EXPECT_TRUE(first.isPrivate && second.isPrivate);
    EXPECT_NE(std::wstring(first.path.get()), std::wstring(second.path.get()));
    EXPECT_EQ(FolderEntries(systemTemp.path()).size(), 2u);
}

// In this prefix the system's temporary folder belongs to the prefix's user, and so does every
// folder Wine makes (Wine keeps no access list): the check refuses the private folder, the copy
// goes to the user's temporary folder, the log says so, and the refused folder is gone.
TEST(CopyFolder, AFolderTheUserCanChangeIsRefusedAndRemoved)
{
    wchar_t windows[MAX_PATH];
    ASSERT_GT(GetSystemWindowsDirectoryW(windows, MAX_PATH), 0u);
    const std::wstring systemTemp = std::wstring(windows) + L"\\Temp";
    std::vector<std::wstring> before = FolderEntries(systemTemp);
    DebugCapture debug;
    ASSERT_TRUE(IsProcessElevated()) << "Wine starts every program elevated";
    CopyFolder chosen = ChooseCopyFolder();
    ASSERT_TRUE(chosen.path);
    EXPECT_FALSE(chosen.isPrivate);
    EXPECT_EQ(std::wstring(chosen.path.get()), UsersTempFolder());
    EXPECT_TRUE(debug.Contains("can be changed by the desktop user: the temporary copy goes to the user's temporary folder"))
        << debug.Text();
    EXPECT_EQ(FolderEntries(systemTemp), before);
}

}  // namespace
