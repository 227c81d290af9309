/*
 * Tests how the OS version is worked out and how system libraries are loaded. ResolveOsVersion is
 * fed hand-built OsVersionSources rows, with a fake registry reader that gets its value through a
 * global, so each rule for combining the answers is checked without the real system. The live
 * GetOsVersion and IsOs* checks run in child processes started under chosen Windows versions.
 * RestrictDllSearch changes the whole process, so it too is checked in a child run of the test
 * program, marked by an environment variable.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <ostream>
#include <string>

#include "base/win/os_version_rules.h"
#include "base/win/system_info.h"
#include "tests/support/test_env.h"

namespace {
// One row of inputs for ResolveOsVersion: the RtlGetNtVersionNumbers answer, the kernel file's
// version as two DWORDs, the GetVersionExW answer, the build the fake registry read returns, and
// the expected result.
struct VersionCase {
    const char* name;
    bool hasRtl;
    DWORD rtl[3];
    bool hasKernel;
    DWORD kernelMs, kernelLs;
    DWORD ex[4];  // major, minor, build, service pack; all 0: GetVersionExW failed
    DWORD registryBuild;
    OsVersion expected;
};

// Lets gtest name a failing parameter by its name instead of dumping the struct's bytes.
void PrintTo(const VersionCase& c, std::ostream* os) { *os << c.name; }

// ResolveOsVersion takes a plain function pointer, so the fake reads the build from this global,
// which each case sets before the call.
DWORD g_registryBuild = 0;
DWORD FakeReadBuildNumber() { return g_registryBuild; }

// Traced from the rows: in win10_rtl the rtl build 0xF0004A65 comes out as 0x4A65, so its high
// bits are dropped. In kernel_registry the kernel's 10.0 is kept and, because GetVersionExW
// differs, the build 19045 comes from the registry. When the registry gives 0, the build 18362 is
// the high word of kernelLs 0x47BA0000. In kernel_same_as_ex the registry's 7 is ignored. An
// all-zero rtl answer falls back to GetVersionExW.
const VersionCase kVersionCases[] = {
    // Windows 10 without a compatibility declaration: GetVersionExW stops at 6.2.
    {"win10_rtl", true, {10, 0, 0xF0004A65}, false, 0, 0, {6, 2, 9200, 0}, 0, {10, 0, 0x4A65, 0}},
    {"win7sp1_rtl", true, {6, 1, 0xF0001DB1}, false, 0, 0, {6, 1, 7601, 1}, 0, {6, 1, 7601, 1}},
    {"vista_sp2_rtl", true, {6, 0, 6002}, false, 0, 0, {6, 0, 6002, 2}, 0, {6, 0, 6002, 2}},
    // Above 6.2 the service pack stays 0 whatever GetVersionExW says.
    {"win81_rtl", true, {6, 3, 9600}, false, 0, 0, {6, 2, 9200, 3}, 0, {6, 3, 9600, 0}},
    // Without RtlGetNtVersionNumbers: the kernel file's version; a differing GetVersionExW
    // answer sends the build to the registry.
    {"kernel_registry", false, {0, 0, 0}, true, 0x000A0000, 0x47BA0000, {6, 2, 9200, 0}, 19045, {10, 0, 19045, 0}},
    {"kernel_registry_zero", false, {0, 0, 0}, true, 0x000A0000, 0x47BA0000, {6, 2, 9200, 0}, 0, {10, 0, 18362, 0}},
    {"kernel_same_as_ex", false, {0, 0, 0}, true, 0x000A0000, 0x47BA0000, {10, 0, 19041, 0}, 7, {10, 0, 19041, 0}},
    {"kernel_win7", false, {0, 0, 0}, true, 0x00060001, 0x1DB10000, {6, 1, 7601, 1}, 0, {6, 1, 7601, 1}},
    {"xp_ex_only", false, {0, 0, 0}, false, 0, 0, {5, 1, 2600, 3}, 0, {5, 1, 2600, 3}},
    {"rtl_zero_falls_back", true, {0, 0, 0}, false, 0, 0, {6, 1, 7600, 0}, 0, {6, 1, 7600, 0}},
};

class ResolveOsVersionTest : public testing::TestWithParam<VersionCase> {};

TEST_P(ResolveOsVersionTest, CombinesTheSystemsAnswers)
{
    const VersionCase& c = GetParam();
    // Value-initialised, so any field a case does not set stays zero.
    OsVersionSources sources{};
    sources.hasRtl = c.hasRtl;
    sources.rtlMajor = c.rtl[0];
    sources.rtlMinor = c.rtl[1];
    sources.rtlBuild = c.rtl[2];
    sources.hasKernel = c.hasKernel;
    sources.kernelMs = c.kernelMs;
    sources.kernelLs = c.kernelLs;
    // A zero major version in the row marks a failed GetVersionExW, so hasVersionEx is cleared.
    sources.hasVersionEx = c.ex[0] != 0;
    sources.versionEx.dwMajorVersion = c.ex[0];
    sources.versionEx.dwMinorVersion = c.ex[1];
    sources.versionEx.dwBuildNumber = c.ex[2];
    sources.versionEx.wServicePackMajor = (WORD)c.ex[3];
    g_registryBuild = c.registryBuild;
    sources.readBuildNumber = &FakeReadBuildNumber;

    OsVersion v = ResolveOsVersion(sources);
    EXPECT_EQ(v.major, c.expected.major);
    EXPECT_EQ(v.minor, c.expected.minor);
    EXPECT_EQ(v.build, c.expected.build);
    EXPECT_EQ(v.servicePackMajor, c.expected.servicePackMajor);
}

// The generator names each instance by its row name, so those names must be unique and valid gtest
// identifiers.
INSTANTIATE_TEST_SUITE_P(Cases, ResolveOsVersionTest, testing::ValuesIn(kVersionCases),
                         [](const testing::TestParamInfo<VersionCase>& info) { return info.param.name; });

// Only plain digits parse. Signs, spaces, a dot, empty and null give 0, and so does 99999999999.
// 2147483647 still parses, so the limit lies between the two. 0 is both the parse of "0" and the
// failure value.
TEST(ParseBuildNumber, AcceptsOnlyPlainDigits)
{
    struct {
        const wchar_t* text;
        DWORD expected;
    } cases[] = {
        {L"7601", 7601}, {L"19045", 19045}, {L"", 0},     {nullptr, 0}, {L"76.01", 0},      {L" 7601", 0},
        {L"7601 ", 0},   {L"+7601", 0},     {L"-1", 0},   {L"0", 0},    {L"99999999999", 0}, {L"2147483647", 2147483647},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseBuildNumber(c.text), c.expected) << (c.text ? c.text : L"(null)");
}

// What a child run under the named version must report, plus the expected answers of the version
// comparisons.
struct ExpectedSystem {
    const wchar_t* wineVersion;
    OsVersion version;
    bool atLeast7, atLeast10, isWin8Sp0;
};

const ExpectedSystem kSystems[] = {
    {L"win7", {6, 1, 7601, 1}, true, false, false},
    {L"win8", {6, 2, 9200, 0}, true, false, true},
    {L"win81", {6, 3, 9600, 0}, true, false, false},
    {L"win10", {10, 0, 18362, 0}, true, true, false},
};

// Runs in a child started under one of the versions above.
TEST(OsVersionChild, ReportsTheSystemsVersion)
{
    // An empty answer means this is an ordinary run, not a child started for a chosen version, so
    // the test skips.
    std::wstring requested = RequestedWindowsVersion();
    if (requested.empty()) GTEST_SKIP() << "runs only as a child under a chosen Windows version";
    // The optional functions are resolved before the version is asked for.
    LoadOptionalFunctions();
    for (const ExpectedSystem& s : kSystems) {
        if (requested != s.wineVersion) continue;
        OsVersion v = GetOsVersion();
        EXPECT_EQ(v.major, s.version.major);
        EXPECT_EQ(v.minor, s.version.minor);
        EXPECT_EQ(v.build, s.version.build);
        EXPECT_EQ(v.servicePackMajor, s.version.servicePackMajor);
        EXPECT_TRUE(IsOsAtLeast(kWinVista));
        EXPECT_EQ(IsOsAtLeast(kWin7), s.atLeast7);
        EXPECT_EQ(IsOsAtLeast(kWin10), s.atLeast10);
        EXPECT_EQ(IsOsVersion(kWin8, 0), s.isWin8Sp0);
        EXPECT_FALSE(IsWindowsXp());
        return;
    }
    // Reached only when the requested version has no row in kSystems, so each version passed to a
    // child needs a row there.
    FAIL() << "unknown version";
}

TEST(OsVersion, UnderEachWindowsVersion)
{
    // Each row reruns this program, filtered to OsVersionChild.*. A nonzero exit of that child
    // fails the row, which is named by its version string.
    for (const ExpectedSystem& s : kSystems)
        EXPECT_EQ(RunSelfUnderWindowsVersion(s.wineVersion, L"OsVersionChild.*"), 0) << s.wineVersion;
}

TEST(OsVersion, KernelProductVersionIsReadable)
{
    DWORD ms = 0, ls = 0;
    ASSERT_TRUE(GetKernelProductVersion(&ms, &ls));
    // The major version sits in the high word of the most significant DWORD, as in the kernel rows
    // above.
    EXPECT_GE(HIWORD(ms), 5u);
}

TEST(OsVersion, BuildNumberComesFromTheRegistry)
{
    wchar_t text[32] = {};
    // RegGetValueW takes the buffer size in bytes, not characters.
    DWORD size = sizeof text;
    ASSERT_EQ(RegGetValueW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion",
                           L"CurrentBuildNumber", RRF_RT_REG_SZ, nullptr, text, &size),
              ERROR_SUCCESS);
    // The helper must agree with a direct decimal read of the same value, and a zero would mean
    // the read or the parse failed.
    EXPECT_EQ(ReadBuildNumber(), wcstoul(text, nullptr, 10));
    EXPECT_NE(ReadBuildNumber(), 0u);
}

TEST(LoadSystemLibrary, LoadsOnlyFromTheSystemDirectory)
{
    HMODULE kernel = LoadSystemLibrary(L"kernel32.dll");
    // Loading an already loaded system library returns the handle GetModuleHandleW reports.
    EXPECT_EQ(kernel, GetModuleHandleW(L"kernel32.dll"));
    EXPECT_EQ(LoadSystemLibrary(L"no-such-library.dll"), nullptr);
    EXPECT_EQ(LoadSystemLibrary(nullptr), nullptr);

    // A library beside the program is found by the default search order, never here.
    wchar_t system[MAX_PATH];
    GetSystemDirectoryW(system, MAX_PATH);
    // The probe is a copy of the system's version.dll, placed beside the test program under a name
    // found nowhere in the system folder.
    std::wstring side = TestBinPath(L"lumora_side_probe.dll");
    ASSERT_TRUE(CopyFileW((std::wstring(system) + L"\\version.dll").c_str(), side.c_str(), FALSE));
    // LoadSystemLibrary finds nothing by that name, while the default LoadLibraryW search finds
    // the copy beside the program. The copy is freed before its file is deleted.
    EXPECT_EQ(LoadSystemLibrary(L"lumora_side_probe.dll"), nullptr);
    HMODULE beside = LoadLibraryW(L"lumora_side_probe.dll");
    EXPECT_NE(beside, nullptr);
    if (beside) FreeLibrary(beside);
    DeleteFileW(side.c_str());
}

// Restricting the search is process-wide: it is tried in a child run of this program.
TEST(RestrictDllSearch, ALibraryBesideTheProgramIsNoLongerFoundByName)
{
    // The child inherits the variable, which marks it as the child. It is cleared afterwards so
    // later tests in this process see it unset.
    SetEnvironmentVariableW(L"LUMORA_RESTRICT_CHILD", L"1");
    // The child runs only RestrictDllSearchChild.* and has 60 seconds. Exit code 0 means all its
    // expectations held.
    ProcessResult run = RunCommand(L"\"" + TestBinPath(L"base_tests.exe") +
                                       L"\" --gtest_filter=RestrictDllSearchChild.*",
                                   60000);
    SetEnvironmentVariableW(L"LUMORA_RESTRICT_CHILD", nullptr);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0u);
}

TEST(RestrictDllSearchChild, OnlyTheSystemFolderIsSearched)
{
    wchar_t flag[4];
    // Without the variable this is an ordinary run, where the restriction would affect every later
    // test in the process, so the test skips.
    if (!GetEnvironmentVariableW(L"LUMORA_RESTRICT_CHILD", flag, 4)) GTEST_SKIP() << "runs only as a child";
    wchar_t system[MAX_PATH];
    GetSystemDirectoryW(system, MAX_PATH);
    const std::wstring source = std::wstring(system) + L"\\version.dll";
    const std::wstring before = TestBinPath(L"lumora_search_before.dll"), after = TestBinPath(L"lumora_search_after.dll");
    ASSERT_TRUE(CopyFileW(source.c_str(), before.c_str(), FALSE));
    ASSERT_TRUE(CopyFileW(source.c_str(), after.c_str(), FALSE));
    // Loaded before the restriction, to show the default search does find a file beside the
    // program. The second copy is first tried only after the restriction.
    HMODULE found = LoadLibraryW(L"lumora_search_before.dll");
    EXPECT_NE(found, nullptr) << "beside the program, found by the default search";

    RestrictDllSearch();

    // The failed load below only shows the restriction when SetDefaultDllDirectories exists, so
    // the test requires it.
    bool restrictable = GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "SetDefaultDllDirectories") != nullptr;
    ASSERT_TRUE(restrictable) << "every system these tests run on can restrict the search";
    EXPECT_EQ(LoadLibraryW(L"lumora_search_after.dll"), nullptr);
    // A system library named alone must still load, and from the system folder. The folder prefix
    // is compared case-insensitively.
    HMODULE version = LoadLibraryW(L"version.dll");
    ASSERT_NE(version, nullptr);
    wchar_t path[MAX_PATH];
    GetModuleFileNameW(version, path, MAX_PATH);
    EXPECT_EQ(_wcsnicmp(path, system, wcslen(system)), 0) << "from the system folder";
    if (found) FreeLibrary(found);
    DeleteFileW(before.c_str());
    DeleteFileW(after.c_str());
}

TEST(LoadOptionalFunctions, ResolvesTheFunctionsThatAreKept)
{
    LoadOptionalFunctions();
    // Each kept function must resolve on the systems these tests run on. A null means
    // LoadOptionalFunctions did not find it.
    EXPECT_NE(g_optional.RtlGetNtVersionNumbers, nullptr);
    EXPECT_NE(g_optional.UpdateLayeredWindow, nullptr);
    EXPECT_NE(g_optional.DwmIsCompositionEnabled, nullptr);
    EXPECT_NE(g_optional.DwmExtendFrameIntoClientArea, nullptr);
    EXPECT_NE(g_optional.ConvertSidToStringSidW, nullptr);
    EXPECT_NE(g_optional.WTSQuerySessionInformationW, nullptr);
    EXPECT_NE(g_optional.WTSFreeMemory, nullptr);
}
}  // namespace
