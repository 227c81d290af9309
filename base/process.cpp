#include "base/process.h"

#include "base/format.h"
#include "base/handles.h"

HANDLE LaunchProcess(const wchar_t* program, const wchar_t* arguments, bool wait)
{
    if (!program) return nullptr;
    // Quoted also without arguments: a path with spaces must not read as a shorter program name.
    UniqueWStr commandLine(arguments ? FormatWStr(L"\"%s\" %s", program, arguments) : FormatWStr(L"\"%s\"", program));
    if (!commandLine) return nullptr;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (!CreateProcessW(nullptr, commandLine.get(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info))
        return nullptr;
    if (wait) WaitForSingleObject(info.hProcess, INFINITE);
    CloseHandle(info.hThread);
    return info.hProcess;
}

bool IsAdminMember()
{
    SID_IDENTIFIER_AUTHORITY ntAuthority = SECURITY_NT_AUTHORITY;
    PSID administrators = nullptr;
    if (!AllocateAndInitializeSid(&ntAuthority, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0,
                                  0, 0, 0, &administrators))
        return false;
    // No token given: the thread's effective token is tested, its impersonation token included.
    BOOL member = FALSE;
    BOOL ok = CheckTokenMembership(nullptr, administrators, &member);
    FreeSid(administrators);
    return ok && member;
}
