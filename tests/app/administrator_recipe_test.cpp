// The administrators' recipe for waiting for a whole uninstall (docs/administrators.md), run as
// the page gives it: its script docs/uninstall-and-wait.cmd, built into this program from the
// file the page quotes, under the prefix's cmd.exe over a sample installation.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "tests/app/uninstall_test_support.h"
#include "tests/support/debug_capture.h"
#include "tests/support/sample_installation.h"
#include "tests/support/test_env.h"

using namespace uninstall_test;

namespace {

// A resource of this program (administrator_recipe.rc) as it was built in.
std::string ResourceText(const wchar_t* name)
{
    HRSRC info = FindResourceW(nullptr, name, RT_RCDATA);
    HGLOBAL block = info ? LoadResource(nullptr, info) : nullptr;
    const char* bytes = block ? static_cast<const char*>(LockResource(block)) : nullptr;
    return bytes ? std::string(bytes, SizeofResource(nullptr, info)) : std::string();
}

std::string WithoutCarriageReturns(std::string text)
{
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    return text;
}

std::wstring TempFolder()
{
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    return temp;  // with a trailing backslash
}

// Folders the script makes for its copy of the uninstaller and has to remove again.
std::vector<std::wstring> ScriptWorkFolders()
{
    std::vector<std::wstring> found;
    WIN32_FIND_DATAW entry;
    HANDLE find = FindFirstFileW((TempFolder() + L"lumora-uninstall-*").c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE) return found;
    do {
        found.push_back(entry.cFileName);
    } while (FindNextFileW(find, &entry));
    FindClose(find);
    return found;
}

TEST(AdministratorPage, QuotesTheScriptAsItShips)
{
    std::string script = WithoutCarriageReturns(ResourceText(L"WAIT_SCRIPT"));
    std::string page = WithoutCarriageReturns(ResourceText(L"ADMIN_PAGE"));
    ASSERT_FALSE(script.empty());
    EXPECT_NE(page.find("```bat\n" + script + "```\n"), std::string::npos)
        << "docs/administrators.md quotes docs/uninstall-and-wait.cmd word for word";
}

class AdministratorRecipeTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_script = m_scratch / L"uninstall-and-wait.cmd";
        ASSERT_TRUE(WriteTextFile(m_script, ResourceText(L"WAIT_SCRIPT")));
        sample::Options options;
        options.readerSource = TestBinPath(L"Lumora.exe");
        options.uninstallerSource = TestBinPath(L"Uninstaller.exe");
        m_layout = std::make_unique<sample::SampleInstallation>(options);
        std::wstring error;
        ASSERT_TRUE(m_layout->LayOut(&error)) << Utf8(error);
        DeleteFileW((TempFolder() + L"orv~inst.exe").c_str());
    }

    void TearDown() override
    {
        if (m_layout) m_layout->Clean();
    }

    // cmd.exe /c as a scheduled task or a deployment tool runs a script, from another folder.
    ProcessResult RunScript(const std::wstring& arguments)
    {
        return RunCommand(L"cmd.exe /c \"\"" + m_script + L"\" " + arguments + L"\"", 180000, m_scratch.path());
    }

    ScratchDir m_scratch{L"recipe"};
    std::wstring m_script;
    std::unique_ptr<sample::SampleInstallation> m_layout;
};

TEST_F(AdministratorRecipeTest, ReturnsOnlyOnceEverythingIsRemovedWithTheSilentExitCode)
{
    ChildDebugCapture log;
    ASSERT_TRUE(log.Ok());

    ProcessResult run = RunScript(L"\"" + m_layout->InstallDir() + L"\"");
    // Taken the moment the script has returned, before anything else is waited for.
    std::vector<std::wstring> mismatches = m_layout->Mismatches();
    size_t stillRunning = ProcessesNamed(L"Uninstaller.exe").size() + ProcessesNamed(L"orv~inst.exe").size();

    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 1u) << "the silent run's exit code, as the page gives it";
    EXPECT_TRUE(mismatches.empty()) << Joined(mismatches);
    EXPECT_EQ(stillRunning, 0u);
    EXPECT_FALSE(PathExistsW(TempFolder() + L"orv~inst.exe")) << "a copy outside the installation hands over to none";
    EXPECT_TRUE(ScriptWorkFolders().empty()) << "the script removes its copy";
    for (const char* message : kWorkerFailureMessages)
        EXPECT_FALSE(log.Contains(message)) << message << "\n" << log.Text();
}

TEST_F(AdministratorRecipeTest, WithoutAnInstallationFolderItEndsWithTwoAndRemovesNothing)
{
    for (const std::wstring& arguments : {std::wstring(), L"\"" + m_scratch.path() + L"\""}) {
        SCOPED_TRACE(Utf8(arguments.empty() ? L"no folder" : L"a folder without Uninstaller.exe"));
        ProcessResult run = RunScript(arguments);
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.exitCode, 2u);
        EXPECT_TRUE(m_layout->StateLines(true).empty()) << Joined(m_layout->StateLines(true));
    }
    EXPECT_TRUE(ScriptWorkFolders().empty());
}

}  // namespace
