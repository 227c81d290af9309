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

// Wine starts a Unix program given by a "\\?\unix\..." path as a native process.
bool RunHostTool(const wchar_t* tool, const std::wstring& arguments)
{
    std::wstring application = std::wstring(L"\\\\?\\unix") + tool;
    std::wstring commandLine = std::wstring(tool) + L" " + arguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (!CreateProcessW(application.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &info))
        return false;
    bool ended = WaitForSingleObject(info.hProcess, 30000) == WAIT_OBJECT_0;
    if (!ended) TerminateProcess(info.hProcess, 1);
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    return ended;
}

std::wstring Quoted(const std::wstring& text) { return L"\"" + text + L"\""; }
}  // namespace

bool HostLinksAvailable() { return UnixNameFunction() != nullptr; }

bool IsHostLink(const std::wstring& path)
{
    std::wstring unixPath = UnixName(path);
    if (unixPath.empty()) return false;
    // test -L exits 0 for a link; Wine does not pass a native exit code back reliably, so the
    // answer travels as a file written next to nothing else.
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    std::wstring marker = std::wstring(temp) + L"lumora-islink.txt";
    DeleteFileW(marker.c_str());
    std::wstring script = L"-c " + Quoted(L"test -L '" + unixPath + L"' && touch '" + UnixName(marker) + L"'");
    RunHostTool(L"/bin/sh", script);
    bool link = GetFileAttributesW(marker.c_str()) != INVALID_FILE_ATTRIBUTES;
    DeleteFileW(marker.c_str());
    return link;
}

bool MakeHostSymlink(const std::wstring& target, const std::wstring& link)
{
    std::wstring unixTarget = UnixName(target), unixLink = UnixName(link);
    if (unixTarget.empty() || unixLink.empty()) return false;
    return RunHostTool(L"/bin/ln", L"-s " + Quoted(unixTarget) + L" " + Quoted(unixLink)) && IsHostLink(link);
}

bool RemoveHostLink(const std::wstring& link)
{
    std::wstring unixLink = UnixName(link);
    if (unixLink.empty() || !IsHostLink(link)) return false;
    return RunHostTool(L"/bin/rm", L"-f " + Quoted(unixLink)) && !IsHostLink(link);
}
