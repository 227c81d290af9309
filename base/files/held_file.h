#pragma once
// A file written into a folder that other programs can write to (the temporary folder), held so
// that nobody else can change, replace or remove it while it is being used.
#include <windows.h>

#include "base/win/handles.h"

// The permissions a held file is created with. SYSTEM and administrators: full control.
// Everyone, and the owner through OWNER RIGHTS (so that an unelevated owner gets no implicit
// right to change the permissions): read and run. Protected, so that nothing is inherited from
// a folder an unelevated user owns.
class HeldFileSecurity {
public:
    HeldFileSecurity();
    ~HeldFileSecurity();
    HeldFileSecurity(const HeldFileSecurity&) = delete;
    HeldFileSecurity& operator=(const HeldFileSecurity&) = delete;
    // Null when the descriptor could not be built.
    SECURITY_ATTRIBUTES* attributes() { return m_ok ? &m_attributes : nullptr; }

private:
    PSID m_sids[4] = {};
    alignas(DWORD) BYTE m_acl[512] = {};
    SECURITY_DESCRIPTOR m_descriptor{};
    SECURITY_ATTRIBUTES m_attributes{};
    bool m_ok = false;
};

// Writes bytes as a new file named path, readable and runnable by everyone but changeable only
// by administrators and the system, and returns a read handle that shares reading only: while it
// is open no other handle can write, delete or rename the file, and starting it as a program
// still works. Whatever held the name before is replaced without being followed or written to:
// a file or a link is replaced by a rename, an empty folder is removed; a folder with content, a
// link that cannot be removed as itself or a file that cannot be replaced (read-only, running)
// fails. The handle is returned only after checking that the name holds exactly the file and
// bytes written. Empty after logging why.
UniqueFile WriteHeldFile(const wchar_t* path, const void* bytes, DWORD size);

// Renames the file behind an open handle (opened with DELETE access) to path. A rename never
// opens or writes what a name pointed to: with replaceExisting, a file or a link at path is
// replaced as a name. The handle names the file, so nothing swapped in at its old name moves.
bool RenameOpenFile(HANDLE file, const wchar_t* path, bool replaceExisting);
