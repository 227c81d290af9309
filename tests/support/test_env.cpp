/*
 * Implements the shared test helpers: it finds the test program's folder, makes numbered scratch
 * folders and deletes trees depth-first, reads and writes whole files, and runs child commands
 * with a timeout. RunSelfUnderWindowsVersion starts this same program again as a child under a
 * chosen Wine version. It sets two things before the child starts: a registry value keyed by the
 * program's file name, and an environment variable the child inherits. It clears both after the
 * child ends, so RequestedWindowsVersion in the child sees what the parent asked for.
 */
#include "tests/support/test_env.h"

#include <shlwapi.h>
#include <vector>

std::wstring TestBinDir()
{
    wchar_t path[MAX_PATH];
    DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring full(path, n);
    // Either separator counts, and the result stops before it, so there is no trailing separator:
    // C:\bin\t.exe gives C:\bin.
    return full.substr(0, full.find_last_of(L"\\/"));
}

std::wstring TestBinPath(const std::wstring& name) { return TestBinDir() + L"\\" + name; }

ScratchDir::ScratchDir(const std::wstring& tag)
{
    static LONG counter = 0;
    CreateDirectoryW(L"C:\\lumora-scratch", nullptr);
    wchar_t name[128];
    // The process id and a counter shared by every object in the process keep names apart across
    // parallel test programs and within one: tag "t", process 1200, second folder gives
    // C:\lumora-scratch\t-1200-2.
    swprintf(name, 128, L"C:\\lumora-scratch\\%ls-%lu-%ld", tag.c_str(), GetCurrentProcessId(),
             InterlockedIncrement(&counter));
    m_path = name;
    // Clears anything left by an earlier process that had the same id.
    RemoveTree(m_path);
    CreateDirectoryW(m_path.c_str(), nullptr);
}

ScratchDir::~ScratchDir() { RemoveTree(m_path); }

void RemoveTree(const std::wstring& path)
{
    DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return;
    // A real folder is emptied depth-first before RemoveDirectoryW, which fails on a folder that
    // still has entries.
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        WIN32_FIND_DATAW data;
        HANDLE find = FindFirstFileW((path + L"\\*").c_str(), &data);
        if (find != INVALID_HANDLE_VALUE) {
            do {
                std::wstring name = data.cFileName;
                if (name == L"." || name == L"..") continue;
                RemoveTree(path + L"\\" + name);
            } while (FindNextFileW(find, &data));
            FindClose(find);
        }
        RemoveDirectoryW(path.c_str());
    } else if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        // A link to a folder: under Wine, RemoveDirectoryW on the link could reach its target;
        // tests that make links remove them themselves on the host side.
        RemoveDirectoryW(path.c_str());
    } else {
        // A read-only file cannot be deleted, so its attributes are reset first.
        SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileW(path.c_str());
    }
}

bool WriteTextFile(const std::wstring& path, const std::string& bytes)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    // For empty content WriteFile is skipped and written stays 0, which equals the size, so the
    // empty file counts as written.
    BOOL ok = bytes.empty() || WriteFile(file, bytes.data(), (DWORD)bytes.size(), &written, nullptr);
    CloseHandle(file);
    // A short write counts as failure.
    return ok && written == bytes.size();
}

std::string ReadTextFile(const std::wstring& path)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    // A missing or unopenable file reads the same as an empty one.
    if (file == INVALID_HANDLE_VALUE) return {};
    std::string out;
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got) out.append(buffer, got);
    CloseHandle(file);
    return out;
}

std::vector<std::wstring> FolderEntries(const std::wstring& folder)
{
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW entry;
    HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE) return names;
    do {
        std::wstring name = entry.cFileName;
        if (name != L"." && name != L"..") names.push_back(name);
    } while (FindNextFileW(find, &entry));
    FindClose(find);
    return names;
}

