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

// The folders of drives that are gone, kept until the process ends (see the destructor).
std::wstring GoneFolderStem(const std::wstring& prefix) { return prefix + L"/admin-only-drive-gone-"; }
}  // namespace

AdministratorsOnlyDrive::AdministratorsOnlyDrive()
{
    std::wstring prefix = HostPrefix();
    if (prefix.empty()) return;
    // What earlier test processes of this prefix left (they run one after another in it).
    const std::wstring own = GoneFolderStem(prefix) + std::to_wstring(GetCurrentProcessId()) + L"-";
    RunHostShell(L"for gone in " + ShellQuoted(GoneFolderStem(prefix)) + L"*; do case \"$gone\" in " +
                 ShellQuoted(own) + L"*) ;; *) rm -rf \"$gone\" ;; esac; done");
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
    // The drive's root folder is emptied and set aside, not deleted: Wine keeps the drives' roots
    // (by device and inode) for a moment after the link has gone, and a new folder given the
    // freed inode would meanwhile be named as that drive's root (C:\x\file.log read back as
    // "\file.log"). The next test process of the prefix deletes it.
    static LONG s_gone = 0;
    const std::wstring gone = GoneFolderStem(HostPrefix()) + std::to_wstring(GetCurrentProcessId()) + L"-" +
                              std::to_wstring(InterlockedIncrement(&s_gone));
    RunHostShell(L"test -L " + ShellQuoted(m_hostLink) + L" && rm -f " + ShellQuoted(m_hostLink) + L"; find " +
                 ShellQuoted(m_hostFolder) + L" -mindepth 1 -delete; mv " + ShellQuoted(m_hostFolder) + L" " +
                 ShellQuoted(gone));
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
