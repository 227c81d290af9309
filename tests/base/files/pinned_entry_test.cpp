// The deletion walk on real trees of the prefix: entries opened relative to their folder's handle,
// proven by file id and kind, deleted through their own handle; what a program of the user can
// swap between the listing and the deletion is never reached, on file systems with and without
// file ids, and with and without the POSIX deletion.
#include "base/files/pinned_entry.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/files/files.h"
#include "base/win/nt_files.h"
#include "tests/support/debug_capture.h"
#include "tests/support/host_links.h"
#include "tests/support/test_env.h"

namespace {
std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

bool MakeDir(const std::wstring& path) { return CreateDirectoryW(path.c_str(), nullptr) != FALSE; }

bool EndsWith(const std::wstring& text, const std::wstring& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// What a test does at the walk's seam between a folder's listing and its entries' opens.
std::function<void(const std::wstring&)> g_atListing;
void AtListing(const std::wstring& folder)
{
    if (g_atListing) g_atListing(folder);
}

// The deletion calls the walk makes, by class, answered as a file system would answer them.
struct DispositionLog {
    nt::Status exAnswer = 0;  // 0: the POSIX deletion is carried out
    int exCalls = 0;
    int classicCalls = 0;
} g_disposition;

nt::FileInformationFn g_realSet = nullptr;

// Opens as a system from before Windows 10 1709 answers them: OBJ_DONT_REPARSE is refused.
nt::OpenFileFn g_realOpen = nullptr;
int g_refusedOpens = 0;
LONG NTAPI OpenWithoutDontReparse(HANDLE* handle, ACCESS_MASK access, const nt::ObjectAttributes* attributes,
                                  nt::IoStatusBlock* io, ULONG share, ULONG options)
{
    if (attributes->Attributes & nt::kObjDontReparse) {
        ++g_refusedOpens;
        return nt::kInvalidParameter;
    }
    return g_realOpen(handle, access, attributes, io, share, options);
}

LONG NTAPI RecordingSet(HANDLE handle, nt::IoStatusBlock* io, void* information, ULONG length, int informationClass)
{
    if (informationClass == nt::kFileDispositionInformationEx) {
        ++g_disposition.exCalls;
        if (g_disposition.exAnswer != 0) return g_disposition.exAnswer;
        // Carried out as the classic deletion, which this system has: the outcome is the same for a
        // handle that is closed right after.
        BOOLEAN deleteIt = TRUE;
        return g_realSet(handle, io, &deleteIt, sizeof deleteIt, nt::kFileDispositionInformation);
    }
    if (informationClass == nt::kFileDispositionInformation) ++g_disposition.classicCalls;
    return g_realSet(handle, io, information, length, informationClass);
}

class PinnedEntryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = dir / L"tree";
        for (const wchar_t* folder : {L"", L"\\sub", L"\\sub\\deep"}) ASSERT_TRUE(MakeDir(root + folder));
        for (const wchar_t* file : {L"\\top.txt", L"\\sub\\a.txt", L"\\sub\\b.txt", L"\\sub\\deep\\c.txt"})
            ASSERT_TRUE(WriteTextFile(root + file, "tree"));
        WalkSeamsForTesting().listed = AtListing;
    }
    void TearDown() override
    {
        WalkSeamsForTesting() = WalkSeams{};
        g_atListing = nullptr;
        if (g_realSet) nt::Files().SetInformationFile = g_realSet;
        if (g_realOpen) nt::Files().OpenFile = g_realOpen;
        nt::Files().posixDeletion = true;
        nt::Files().dontReparse = nt::kObjDontReparse;
        g_disposition = DispositionLog{};
    }
    // Every call of the deletion goes through RecordingSet from here on.
    void RecordDeletions(nt::Status exAnswer)
    {
        if (!g_realSet) g_realSet = nt::Files().SetInformationFile;
        nt::Files().SetInformationFile = RecordingSet;
        nt::Files().posixDeletion = true;
        g_disposition = DispositionLog{exAnswer, 0, 0};
    }

    ScratchDir dir{L"pinned"};
    std::wstring root;
};
}  // namespace

