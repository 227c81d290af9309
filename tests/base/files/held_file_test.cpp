// A file written into a folder others can write to: nobody else can change or replace it while
// it is held, and whatever held its name before is replaced without being written through.
#include <gtest/gtest.h>
#include <windows.h>

#include <cwchar>
#include <memory>
#include <string>

#include "base/files/held_file.h"
#include "base/win/handles.h"
#include "tests/support/created_security.h"
#include "tests/support/debug_capture.h"
#include "tests/support/host_links.h"
#include "tests/support/test_env.h"

namespace {

const std::string kBytes = "MZ the program's bytes\r\n" + std::string(200000, 'x') + "end";

UniqueFile Write(const std::wstring& path)
{
    return WriteHeldFile(path.c_str(), kBytes.data(), static_cast<DWORD>(kBytes.size()));
}

DWORD Attributes(const std::wstring& path) { return GetFileAttributesW(path.c_str()); }

// Exit code of TamperProbe.exe: one bit per way of changing the file that worked.
DWORD TamperWith(const std::wstring& path)
{
    ProcessResult run = RunCommand(L"\"" + TestBinPath(L"TamperProbe.exe") + L"\" \"" + path + L"\"", 60000);
    EXPECT_TRUE(run.finished);
    return run.exitCode;
}

TEST(HeldFile, WhileHeldNoOtherProgramCanWriteDeleteOrReplaceIt)
{
    ScratchDir dir(L"held");
    const std::wstring path = dir / L"orv~inst.exe";
    UniqueFile held = Write(path);
    ASSERT_TRUE(held);

    EXPECT_EQ(TamperWith(path), 0u) << "bits: 1 write, 2 delete access, 4 delete, 8 rename away, 16 replace";
    EXPECT_EQ(ReadTextFile(path), kBytes);
    // Starting it as a program opens it the way CreateProcess does: that must still work.
    UniqueFile asProgram(CreateFileW(path.c_str(), GENERIC_READ | GENERIC_EXECUTE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, 0, nullptr));
    EXPECT_TRUE(asProgram) << GetLastError();
    asProgram.reset();

    // The probe can do all of it once the file is released: it tests what it claims to.
    held.reset();
    EXPECT_EQ(TamperWith(path) & 1u, 1u);
}

// Wine keeps no security descriptor given at creation (GetSecurityInfo answers with the DACL it
// derives from the Unix mode), so this reads the descriptor the file is created with.
TEST(HeldFile, OnlyAdministratorsAndTheSystemMayChangeIt)
{
    HeldFileSecurity security;
    PACL dacl = nullptr;
    ASSERT_TRUE(ReadProtectedDacl(security.attributes(), &dacl));

    const DWORD changes = FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_WRITE_ATTRIBUTES | FILE_WRITE_EA | DELETE |
                          WRITE_DAC | WRITE_OWNER;
    int changers = 0, readers = 0;
    for (DWORD i = 0; i < dacl->AceCount; ++i) {
        ACCESS_ALLOWED_ACE* ace = nullptr;
        ASSERT_TRUE(GetAce(dacl, i, reinterpret_cast<void**>(&ace)));
        ASSERT_EQ(ace->Header.AceType, ACCESS_ALLOWED_ACE_TYPE);
        PSID sid = &ace->SidStart;
        if (IsWellKnownSid(sid, WinLocalSystemSid) || IsWellKnownSid(sid, WinBuiltinAdministratorsSid)) {
            ++changers;
            EXPECT_EQ(ace->Mask, (DWORD)FILE_ALL_ACCESS);
        } else {
            ++readers;
            EXPECT_TRUE(IsWellKnownSid(sid, WinWorldSid) || IsWellKnownSid(sid, WinCreatorOwnerRightsSid))
                << "entry " << i;
            EXPECT_EQ(ace->Mask & changes, 0u) << "entry " << i << " lets others change the copy";
            EXPECT_EQ(ace->Mask & FILE_EXECUTE, (DWORD)FILE_EXECUTE) << "entry " << i << " cannot run it";
        }
    }
    EXPECT_EQ(changers, 2);
    EXPECT_EQ(readers, 2) << "everyone, and the owner through OWNER RIGHTS, may read and run it";
}

// What may already hold the name in a folder others write to. Nothing outside may change, and
// the copy is either in place and exactly the bytes written, or refused with a logged reason.
TEST(HeldFile, WhatHeldTheNameBeforeIsReplacedWithoutWritingThroughIt)
{
    if (!HostLinksAvailable()) GTEST_SKIP() << "needs host links (Wine)";
    enum Outcome { Held, Refused, Either };  // Refused: the planted entry stays as it was
    enum Kind { LinkToFile, LinkToReadOnlyFile, DanglingLink, HardLink, LinkToFolder, EmptyFolder, FolderWithFile,
                ReadOnlyFile, EarlierCopy };
    struct Case {
        const char* name;
        Kind kind;
        Outcome outcome;
    } cases[] = {
        {"link to a file outside", LinkToFile, Held},
        {"link to a read-only file outside", LinkToReadOnlyFile, Held},
        {"link to nothing", DanglingLink, Held},
        {"hard link of a file outside", HardLink, Held},
        // Wine opens the target instead of the link: it cannot be removed as itself there.
        {"link to a folder outside", LinkToFolder, Either},
        {"empty folder", EmptyFolder, Held},
        {"folder holding a file", FolderWithFile, Refused},
        // Windows refuses to replace a read-only file (the run then stays in place); Wine allows it.
        {"read-only file", ReadOnlyFile, Either},
        {"copy of an earlier run", EarlierCopy, Held},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir temp(L"temp"), outside(L"outside");
        const std::wstring name = temp / L"orv~inst.exe";
        const std::wstring target = outside / L"victim.dll", folder = outside / L"victims";
        ASSERT_TRUE(WriteTextFile(target, "the original"));
        ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
        ASSERT_TRUE(WriteTextFile(folder + L"\\inside.txt", "inside"));
        std::unique_ptr<ScopedHostLink> link;
        switch (c.kind) {
        case LinkToReadOnlyFile:
            ASSERT_TRUE(SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_READONLY));
            [[fallthrough]];
        case LinkToFile: link = std::make_unique<ScopedHostLink>(target, name); break;
        case DanglingLink: link = std::make_unique<ScopedHostLink>(outside / L"nothing", name); break;
        case LinkToFolder: link = std::make_unique<ScopedHostLink>(folder, name); break;
        case HardLink: ASSERT_TRUE(CreateHardLinkW(name.c_str(), target.c_str(), nullptr)); break;
        case EmptyFolder: ASSERT_TRUE(CreateDirectoryW(name.c_str(), nullptr)); break;
        case FolderWithFile:
            ASSERT_TRUE(CreateDirectoryW(name.c_str(), nullptr));
            ASSERT_TRUE(WriteTextFile(name + L"\\planted.txt", "planted"));
            break;
        case ReadOnlyFile:
            ASSERT_TRUE(WriteTextFile(name, "planted"));
            ASSERT_TRUE(SetFileAttributesW(name.c_str(), FILE_ATTRIBUTE_READONLY));
            break;
        case EarlierCopy: ASSERT_TRUE(Write(name)); break;
        }
        if (link) {
            ASSERT_TRUE(link->ok());
        }
        const DWORD targetAttributes = Attributes(target);
        DebugCapture log;

        UniqueFile held = Write(name);

        if (c.outcome != Either) {
            EXPECT_EQ(static_cast<bool>(held), c.outcome == Held) << log.Text();
        }
        EXPECT_EQ(ReadTextFile(target), "the original");
        EXPECT_EQ(Attributes(target), targetAttributes);
        EXPECT_EQ(ReadTextFile(folder + L"\\inside.txt"), "inside");
        if (held) {
            EXPECT_EQ(ReadTextFile(name), kBytes);
            EXPECT_FALSE(IsHostLink(name));
        } else {
            EXPECT_FALSE(log.Text().empty()) << "a refusal is logged";
            if (c.kind == FolderWithFile) {
                EXPECT_EQ(ReadTextFile(name + L"\\planted.txt"), "planted");
            }
            if (c.kind == ReadOnlyFile) {
                EXPECT_EQ(ReadTextFile(name), "planted");
            }
            if (c.kind == LinkToFolder) {
                EXPECT_TRUE(IsHostLink(name));
            }
        }
        // Nothing staged is left behind: the folder holds the name (the copy, or what was
        // refused) and nothing else.
        WIN32_FIND_DATAW entry;
        int entries = 0;
        HANDLE find = FindFirstFileW((temp / L"*").c_str(), &entry);
        if (find != INVALID_HANDLE_VALUE) {
            do {
                if (wcscmp(entry.cFileName, L".") && wcscmp(entry.cFileName, L"..")) ++entries;
            } while (FindNextFileW(find, &entry));
            FindClose(find);
        }
        EXPECT_EQ(entries, 1);
        held.reset();
        link.reset();
        SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_NORMAL);
        SetFileAttributesW(name.c_str(), FILE_ATTRIBUTE_NORMAL);
    }
}

}  // namespace
