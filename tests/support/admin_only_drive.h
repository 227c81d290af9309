#pragma once
// A drive of the prefix whose folders only administrators may change, as Program Files on
// Windows. Under Wine a folder owned by another Unix user (nobody) reads as owned by ANONYMOUS
// with only read access for everyone else, but drive C:'s root belongs to the prefix's user,
// who could therefore swap any folder on C:. The drive is a host folder owned by nobody, linked
// into the prefix's dosdevices under a free letter; it works only under Wine run as root.
#include <string>

class AdministratorsOnlyDrive {
public:
    AdministratorsOnlyDrive();
    ~AdministratorsOnlyDrive();
    AdministratorsOnlyDrive(const AdministratorsOnlyDrive&) = delete;
    AdministratorsOnlyDrive& operator=(const AdministratorsOnlyDrive&) = delete;

    bool ok() const { return !m_root.empty(); }
    // "X:\" of the drive.
    const std::wstring& root() const { return m_root; }
    // Makes one folder, relative to the root (its parent must exist): administrators-only
    // (owned by nobody), or changeable by the desktop user (owned by the prefix's user).
    bool MakeFolder(const std::wstring& relative, bool administratorsOnly);
    // The host path of a path relative to the root.
    std::wstring HostPath(const std::wstring& relative) const;

private:
    std::wstring m_root;
    std::wstring m_hostFolder;
    std::wstring m_hostLink;
};