// A program swaps a folder above the entries for a link to its own choice of folder, after the
// walk listed that folder: the entries are opened relative to the folder the walk holds, so
// nothing of the link's target is reached, whatever the names there.
TEST_F(PinnedEntryTest, AFolderSwappedForALinkAfterItsListingLeadsNowhere)
{
    if (!HostLinksAvailable()) GTEST_SKIP() << "links are made on Wine's host side";
    std::wstring target = dir / L"target";
    ASSERT_TRUE(MakeDir(target));
    ASSERT_TRUE(MakeDir(target + L"\\deep"));
    for (const wchar_t* file : {L"\\a.txt", L"\\b.txt", L"\\deep\\c.txt"})
        ASSERT_TRUE(WriteTextFile(target + file, "precious"));
    std::wstring sub = root + L"\\sub", moved = dir / L"moved";
    bool swapped = false;
    g_atListing = [&](const std::wstring& folder) {
        if (swapped || !EndsWith(folder, L"\\tree\\sub")) return;
        swapped = MoveFileW(sub.c_str(), moved.c_str()) && MakeHostSymlink(target, sub);
    };

    DebugCapture log;
    int kept = 0;
    EXPECT_TRUE(DeleteTreeKeeping(root.c_str(), nullptr, &kept));
    g_atListing = nullptr;
    ASSERT_TRUE(swapped);
    for (const wchar_t* file : {L"\\a.txt", L"\\b.txt", L"\\deep\\c.txt"})
        EXPECT_EQ("precious", ReadTextFile(target + file)) << Narrow(file) << "\n" << log.Text();
    EXPECT_TRUE(IsHostLink(sub));
    EXPECT_FALSE(PathExistsW(root + L"\\top.txt"));
    RemoveHostLink(sub);
}

// An entry replaced by another file of the same name after the listing is not the listed entry:
// it stays, and the run says why.
TEST_F(PinnedEntryTest, AnEntryReplacedAfterTheListingStays)
{
    std::wstring a = root + L"\\sub\\a.txt";
    g_atListing = [&](const std::wstring& folder) {
        if (!EndsWith(folder, L"\\tree\\sub")) return;
        g_atListing = nullptr;
        // Moved aside rather than deleted, so that the new file cannot take over its id.
        MoveFileW(a.c_str(), (dir / L"listed a.txt").c_str());
        WriteTextFile(a, "replacement");
    };
    DebugCapture log;
    int kept = 0;
    EXPECT_TRUE(DeleteTreeKeeping(root.c_str(), nullptr, &kept));
    EXPECT_EQ("replacement", ReadTextFile(a));
    EXPECT_EQ("tree", ReadTextFile(dir / L"listed a.txt"));
    EXPECT_TRUE(log.Contains("not provably the entry that was listed")) << log.Text();
    EXPECT_FALSE(PathExistsW(root + L"\\sub\\b.txt"));
    EXPECT_FALSE(PathExistsW(root + L"\\sub\\deep"));
}

// A hard link in the tree to a file elsewhere shares that file's id: its deletion removes only
// the tree's own name, and the file keeps its other name and its content.
TEST_F(PinnedEntryTest, AHardLinkInTheTreeRemovesOnlyItsOwnName)
{
    std::wstring elsewhere = dir / L"hosts";
    ASSERT_TRUE(WriteTextFile(elsewhere, "system file"));
    ASSERT_TRUE(CreateHardLinkW((root + L"\\sub\\hosts").c_str(), elsewhere.c_str(), nullptr));
    int kept = 0;
    EXPECT_TRUE(DeleteTreeKeeping(root.c_str(), nullptr, &kept));
    EXPECT_FALSE(PathExistsW(root));
    EXPECT_EQ("system file", ReadTextFile(elsewhere));
}

