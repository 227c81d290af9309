/*
 * Tests the file helpers: existence checks, one-level folder creation, sizes and whole-file reads
 * that end in three zero bytes, exact reads, deletion that accepts a missing file, identity
 * comparison of paths, the shell and temporary folders, and DeleteTreeKeeping, which empties a
 * tree but keeps files whose extension is on a list. Each FilesTest works in its own ScratchDir,
 * and TreeTest lays out a fixed small tree before every test. Several cases depend on Wine's
 * behaviour, such as host-side links, the single user account and how links are opened.
 */
#include "base/files/files.h"

#include <gtest/gtest.h>
#include <shlobj.h>

#include <cstring>
#include <string>

#include "base/text/paths.h"
#include "base/text/str_list.h"
#include "base/text/strings.h"
#include "base/win/handles.h"
#include "base/win/system_info.h"
#include "tests/support/debug_capture.h"
#include "tests/support/host_links.h"
#include "tests/support/test_env.h"
#include "tests/support/token_helpers.h"

namespace {
// Casts each UTF-16 unit to char; it is used only for trace labels and messages, where the names
// are plain ASCII.
std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

// True only when the folder is newly made: an existing folder makes CreateDirectoryW fail, so each
// ASSERT also shows that the test starts from nothing.
bool MakeDir(const std::wstring& path) { return CreateDirectoryW(path.c_str(), nullptr) != FALSE; }

// Sets an environment variable for one scope.
class EnvOverride {
public:
    // The old value is kept only when it fits the 1024-unit buffer; a result of 0 (unset or empty)
    // or 1024 or more (too long) counts as not had, and the destructor then deletes the variable.
    EnvOverride(const wchar_t* name, const std::wstring& value) : m_name(name)
    {
        wchar_t old[1024];
        DWORD n = GetEnvironmentVariableW(name, old, 1024);
        m_had = n > 0 && n < 1024;
        if (m_had) m_old.assign(old, n);
        SetEnvironmentVariableW(name, value.c_str());
    }
    // A null value removes the variable, which gives back the unset state.
    ~EnvOverride() { SetEnvironmentVariableW(m_name, m_had ? m_old.c_str() : nullptr); }

private:
    const wchar_t* m_name;
    bool m_had = false;
    std::wstring m_old;
};

class FilesTest : public ::testing::Test {
protected:
    ScratchDir dir{L"files"};
};
}  // namespace

// The deeper path under a missing folder must also give false for both checks and must not raise
// an error.
TEST_F(FilesTest, ExistenceOfFilesAndFolders)
{
    ASSERT_TRUE(WriteTextFile(dir / L"file.txt", "x"));
    ASSERT_TRUE(MakeDir(dir / L"folder"));
    struct Case {
        std::wstring path;
        bool file, folder;
    } cases[] = {
        {dir / L"file.txt", true, false},
        {dir / L"folder", false, true},
        {dir / L"missing", false, false},
        {dir / L"missing\\deeper.txt", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.path));
        EXPECT_EQ(c.file, FileExists(c.path.c_str()));
        EXPECT_EQ(c.folder, DirExists(c.path.c_str()));
    }
    // A null path is neither a file nor a folder.
    EXPECT_FALSE(FileExists(nullptr));
    EXPECT_FALSE(DirExists(nullptr));
}

TEST_F(FilesTest, EnsureDirCreatesOneLevel)
{
    // An existing folder counts as success; only the last level is made, so a missing parent makes
    // the call fail and leaves nothing behind.
    EXPECT_TRUE(EnsureDir(dir.path().c_str()));  // already there
    EXPECT_TRUE(EnsureDir((dir / L"new").c_str()));
    EXPECT_TRUE(DirExists((dir / L"new").c_str()));
    EXPECT_FALSE(EnsureDir((dir / L"no parent\\child").c_str()));
    EXPECT_FALSE(DirExists((dir / L"no parent").c_str()));
    // A file holding the name is no folder, whatever CreateDirectoryW's "already exists" says.
    ASSERT_TRUE(WriteTextFile(dir / L"taken", "x"));
    EXPECT_FALSE(EnsureDir((dir / L"taken").c_str()));
    EXPECT_TRUE(FileExists((dir / L"taken").c_str()));
}

