#include "tests/support/admin_only_drive.h"

#include <windows.h>

#include "tests/support/host_links.h"

namespace {
// The prefix folder on the host: the part of C:'s host name before "/dosdevices" or "/drive_c".
std::wstring HostPrefix()
{
    std::wstring drive = UnixName(L"C:\\");
    for (const wchar_t* marker : {L"/dosdevices/", L"/drive_c"}) {
        size_t at = drive.find(marker);
        if (at != std::wstring::npos) return drive.substr(0, at);
    }
    return {};
}
}  // namespace

AdministratorsOnlyDrive::AdministratorsOnlyDrive()
{
    std::wstring prefix = HostPrefix();
    if (prefix.empty()) return;
    DWORD used = GetLogicalDrives();
    for (wchar_t letter = L'T'; letter <= L'Y'; ++letter) {
        if (used & (1u << (letter - L'A'))) continue;
        std::wstring lower(1, static_cast<wchar_t>(letter - L'A' + L'a'));
        std::wstring folder = prefix + L"/admin-only-drive-" + lower + L"-" + std::to_wstring(GetCurrentProcessId());
        std::wstring link = prefix + L"/dosdevices/" + lower + L":";
        // ln -sn fails when another test took the letter in the meantime: try the next one.
        std::wstring script = L"rm -rf " + ShellQuoted(folder) + L" && mkdir " + ShellQuoted(folder) +
                              L" && chown nobody:nogroup " + ShellQuoted(folder) + L" && chmod 755 " +
                              ShellQuoted(folder) + L" && ln -sn " + ShellQuoted(folder) + L" " + ShellQuoted(link);
        if (RunHostShell(script) != 0) {
            RunHostShell(L"rm -rf " + ShellQuoted(folder));
            continue;
        }
        m_hostFolder = folder;
        m_hostLink = link;
        m_root = std::wstring(1, letter) + L":\\";
        return;
    }
}

AdministratorsOnlyDrive::~AdministratorsOnlyDrive()
{
    if (m_hostLink.empty()) return;
    RunHostShell(L"test -L " + ShellQuoted(m_hostLink) + L" && rm -f " + ShellQuoted(m_hostLink) + L"; rm -rf " +
                 ShellQuoted(m_hostFolder));
}

std::wstring AdministratorsOnlyDrive::HostPath(const std::wstring& relative) const
{
    std::wstring path = m_hostFolder + L"/" + relative;
    for (wchar_t& c : path)
        if (c == L'\\') c = L'/';
    return path;
}

bool AdministratorsOnlyDrive::MakeFolder(const std::wstring& relative, bool administratorsOnly)
{
    if (!ok()) return false;
    std::wstring host = ShellQuoted(HostPath(relative));
    std::wstring script = L"mkdir " + host;
    if (administratorsOnly) script += L" && chown nobody:nogroup " + host + L" && chmod 755 " + host;
    return RunHostShell(script) == 0;
}