// A file system without file ids (FAT) lists none: the kind from the handle is the proof there,
// which still leaves an entry swapped for a folder between the listing and the deletion.
TEST_F(PinnedEntryTest, WithoutFileIdsTheTreeGoesAndTheKindStillCounts)
{
    WalkSeamsForTesting().noFileIds = true;
    std::wstring b = root + L"\\sub\\b.txt";
    g_atListing = [&](const std::wstring& folder) {
        if (!EndsWith(folder, L"\\tree\\sub")) return;
        g_atListing = nullptr;
        DeleteFileW(b.c_str());
        MakeDir(b);
        WriteTextFile(b + L"\\inside.txt", "someone's");
    };
    DebugCapture log;
    int kept = 0;
    EXPECT_TRUE(DeleteTreeKeeping(root.c_str(), nullptr, &kept));
    EXPECT_EQ("someone's", ReadTextFile(b + L"\\inside.txt")) << log.Text();
    for (const wchar_t* gone : {L"\\top.txt", L"\\sub\\a.txt", L"\\sub\\deep"}) {
        SCOPED_TRACE(Narrow(gone));
        EXPECT_FALSE(PathExistsW(root + gone)) << log.Text();
    }

    // Without the swap, everything goes.
    WalkSeamsForTesting().listed = nullptr;
    ASSERT_TRUE(MakeDir(root + L"\\again"));
    ASSERT_TRUE(WriteTextFile(root + L"\\again\\x.txt", "x"));
    RemoveTree(b);
    EXPECT_TRUE(DeleteTreeKeeping(root.c_str(), nullptr, &kept));
    EXPECT_FALSE(PathExistsW(root));
}

// The deletion in one call where the system has it (POSIX semantics), the classic one where the
// system has no such call (asked once) or the file system refuses it (asked each time): the same
// tree goes either way. Four files and three folders.
TEST_F(PinnedEntryTest, EachEntryGoesInOneCallOrByTheClassicDeletion)
{
    struct Case {
        const char* what;
        nt::Status exAnswer;
        int exCalls, classicCalls;
    } cases[] = {
        {"the system deletes with POSIX semantics", 0, 7, 0},
        {"the file system refuses it (FAT)", nt::kInvalidParameter, 7, 7},
        {"a network share refuses it", nt::kNotSupported, 7, 7},
        {"the system has no such call", nt::kInvalidInfoClass, 1, 7},
        {"the system has not implemented it", nt::kNotImplemented, 1, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (!PathExistsW(root)) SetUp();
        RecordDeletions(c.exAnswer);
        int kept = 0;
        EXPECT_TRUE(DeleteTreeKeeping(root.c_str(), nullptr, &kept));
        EXPECT_FALSE(PathExistsW(root));
        EXPECT_EQ(c.exCalls, g_disposition.exCalls);
        EXPECT_EQ(c.classicCalls, g_disposition.classicCalls);
    }
}

// A refusal of the deletion itself is not met by the other way of deleting: a read-only file
// stays, and so do the folders above it.
TEST_F(PinnedEntryTest, AReadOnlyFileStaysWhicheverDeletionTheSystemHas)
{
    for (nt::Status exAnswer : {nt::Status(0), nt::kNotImplemented}) {
        if (!PathExistsW(root)) SetUp();
        std::wstring a = root + L"\\sub\\a.txt";
        ASSERT_TRUE(SetFileAttributesW(a.c_str(), FILE_ATTRIBUTE_READONLY));
        RecordDeletions(exAnswer);
        int kept = 0;
        EXPECT_TRUE(DeleteTreeKeeping(root.c_str(), nullptr, &kept));
        EXPECT_EQ("tree", ReadTextFile(a));
        if (exAnswer == 0) {
            EXPECT_EQ(0, g_disposition.classicCalls) << "the refusal is the file's, not the system's";
        }
        EXPECT_FALSE(PathExistsW(root + L"\\sub\\b.txt"));
        SetFileAttributesW(a.c_str(), FILE_ATTRIBUTE_NORMAL);
        RemoveTree(root);
    }
}

// A system that does not know OBJ_DONT_REPARSE refuses the first open that asks for it; every
// open is then made without it, and the tree goes as anywhere else.
TEST_F(PinnedEntryTest, ASystemWithoutTheNoReparseAttributeIsAskedOnce)
{
    g_realOpen = nt::Files().OpenFile;
    nt::Files().OpenFile = OpenWithoutDontReparse;
    nt::Files().dontReparse = nt::kObjDontReparse;
    g_refusedOpens = 0;
    int kept = 0;
    EXPECT_TRUE(DeleteTreeKeeping(root.c_str(), nullptr, &kept));
    EXPECT_FALSE(PathExistsW(root));
    EXPECT_EQ(1, g_refusedOpens);
    EXPECT_EQ(0u, nt::Files().dontReparse.load());
}