TEST_F(FilesTest, SizesAndWholeFileReads)
{
    std::wstring empty = dir / L"empty.bin", text = dir / L"text.bin";
    ASSERT_TRUE(WriteTextFile(empty, ""));
    // The NUL at offset 3 shows that sizes and reads count all 12 bytes and do not stop at the
    // first zero.
    std::string content("key\0with nul", 12);
    ASSERT_TRUE(WriteTextFile(text, content));

    EXPECT_EQ(0u, GetFileSize64(empty.c_str()));
    EXPECT_EQ(12u, GetFileSize64(text.c_str()));
    // kNoFileSize stands for both a missing file and a null path, and stays distinct from the 0 of
    // an empty file.
    EXPECT_EQ(kNoFileSize, GetFileSize64((dir / L"missing").c_str()));
    EXPECT_EQ(kNoFileSize, GetFileSize64(nullptr));

    // An empty file still gives a buffer holding only the terminating zeros, so a null result can
    // only mean failure.
    UniqueStr none(ReadWholeFile(empty.c_str()));
    ASSERT_NE(nullptr, none);
    EXPECT_EQ(0, memcmp(none.get(), "\0\0\0", 3));

    UniqueStr whole(ReadWholeFile(text.c_str()));
    ASSERT_NE(nullptr, whole);
    EXPECT_EQ(content, std::string(whole.get(), 12));
    // Three zero bytes follow the content, enough to end it as narrow text and, for either
    // alignment, as UTF-16 text.
    EXPECT_EQ(0, memcmp(whole.get() + 12, "\0\0\0", 3));

    EXPECT_EQ(nullptr, ReadWholeFile((dir / L"missing").c_str()));
    EXPECT_EQ(nullptr, ReadWholeFile(dir.path().c_str()));  // a folder is no file
}

TEST_F(FilesTest, WholeFileReadsAsWideTextWhateverItsLength)
{
    // Three zero bytes terminate UTF-16 text also when the content has an odd length.
    std::wstring odd = dir / L"odd.bin";
    // The five bytes are 'A',0,'B',0,'C'; the first added zero completes the unit 'C',0 and the
    // next two form the terminating unit, so the text reads "ABC".
    ASSERT_TRUE(WriteTextFile(odd, std::string("A\0B\0C", 5)));
    UniqueStr data(ReadWholeFile(odd.c_str()));
    ASSERT_NE(nullptr, data);
    EXPECT_STREQ(L"ABC", reinterpret_cast<const wchar_t*>(data.get()));
}

TEST_F(FilesTest, ExactReads)
{
    std::wstring file = dir / L"data.bin";
    ASSERT_TRUE(WriteTextFile(file, "0123456789"));
    char buffer[16] = {};
    // Reads from the start of the file: 4 of 10 bytes and all 10 succeed, while 11 fails because
    // the file is too short.
    EXPECT_TRUE(ReadFileExact(file.c_str(), buffer, 4));
    EXPECT_EQ(std::string("0123"), std::string(buffer, 4));
    EXPECT_TRUE(ReadFileExact(file.c_str(), buffer, 10));
    EXPECT_FALSE(ReadFileExact(file.c_str(), buffer, 11));  // fewer bytes than asked
    EXPECT_FALSE(ReadFileExact((dir / L"missing").c_str(), buffer, 1));
}

