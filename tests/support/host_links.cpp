#include "tests/support/host_links.h"

#include <windows.h>

#include <cstdlib>
#include <string>

namespace {
using UnixFileName = char*(CDECL*)(const wchar_t*);

UnixFileName UnixNameFunction()
{
    return reinterpret_cast<UnixFileName>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name"));
}
}  // namespace

std::wstring UnixName(const std::wstring& path)
{
    UnixFileName convert = UnixNameFunction();
    if (!convert) return {};
    char* name = convert(path.c_str());
    if (!name) return {};
    int units = MultiByteToWideChar(CP_UTF8, 0, name, -1, nullptr, 0);
    std::wstring wide(units > 0 ? units - 1 : 0, L'\0');
    if (units > 1) MultiByteToWideChar(CP_UTF8, 0, name, -1, &wide[0], units);
    HeapFree(GetProcessHeap(), 0, name);
    return wide;
}

std::wstring ShellQuoted(const std::wstring& text) { return L"'" + text + L"'"; }

// Runs script with the host's /bin/sh and returns its exit status, or -1. Wine starts a Unix
// program given by a "\\?\unix\..." path, but its process handle neither waits for the program
// nor carries its exit status: the script leaves its status in a file, moved into place at
// the end, and this waits for that file.
int RunHostShell(const std::wstring& script)
{
    static LONG counter = 0;
    wchar_t temp[MAX_PATH];
    if (!GetTempPathW(MAX_PATH, temp)) return -1;
    std::wstring status = std::wstring(temp) + L"lumora-host-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                          std::to_wstring(InterlockedIncrement(&counter));
    std::wstring unixStatus = UnixName(status);
    if (unixStatus.empty()) return -1;
    DeleteFileW(status.c_str());
    std::wstring commandLine = L"/bin/sh -c \"" + script + L"; echo $? > " + ShellQuoted(unixStatus + L".tmp") +
                               L"; mv " + ShellQuoted(unixStatus + L".tmp") + L" " + ShellQuoted(unixStatus) + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (!CreateProcessW(L"\\\\?\\unix\\bin\\sh", &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &info))
        return -1;
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    // A recursive change of owner over an installation may take a while.
    for (int waited = 0; waited < 30000; waited += 20) {
        HANDLE file = CreateFileW(status.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, 0, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            char text[16] = {};
            DWORD got = 0;
            ReadFile(file, text, sizeof text - 1, &got, nullptr);
            CloseHandle(file);
            DeleteFileW(status.c_str());
            return atoi(text);
        }
        Sleep(20);
    }
    return -1;
}

bool MakeAdministratorsOnly(const std::wstring& path)
{
    std::wstring unixPath = UnixName(path);
    if (unixPath.empty()) return false;
    return RunHostShell(L"chown -R nobody:nogroup " + ShellQuoted(unixPath) + L" && chmod -R u=rwX,go=rX " +
                        ShellQuoted(unixPath)) == 0;
}

bool HostLinksAvailable() { return UnixNameFunction() != nullptr; }

bool IsHostLink(const std::wstring& path)
{
    std::wstring unixPath = UnixName(path);
    return !unixPath.empty() && RunHostShell(L"test -L " + ShellQuoted(unixPath)) == 0;
}

bool MakeHostSymlink(const std::wstring& target, const std::wstring& link)
{
    std::wstring unixTarget = UnixName(target), unixLink = UnixName(link);
    if (unixTarget.empty() || unixLink.empty()) return false;
    return RunHostShell(L"ln -sn " + ShellQuoted(unixTarget) + L" " + ShellQuoted(unixLink)) == 0;
}

bool RemoveHostLink(const std::wstring& link)
{
    std::wstring unixLink = UnixName(link);
    if (unixLink.empty()) return false;
    // rm -f on a link removes the link; test -L first so that nothing else is ever removed.
    return RunHostShell(L"test -L " + ShellQuoted(unixLink) + L" && rm -f " + ShellQuoted(unixLink)) == 0;
}
