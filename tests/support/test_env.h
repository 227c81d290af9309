#pragma once
// Helpers every test program shares: scratch folders, child processes, the folder of
// the test's helper programs, and runs under a chosen Windows version.
#include <windows.h>
#include <string>
#include <vector>

// Folder holding the running test program and, beside it, every helper program,
// Uninstaller.exe and the libraries under test (no trailing backslash).
std::wstring TestBinDir();
std::wstring TestBinPath(const std::wstring& name);

// A fresh folder under C:\lumora-scratch, removed with everything in it at the end.
class ScratchDir {
public:
    explicit ScratchDir(const std::wstring& tag = L"t");
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const std::wstring& path() const { return m_path; }
    std::wstring operator/(const std::wstring& name) const { return m_path + L"\\" + name; }

private:
    std::wstring m_path;
};

// Deletes a folder tree (files made writable first). Never follows links into folders.
void RemoveTree(const std::wstring& path);
bool WriteTextFile(const std::wstring& path, const std::string& bytes);
std::string ReadTextFile(const std::wstring& path);  // empty when missing
std::wstring ReadUtf8TextFile(const std::wstring& path);  // the same, decoded from UTF-8
// The names a folder lists, without "." and ".."; none when it cannot be listed.
std::vector<std::wstring> FolderEntries(const std::wstring& folder);
bool PathExistsW(const std::wstring& path);
// The 8.3 form the system gives the path; empty when it gives none.
std::wstring ShortForm(const std::wstring& path);

struct ProcessResult {
    bool started = false;
    bool finished = false;  // false: still running after the timeout (then terminated)
    DWORD exitCode = 0;
    DWORD pid = 0;
};
// Starts a command line and waits up to timeoutMs for it to end.
ProcessResult RunCommand(const std::wstring& commandLine, DWORD timeoutMs = 60000,
                         const std::wstring& currentDir = L"");

// The taskbar window, waited for: Wine's explorer creates the desktop and its taskbar a moment
// after a program first asks for the desktop window. Null without a display, where there is
// never a taskbar (and no desktop user to take rights from).
HWND WaitForTaskbar();

// Windows version names of Wine's version setting: "win7", "win8", "win81", "win10"...
// Runs this test program again as a child under that version, restricted to the tests that
// match filter, and returns its exit code (0 when every selected test passed). The child
// sees LUMORA_TEST_WINVER set to the version name.
int RunSelfUnderWindowsVersion(const std::wstring& version, const std::wstring& filter);
// Sets (or, with an empty version, clears) the version Wine reports to programs of this
// file name, e.g. L"Uninstaller.exe".
void SetProgramWindowsVersion(const std::wstring& exeName, const std::wstring& version);
// The version name a child run was asked for, or empty in a normal run.
std::wstring RequestedWindowsVersion();
