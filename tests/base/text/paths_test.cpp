/*
 * Tests the path helpers in two groups. File name, extension, parent and join are pure string
 * functions checked against tables. PathNormalize is checked against real folders made under a
 * scratch folder that each test gets. Owned takes the strings the helpers allocate and turns null
 * into a marker text. The file tests cover a missing path, 8.3 short names, paths over MAX_PATH
 * whose short form fits, and paths too long even in short form.
 */
#include "base/text/paths.h"

#include <gtest/gtest.h>

#include <string>

#include "base/win/handles.h"
#include "tests/support/test_env.h"

namespace {
std::wstring Owned(wchar_t* text)
{
    UniqueWStr owned(text);
    return owned ? std::wstring(owned.get()) : std::wstring(L"<null>");
}

// CreateDirectoryW returns nonzero on success, and FALSE when the folder exists or cannot be made.
bool MakeDir(const std::wstring& path) { return CreateDirectoryW(path.c_str(), nullptr) != FALSE; }
}  // namespace

// PathExtension points at the last dot of the final component, or at the terminator when there is
// none, so a missing extension compares equal to the empty string.
TEST(PathNames, FileNameAndExtension)
{
    struct Case {
        const wchar_t* path;
        const wchar_t* fileName;
        const wchar_t* extension;
    } cases[] = {
        {L"C:\\dir\\file.txt", L"file.txt", L".txt"},
        {L"C:/dir/file.tar.gz", L"file.tar.gz", L".gz"},
        {L"file", L"file", L""},
        {L".xdm", L".xdm", L""},                    // the first unit is never the dot
        {L"dir.d\\name", L"name", L""},             // a dot in a folder name is not taken
        {L"dir\\.hidden", L".hidden", L".hidden"},  // only the string's first unit is exempt
        {L"C:\\dir\\", L"", L""},
        {L"mixed/sep\\last.Doc", L"last.Doc", L".Doc"},
        {L"name.", L"name.", L"."},
        {L"", L"", L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_STREQ(c.fileName, PathFileName(c.path));
        const wchar_t* extension = PathExtension(c.path);
        EXPECT_STREQ(c.extension, extension);
        // Both point into the argument.
        EXPECT_GE(extension, c.path);
        EXPECT_LE(extension, c.path + wcslen(c.path));
    }
    EXPECT_TRUE(IsPathSeparator(L'\\'));
    EXPECT_TRUE(IsPathSeparator(L'/'));
    EXPECT_FALSE(IsPathSeparator(L':'));
}

// A bare name has . as its parent; a root keeps its trailing separator; \\server is its own
// parent; and a trailing separator is dropped before taking the parent.
TEST(PathNames, Parent)
{
    struct Case {
        const wchar_t* path;
        const wchar_t* parent;
    } cases[] = {
        {L"name.txt", L"."},
        {L"C:\\file.txt", L"C:\\"},
        {L"C:/file.txt", L"C:/"},
        {L"\\file", L"\\"},
        {L"/file", L"/"},
        {L"\\\\server", L"\\\\server"},
        {L"\\\\server\\share", L"\\\\server"},
        {L"C:\\one\\two\\file.txt", L"C:\\one\\two"},
        {L"C:\\one\\two\\", L"C:\\one\\two"},
        {L"rel/dir/file", L"rel/dir"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(c.parent, Owned(PathParent(c.path)));
    }
    // A null path gives null rather than an allocated string.
    EXPECT_EQ(nullptr, PathParent(nullptr));
}

// A backslash is added only when the directory does not already end in a separator, and one
// leading separator of the name is dropped; a null or empty directory gives the name alone.
TEST(PathNames, Join)
{
    struct Case {
        const wchar_t* directory;
        const wchar_t* name;
        const wchar_t* joined;
    } cases[] = {
        {L"C:\\dir", L"file", L"C:\\dir\\file"},
        {L"C:\\dir\\", L"\\file", L"C:\\dir\\file"},
        {L"C:\\dir/", L"file", L"C:\\dir/file"},
        {L"C:\\dir", L"/file", L"C:\\dir\\file"},
        {nullptr, L"\\file", L"file"},
        {nullptr, L"file", L"file"},
        {L"C:\\dir", L"\\\\file", L"C:\\dir\\\\file"},  // only one separator is skipped
        {L"", L"file", L"file"},                        // never a path from the drive root
        {L"C:\\dir", L"", L"C:\\dir\\"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::wstring(c.directory ? c.directory : L"(null)") + L" + " + c.name);
        EXPECT_EQ(c.joined, Owned(PathJoin(c.directory, c.name)));
    }
}

class PathFiles : public ::testing::Test {
protected:
    // Each test gets its own scratch folder named from paths, so the file tests do not see each
    // other's folders.
    ScratchDir dir{L"paths"};
};

TEST_F(PathFiles, NormalizeMissingPathKeepsItsCase)
{
    // .. is resolved as text even though Not\There does not exist, and the file name keeps its
    // mixed case.
    std::wstring missing = dir / L"Not\\There\\..\\MiXeD.TxT";
    EXPECT_EQ(dir / L"Not\\MiXeD.TxT", Owned(PathNormalize(missing.c_str())));
}

TEST_F(PathFiles, NormalizeExistingShortPathGivesLongForm)
{
    std::wstring folder = dir / L"A long folder name";
    ASSERT_TRUE(MakeDir(folder));
    ASSERT_TRUE(WriteTextFile(folder + L"\\Some document.txt", "x"));
    std::wstring shortPath = ShortForm(folder + L"\\Some document.txt");
    ASSERT_FALSE(shortPath.empty());
    // Without a tilde the file system gave no 8.3 name, and the test would not exercise
    // short-to-long expansion.
    ASSERT_NE(std::wstring::npos, shortPath.find(L'~')) << "Wine gave no 8.3 name";
    EXPECT_EQ(folder + L"\\Some document.txt", Owned(PathNormalize(shortPath.c_str())));
    // Relative and dotted forms come back full.
    std::wstring dotted = folder + L"\\.\\..\\A long folder name\\Some document.txt";
    EXPECT_EQ(folder + L"\\Some document.txt", Owned(PathNormalize(dotted.c_str())));
}

// Builds under the scratch folder a chain of folders with long names; returns the deepest.
static std::wstring MakeDeepChain(const std::wstring& base, int levels, const std::wstring& name)
{
    std::wstring path = base;
    for (int i = 0; i < levels; ++i) {
        path += L"\\" + name + std::to_wstring(i);
        if (!CreateDirectoryW((L"\\\\?\\" + path).c_str(), nullptr)) return {};
    }
    return path;
}

TEST_F(PathFiles, NormalizeLongPathUsesShortDirectoryWithLongLastName)
{
    // Long form beyond MAX_PATH, short form well within it.
    std::wstring deep = MakeDeepChain(dir.path(), 8, L"folder with a long name ");
    ASSERT_FALSE(deep.empty());
    std::wstring file = deep + L"\\the last long component.txt";
    ASSERT_TRUE(WriteTextFile(L"\\\\?\\" + file, "x"));
    ASSERT_GT(file.size(), 260u);

    std::wstring normal = Owned(PathNormalize(file.c_str()));
    EXPECT_LT(normal.size(), 260u);
    EXPECT_EQ(L"the last long component.txt", std::wstring(PathFileName(normal.c_str())));
    EXPECT_NE(std::wstring::npos, normal.find(L'~'));
    EXPECT_TRUE(PathExistsW(normal)) << std::string(normal.begin(), normal.end());
}

TEST_F(PathFiles, NormalizeTooLongEvenInShortFormGetsOnePrefix)
{
    // Short names of about nine units per level: 35 levels pass MAX_PATH in short form too.
    std::wstring deep = MakeDeepChain(dir.path(), 35, L"long folder name ");
    ASSERT_FALSE(deep.empty());
    ASSERT_GT(ShortForm(L"\\\\?\\" + deep).size(), 260u);

    std::wstring normal = Owned(PathNormalize(deep.c_str()));
    EXPECT_EQ(L"\\\\?\\" + deep, normal);
    EXPECT_EQ(L"\\\\?\\" + deep, Owned(PathNormalize(normal.c_str())));  // not prefixed twice
    // The chain is removed through a prefixed path because its full form is longer than MAX_PATH.
    RemoveTree(L"\\\\?\\" + dir.path() + L"\\long folder name 0");
}