std::wstring ReadUtf8TextFile(const std::wstring& path)
{
    std::string bytes = ReadTextFile(path);
    // The first call only measures; it gives 0 for empty or undecodable input, and the second call
    // is then skipped.
    int size = MultiByteToWideChar(CP_UTF8, 0, bytes.data(), (int)bytes.size(), nullptr, 0);
    std::wstring text(size, L'\0');
    if (size) MultiByteToWideChar(CP_UTF8, 0, bytes.data(), (int)bytes.size(), &text[0], size);
    return text;
}

bool PathExistsW(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::wstring ShortForm(const std::wstring& path)
{
    wchar_t buffer[1024];
    DWORD n = GetShortPathNameW(path.c_str(), buffer, 1024);
    // A result of 1024 or more is the size the buffer would need, so a path that does not fit also
    // gives empty.
    return n > 0 && n < 1024 ? std::wstring(buffer, n) : std::wstring();
}

ProcessResult RunCommand(const std::wstring& commandLine, DWORD timeoutMs, const std::wstring& currentDir)
{
    ProcessResult result;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    // CreateProcessW may write into its command line, so it gets a writable, null-ended copy.
    std::vector<wchar_t> line(commandLine.begin(), commandLine.end());
    line.push_back(0);
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        currentDir.empty() ? nullptr : currentDir.c_str(), &startup, &info))
        return result;
    result.started = true;
    result.pid = info.dwProcessId;
    if (WaitForSingleObject(info.hProcess, timeoutMs) == WAIT_OBJECT_0) {
        result.finished = true;
        GetExitCodeProcess(info.hProcess, &result.exitCode);
    } else {
        // After the timeout the child is ended with code 255 and given up to 5 s to go; finished
        // stays false and exitCode stays 0.
        TerminateProcess(info.hProcess, 255);
        WaitForSingleObject(info.hProcess, 5000);
    }
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    return result;
}

void SetProgramWindowsVersion(const std::wstring& exeName, const std::wstring& version)
{
    std::wstring key = L"Software\\Wine\\AppDefaults\\" + exeName;
    if (version.empty()) {
        SHDeleteKeyW(HKEY_CURRENT_USER, key.c_str());
        return;
    }
    // The stored size includes the terminating null.
    SHSetValueW(HKEY_CURRENT_USER, key.c_str(), L"Version", REG_SZ, version.c_str(),
                (DWORD)((version.size() + 1) * sizeof(wchar_t)));
}

int RunSelfUnderWindowsVersion(const std::wstring& version, const std::wstring& filter)
{
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring exeName = PathFindFileNameW(self);
    // The setting is keyed by this program's file name, so the child started from the same file
    // gets it.
    SetProgramWindowsVersion(exeName, version);
    SetEnvironmentVariableW(L"LUMORA_TEST_WINVER", version.c_str());
    ProcessResult result = RunCommand(L"\"" + std::wstring(self) + L"\" --gtest_filter=" + filter, 120000);
    SetEnvironmentVariableW(L"LUMORA_TEST_WINVER", nullptr);
    SetProgramWindowsVersion(exeName, L"");
    // -1 when the child could not start, -2 when it ran past the 120 s and was ended.
    if (!result.started) return -1;
    if (!result.finished) return -2;
    return (int)result.exitCode;
}

std::wstring RequestedWindowsVersion()
{
    wchar_t value[32];
    DWORD n = GetEnvironmentVariableW(L"LUMORA_TEST_WINVER", value, 32);
    // A value of 32 characters or more gets a result of its needed size and is treated as no
    // value.
    return n && n < 32 ? std::wstring(value, n) : std::wstring();
}

HWND WaitForTaskbar()
{
    // Asking for the desktop window is what makes Wine's explorer create the taskbar; the loop
    // then looks every 50 ms, up to 100 times.
    GetDesktopWindow();
    for (int waited = 0; waited < 5000; waited += 50) {
        if (HWND taskbar = FindWindowW(L"Shell_TrayWnd", nullptr)) return taskbar;
        Sleep(50);
    }
    return nullptr;
}