TEST_F(FilesTest, ReadsFailOnAFileOpenForWritingWithoutSharing)
{
    std::wstring file = dir / L"locked.bin";
    ASSERT_TRUE(WriteTextFile(file, "locked"));
    // Share mode 0 shuts out every other opener, so the read, the size and the whole-file read all
    // fail, and none of them gives 0 or empty data instead.
    UniqueFile writer(CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(writer);
    HANDLE reader = OpenFileForRead(file.c_str());
    EXPECT_EQ(INVALID_HANDLE_VALUE, reader);
    EXPECT_EQ(static_cast<DWORD>(ERROR_SHARING_VIOLATION), GetLastError());
    EXPECT_EQ(kNoFileSize, GetFileSize64(file.c_str()));
    EXPECT_EQ(nullptr, ReadWholeFile(file.c_str()));
}

TEST_F(FilesTest, DeleteFileOrMissing)
{
    std::wstring plain = dir / L"plain.txt", readOnly = dir / L"read-only.txt", open = dir / L"open.txt";
    ASSERT_TRUE(WriteTextFile(plain, "x"));
    ASSERT_TRUE(WriteTextFile(readOnly, "x"));
    ASSERT_TRUE(WriteTextFile(open, "x"));
    ASSERT_TRUE(SetFileAttributesW(readOnly.c_str(), FILE_ATTRIBUTE_READONLY));
    // Held open without sharing, so this file cannot be deleted while the handle lives.
    UniqueFile holder(CreateFileW(open.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(holder);

    // The result is true when the file is gone afterwards, including when it was already absent,
    // and false when the deletion itself fails.
    EXPECT_TRUE(DeleteFileOrMissing(plain.c_str()));
    EXPECT_FALSE(PathExistsW(plain));
    EXPECT_TRUE(DeleteFileOrMissing(plain.c_str()));  // gone already
    EXPECT_FALSE(DeleteFileOrMissing(readOnly.c_str()));
    EXPECT_TRUE(PathExistsW(readOnly));
    // A failed deletion leaves the read-only attribute as it was and never clears it.
    EXPECT_EQ(FILE_ATTRIBUTE_READONLY, GetFileAttributesW(readOnly.c_str()) & FILE_ATTRIBUTE_READONLY);
    EXPECT_FALSE(DeleteFileOrMissing(open.c_str()));
    EXPECT_TRUE(PathExistsW(open));
    // Clearing read-only lets the scratch folder's own removal delete the file.
    SetFileAttributesW(readOnly.c_str(), FILE_ATTRIBUTE_NORMAL);
}

// A user's folder is the desktop user's, from that user's token; without a desktop user there
// is none (never the process account's own), while the all-users folders stay the machine's.
TEST_F(FilesTest, SameFileByIdentity)
{
    // The same file reached by a different letter case, by its 8.3 short name or by a hard link
    // counts as the same; a copy with equal content and the containing folder do not.
    std::wstring file = dir / L"Original Name.txt";
    std::wstring twin = dir / L"twin.txt";
    std::wstring hardLink = dir / L"hard link.txt";
    ASSERT_TRUE(WriteTextFile(file, "same content"));
    ASSERT_TRUE(WriteTextFile(twin, "same content"));
    ASSERT_TRUE(CreateHardLinkW(hardLink.c_str(), file.c_str(), nullptr));
    // The short-name case needs the volume to give this file a short form, so the test stops when
    // there is none.
    std::wstring shortName = ShortForm(file);
    ASSERT_FALSE(shortName.empty());

    struct Case {
        std::wstring other;
        bool same;
    } cases[] = {
        {dir / L"ORIGINAL NAME.TXT", true},
        {shortName, true},
        {hardLink, true},
        {twin, false},
        {dir.path(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.other.begin(), c.other.end()));
        EXPECT_EQ(c.same, IsSameFile(file.c_str(), c.other.c_str()));
    }
    // A trailing "\." names the folder itself, and folders are opened for the comparison like
    // files.
    EXPECT_TRUE(IsSameFile(dir.path().c_str(), (dir.path() + L"\\.").c_str()));  // folders open too
}

TEST_F(FilesTest, SameFileOfMissingPathsComparesNormalisedText)
{
    // Neither path exists, so only normalised text is compared: the case is folded and "sub\.."
    // drops out, which makes gone\Report.TXT and GONE\sub\..\report.txt equal.
    std::wstring missing = dir / L"gone\\Report.TXT";
    std::wstring otherSpelling = dir / L"GONE\\sub\\..\\report.txt";
    EXPECT_TRUE(IsSameFile(missing.c_str(), otherSpelling.c_str()));
    EXPECT_FALSE(IsSameFile(missing.c_str(), (dir / L"gone\\other.txt").c_str()));
    // One side exists, the other does not: never the same.
    ASSERT_TRUE(WriteTextFile(dir / L"here.txt", "x"));
    EXPECT_FALSE(IsSameFile((dir / L"here.txt").c_str(), (dir / L"gone\\here.txt").c_str()));
    // A null path is never the same as anything.
    EXPECT_FALSE(IsSameFile(nullptr, missing.c_str()));
}

TEST(KnownFolders, AUsersFolderComesFromTheDesktopUsersTokenAndNeverFromTheProcesssAccount)
{
    // Loaded first, because the desktop user is determined through these functions.
    LoadOptionalFunctions();
    for (int csidl : {CSIDL_APPDATA, CSIDL_LOCAL_APPDATA, CSIDL_DESKTOP, CSIDL_PROGRAMS, CSIDL_STARTMENU}) {
        SCOPED_TRACE(csidl);
        wchar_t own[MAX_PATH] = {};
        ASSERT_EQ(S_OK, SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, own));
        UniqueWStr folder(GetKnownFolder(csidl, false));
        ASSERT_NE(nullptr, folder);
        EXPECT_STREQ(own, folder.get()) << "Wine: the desktop user is the process's own account";
        // An empty DesktopUser stands for no desktop user for this scope, and the per-user folder
        // must then be null rather than the process account's own.
        RunDesktopUserOverride none{DesktopUser{}};
        EXPECT_EQ(nullptr, UniqueWStr(GetKnownFolder(csidl, false)));
    }
    // Even with no desktop user, the all-users start menu still resolves.
    RunDesktopUserOverride none{DesktopUser{}};
    UniqueWStr common(GetKnownFolder(CSIDL_COMMON_STARTMENU, false));
    EXPECT_NE(nullptr, common);
}

TEST(KnownFolders, ShellFoldersAndTemp)
{
    LoadOptionalFunctions();  // as the program's start does: the desktop user is told with them
    struct Case {
        int csidl;
        const wchar_t* ending;
    } cases[] = {
        {CSIDL_APPDATA, L"\\AppData\\Roaming"},
        {CSIDL_LOCAL_APPDATA, L"\\AppData\\Local"},
        {CSIDL_DESKTOP, L"\\Desktop"},
        {CSIDL_PROGRAMS, L"\\Start Menu\\Programs"},
        {CSIDL_STARTMENU, L"\\Start Menu"},
        {CSIDL_COMMON_STARTMENU, L"\\ProgramData\\Microsoft\\Windows\\Start Menu"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ending);
        UniqueWStr folder(GetKnownFolder(c.csidl, false));
        ASSERT_NE(nullptr, folder);
        std::wstring path = folder.get();
        // Keeps substr's start from underflowing when the path is shorter than the expected
        // ending.
        ASSERT_GE(path.size(), wcslen(c.ending));
        EXPECT_EQ(c.ending, path.substr(path.size() - wcslen(c.ending)));
        EXPECT_TRUE(DirExists(folder.get()));
    }
    // With the second argument true the call gives back a folder that exists.
    UniqueWStr created(GetKnownFolder(CSIDL_APPDATA, true));
    ASSERT_NE(nullptr, created);
    EXPECT_TRUE(DirExists(created.get()));
    // An unknown folder id gives null.
    EXPECT_EQ(nullptr, GetKnownFolder(0x7F, false));  // no such shell folder

    UniqueWStr temp(GetTempDir());
    ASSERT_NE(nullptr, temp);
    // The temporary folder ends with a backslash.
    EXPECT_EQ(L'\\', temp.get()[wcslen(temp.get()) - 1]);
    EXPECT_TRUE(DirExists(temp.get()));
}

TEST_F(FilesTest, TempDirTooLongForItsBufferIsNull)
{
    // GetTempPathW adds the trailing backslash: 245 units fit, 246 do not.
    std::wstring base = dir.path() + L"\\";
    // With base as dir plus a backslash, fits has 244 units and tooLong has 245; with the added
    // backslash they come to 245, which fits, and 246, which does not, so GetTempDir must give
    // null for the second.
    std::wstring fits = base + std::wstring(244 - base.size(), L'f');
    std::wstring tooLong = base + std::wstring(245 - base.size(), L'g');
    ASSERT_TRUE(MakeDir(fits));
    ASSERT_TRUE(MakeDir(tooLong));
    {
        // GetTempPathW looks at TMP before TEMP, so both are set and neither outer value can leak
        // through.
        EnvOverride tmp(L"TMP", fits);
        EnvOverride temp(L"TEMP", fits);
        UniqueWStr got(GetTempDir());
        ASSERT_NE(nullptr, got);
        EXPECT_EQ(fits + L"\\", std::wstring(got.get()));
        EXPECT_EQ(245u, wcslen(got.get()));
    }
    {
        EnvOverride tmp(L"TMP", tooLong);
        EnvOverride temp(L"TEMP", tooLong);
        EXPECT_EQ(nullptr, GetTempDir());
    }
}

// A cache-like tree for DeleteTreeKeeping.
class TreeTest : public FilesTest {
protected:
    // The tree holds keep.xdm and sub1\deep\c.dtoc as the two files to keep; ".xdm" has no
    // extension and e.XDM differs in case, so both of those go, and sub1 must stay because it
    // holds a kept file.
    void SetUp() override
    {
        root = dir / L"cache";
        // The empty entry makes the root itself, and the order puts each parent before its
        // children.
        for (const wchar_t* folder : {L"", L"\\sub1", L"\\sub1\\deep", L"\\sub2", L"\\sub3"})
            ASSERT_TRUE(MakeDir(root + folder));
        for (const wchar_t* file : {L"\\a.txt", L"\\keep.xdm", L"\\.xdm", L"\\sub1\\b.dat", L"\\sub1\\deep\\c.dtoc",
                                    L"\\sub2\\d.txt", L"\\sub2\\e.XDM", L"\\sub3\\hidden"})
            ASSERT_TRUE(WriteTextFile(root + file, "data"));
        // Hidden and system attributes show that such files are not skipped.
        SetFileAttributesW((root + L"\\sub3\\hidden").c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
        // The listed extensions include their leading dot.
        keep.Append(WStrDup(L".xdm"));
        keep.Append(WStrDup(L".dtoc"));
    }
    bool Exists(const wchar_t* relative) { return PathExistsW(root + relative); }

    std::wstring root;
    WStrList keep;
};

TEST_F(TreeTest, KeepsCacheFilesAndTheFoldersAboveThem)
{
    int kept = 0;
    // kept counts only the files left because of the keep list.
    EXPECT_TRUE(DeleteTreeKeeping(root.c_str(), &keep, &kept));
    EXPECT_EQ(2, kept);
    EXPECT_TRUE(Exists(L"\\keep.xdm"));
    EXPECT_TRUE(Exists(L"\\sub1\\deep\\c.dtoc"));
    // Exact, case-sensitive extensions; a name that starts with its only dot has none.
    for (const wchar_t* gone : {L"\\a.txt", L"\\.xdm", L"\\sub1\\b.dat", L"\\sub2", L"\\sub3"}) {
        SCOPED_TRACE(Narrow(gone));
        EXPECT_FALSE(Exists(gone));
    }
}

TEST_F(TreeTest, WithoutKeepListEverythingGoes)
{
    int kept = 0;
    // A null keep list removes everything, the root included.
    EXPECT_TRUE(DeleteTreeKeeping(root.c_str(), nullptr, &kept));
    EXPECT_EQ(0, kept);
    EXPECT_FALSE(PathExistsW(root));
}

TEST_F(TreeTest, FilesThatCannotBeDeletedStayUncounted)
{
    // A read-only file and a file held without sharing both stay, yet neither counts as kept, and
    // the call still reports success.
    ASSERT_TRUE(SetFileAttributesW((root + L"\\sub1\\b.dat").c_str(), FILE_ATTRIBUTE_READONLY));
    UniqueFile open(CreateFileW((root + L"\\sub2\\d.txt").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(open);
    int kept = 0;
    EXPECT_TRUE(DeleteTreeKeeping(root.c_str(), nullptr, &kept));
    EXPECT_EQ(0, kept);
    EXPECT_TRUE(Exists(L"\\sub1\\b.dat"));  // read-only is not made writable
    EXPECT_TRUE(Exists(L"\\sub2\\d.txt"));
    // sub1\deep goes even though its parent sub1 stays for b.dat.
    EXPECT_FALSE(Exists(L"\\sub1\\deep"));
    EXPECT_FALSE(Exists(L"\\sub3"));
    EXPECT_FALSE(Exists(L"\\a.txt"));
    SetFileAttributesW((root + L"\\sub1\\b.dat").c_str(), FILE_ATTRIBUTE_NORMAL);
}

// A folder that a program has as its working folder (held open without sharing its deletion, as
// the reader holds the installation folder when it outlives its wait) cannot go itself, but
// everything in it that can go still goes.
TEST_F(TreeTest, AFolderInUseAsAWorkingFolderIsStillEmptied)
{
    // Read and write are shared but delete is not, so the root itself cannot be removed;
    // FILE_FLAG_BACKUP_SEMANTICS is what allows a folder to be opened at all.
    UniqueFile inUse(CreateFileW(root.c_str(), FILE_LIST_DIRECTORY | SYNCHRONIZE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                 nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    ASSERT_TRUE(inUse);
    DebugCapture log;  // why an entry stayed, should one stay
    int kept = 0;
    // Success is reported even though the root remains.
    EXPECT_TRUE(DeleteTreeKeeping(root.c_str(), nullptr, &kept));
    EXPECT_TRUE(PathExistsW(root));
    for (const wchar_t* gone : {L"\\a.txt", L"\\keep.xdm", L"\\sub1", L"\\sub2", L"\\sub3"}) {
        SCOPED_TRACE(Narrow(gone));
        EXPECT_FALSE(Exists(gone)) << log.Text();
    }
}

TEST_F(TreeTest, UnlistableFolderChangesNothing)
{
    // Preset to 5 to show that a folder that cannot be listed leaves the count untouched.
    int kept = 5;
    EXPECT_FALSE(DeleteTreeKeeping((dir / L"missing").c_str(), &keep, &kept));
    EXPECT_EQ(5, kept);
}

TEST_F(TreeTest, NeverFollowsALinkOutOfTheTree)
{
    if (!HostLinksAvailable()) GTEST_SKIP() << "links are made on Wine's host side";
    // Targets outside the tree: a folder with files and an empty folder (on which Wine's
    // RemoveDirectoryW through the link would remove the target itself).
    std::wstring outside = dir / L"outside", emptyOutside = dir / L"empty outside";
    ASSERT_TRUE(MakeDir(outside));
    ASSERT_TRUE(MakeDir(emptyOutside));
    ASSERT_TRUE(WriteTextFile(outside + L"\\precious.txt", "precious"));
    ASSERT_TRUE(MakeDir(outside + L"\\inner"));
    ASSERT_TRUE(WriteTextFile(outside + L"\\inner\\also.txt", "also"));
    std::wstring link = root + L"\\sub1\\link", emptyLink = root + L"\\empty link";
    ScopedHostLink linkToFiles(outside, link), linkToEmpty(emptyOutside, emptyLink);
    ASSERT_TRUE(linkToFiles.ok());
    ASSERT_TRUE(linkToEmpty.ok());
    // The link must appear as a folder that is also a reparse point, or the test would not
    // exercise links.
    DWORD attributes = GetFileAttributesW(link.c_str());
    ASSERT_EQ(FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT,
              attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT));

    DebugCapture log;
    int kept = 0;
    EXPECT_TRUE(DeleteTreeKeeping(root.c_str(), &keep, &kept));
    // Only the tree's own two files count; nothing reached through the links is either kept or
    // deleted.
    EXPECT_EQ(2, kept);
    EXPECT_EQ("precious", ReadTextFile(outside + L"\\precious.txt"));
    EXPECT_EQ("also", ReadTextFile(outside + L"\\inner\\also.txt"));
    // The empty target outside the tree must survive the removal of the link that points to it.
    EXPECT_TRUE(DirExists(emptyOutside.c_str()));
    EXPECT_FALSE(Exists(L"\\a.txt"));
    // Wine opens a link's target even when asked for the link itself, so it cannot remove
    // only the link: the link stays, and the run says so.
    if (IsHostLink(link)) {
        EXPECT_TRUE(log.Contains("Left link")) << log.Text();
    }
}

TEST_F(FilesTest, LongPathsAreDeletedWholeNeverCut)
{
    // A folder whose entries need about 1024 units: a kept file whose path takes exactly 1023
    // units, and a longer name that, cut to 1023 units, would name the kept file.
    std::wstring folder = dir.path();
    // Adds folders of up to 200 'd' units until the path reaches 900 units, making each through
    // "\\?\" because the path soon passes MAX_PATH.
    while (folder.size() < 900) {
        folder += L"\\" + std::wstring(std::min<size_t>(200, 900 - folder.size()), L'd');
        ASSERT_TRUE(MakeDir(L"\\\\?\\" + folder));
    }
    // nameUnits makes folder plus a backslash plus a name exactly 1023 units; longName is keptName
    // plus "zz", so cut to 1023 units it would name the kept file, and longFolder is 5 units
    // longer.
    size_t nameUnits = 1023 - folder.size() - 1;
    std::wstring keptName = std::wstring(nameUnits - 4, L'k') + L".xdm";
    std::wstring longName = keptName + L"zz";
    std::wstring longFolder = std::wstring(nameUnits + 5, L'f');
    ASSERT_TRUE(WriteTextFile(L"\\\\?\\" + folder + L"\\" + keptName, "kept"));
    ASSERT_TRUE(WriteTextFile(L"\\\\?\\" + folder + L"\\" + longName, "long"));
    ASSERT_TRUE(MakeDir(L"\\\\?\\" + folder + L"\\" + longFolder));
    ASSERT_TRUE(WriteTextFile(L"\\\\?\\" + folder + L"\\" + longFolder + L"\\x.txt", "inside"));
    ASSERT_TRUE(WriteTextFile(L"\\\\?\\" + folder + L"\\short.txt", "short"));
    ASSERT_EQ(1023u, (folder + L"\\" + keptName).size());

    WStrList keep;
    keep.Append(WStrDup(L".xdm"));
    int kept = 0;
    EXPECT_TRUE(DeleteTreeKeeping(folder.c_str(), &keep, &kept));
    EXPECT_EQ(1, kept);
    EXPECT_EQ("kept", ReadTextFile(L"\\\\?\\" + folder + L"\\" + keptName));
    EXPECT_FALSE(PathExistsW(L"\\\\?\\" + folder + L"\\" + longName));
    EXPECT_FALSE(PathExistsW(L"\\\\?\\" + folder + L"\\" + longFolder));
    EXPECT_FALSE(PathExistsW(L"\\\\?\\" + folder + L"\\short.txt"));

    // A folder longer than any fixed buffer, named without the "\\?\" form, goes whole.
    std::wstring tooDeep = folder + L"\\" + std::wstring(1020 - folder.size(), L'x');
    ASSERT_TRUE(MakeDir(L"\\\\?\\" + tooDeep));
    ASSERT_TRUE(WriteTextFile(L"\\\\?\\" + tooDeep + L"\\" + std::wstring(200, L'y') + L".txt", "deep"));
    kept = 0;
    EXPECT_TRUE(DeleteTreeKeeping(tooDeep.c_str(), nullptr, &kept));
    EXPECT_FALSE(PathExistsW(L"\\\\?\\" + tooDeep));

    // Removal goes through the "\\?\" form because plain paths cannot reach this deep.
    RemoveTree(L"\\\\?\\" + dir.path() + L"\\" + std::wstring(200, L'd'));
}

// Names the system would rewrite in a plain path: each entry goes by its own "\\?\" path, so
// a trailing dot or blank names only itself and reserved device names are files like others.
TEST_F(FilesTest, NamesGoExactlyAsListed)
{
    // Made in "\\?\" form so every name below is created exactly as written, with no rewriting by
    // the system.
    std::wstring root = L"\\\\?\\" + dir / L"names";
    ASSERT_TRUE(MakeDir(root));
    struct Case {
        const wchar_t* name;
        bool kept;
    } cases[] = {
        {L"book.xdm", true},   {L"book.xdm.", false}, {L"atlas.dtoc", true}, {L"atlas.dtoc ", false},
        {L"CON", false},       {L"AUX.txt", false},   {L"nul", false},       {L"COM1.xdm", true},
        {L"page.XDM", false},
    };
    // A trailing dot or blank changes the extension, so book.xdm. and atlas.dtoc  go; CON, AUX.txt
    // and nul are ordinary files; COM1.xdm is kept for its extension; page.XDM goes on case; that
    // leaves 3 kept.
    for (const Case& c : cases) ASSERT_TRUE(WriteTextFile(root + L"\\" + c.name, Narrow(c.name))) << Narrow(c.name);
    // A folder named LPT1 must go with its content like any other folder.
    ASSERT_TRUE(MakeDir(root + L"\\LPT1"));
    ASSERT_TRUE(WriteTextFile(root + L"\\LPT1\\x.txt", "x"));

    WStrList keep;
    keep.Append(WStrDup(L".xdm"));
    keep.Append(WStrDup(L".dtoc"));
    int kept = 0;
    EXPECT_TRUE(DeleteTreeKeeping((dir / L"names").c_str(), &keep, &kept));
    EXPECT_EQ(3, kept);
    for (const Case& c : cases) {
        if (c.kept)
            EXPECT_EQ(Narrow(c.name), ReadTextFile(root + L"\\" + c.name)) << Narrow(c.name);
        else
            EXPECT_FALSE(PathExistsW(root + L"\\" + c.name)) << Narrow(c.name);
    }
    EXPECT_FALSE(PathExistsW(root + L"\\LPT1"));
    RemoveTree(root);  // by its "\\?\" path: the scratch folder's own removal cannot name COM1.xdm
}

TEST_F(TreeTest, AFolderThatIsItselfALinkIsNotEntered)
{
    if (!HostLinksAvailable()) GTEST_SKIP() << "links are made on Wine's host side";
    std::wstring link = dir / L"cache link";
    ScopedHostLink linkToTree(root, link);
    ASSERT_TRUE(linkToTree.ok());
    DebugCapture log;
    int kept = 0;
    // A root that is itself a link fails whether or not it has a trailing backslash, and nothing
    // is removed through it.
    EXPECT_FALSE(DeleteTreeKeeping(link.c_str(), nullptr, &kept));
    EXPECT_FALSE(DeleteTreeKeeping((link + L"\\").c_str(), nullptr, &kept));
    EXPECT_EQ(0, kept);
    EXPECT_TRUE(log.Contains("it is a link")) << log.Text();
    for (const wchar_t* file : {L"\\a.txt", L"\\keep.xdm", L"\\sub1\\b.dat", L"\\sub3\\hidden"})
        EXPECT_TRUE(Exists(file)) << Narrow(file);
    // The link itself also remains in place.
    EXPECT_TRUE(IsHostLink(link));
}
