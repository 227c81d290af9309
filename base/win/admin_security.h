#pragma once
// Security for what the elevated program creates for itself alone (the private folder of the
// temporary copy, the record of a run): full control for SYSTEM and the administrators, nobody
// else, and nothing inherited from the folder it is created in.
#include <windows.h>

#include "base/win/handles.h"

class AdministratorsOnlySecurity {
public:
    // inheritable: the entries also apply to what is created inside (for a folder).
    explicit AdministratorsOnlySecurity(bool inheritable);
    AdministratorsOnlySecurity(const AdministratorsOnlySecurity&) = delete;
    AdministratorsOnlySecurity& operator=(const AdministratorsOnlySecurity&) = delete;
    // Null when the descriptor could not be built.
    SECURITY_ATTRIBUTES* attributes() { return m_ok ? &m_attributes : nullptr; }

private:
    UniqueSid m_system;
    UniqueSid m_administrators;
    alignas(DWORD) BYTE m_acl[256] = {};
    SECURITY_DESCRIPTOR m_descriptor{};
    SECURITY_ATTRIBUTES m_attributes{};
    bool m_ok = false;
};

// True when the open object's owner is BUILTIN\Administrators or LocalSystem: only an
// administrator can have made it or given it away (the handle needs READ_CONTROL).
bool IsOwnedByAdministrators(HANDLE object);
