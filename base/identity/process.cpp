#include "base/identity/process.h"

#include "base/log/debug_log.h"
#include "base/text/format.h"
#include "base/win/handles.h"

namespace {
// "<program>" <arguments>, quoted also without arguments: a path with spaces must not read as a
// shorter program name.
UniqueWStr QuotedCommandLine(const wchar_t* program, const wchar_t* arguments)
{
    return UniqueWStr(arguments ? FormatWStr(L"\"%s\" %s", program, arguments) : FormatWStr(L"\"%s\"", program));
}
}  // namespace

HANDLE LaunchProcess(const wchar_t* program, const wchar_t* arguments, bool wait)
{
    if (!program) return nullptr;
    UniqueWStr commandLine = QuotedCommandLine(program, arguments);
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

UniqueSid MakeAdministratorsSid()
{
    SID_IDENTIFIER_AUTHORITY ntAuthority = SECURITY_NT_AUTHORITY;
    UniqueSid administrators;
    if (!AllocateAndInitializeSid(&ntAuthority, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0,
                                  0, 0, administrators.put()))
        return {};
    return administrators;
}

HANDLE LaunchWithToken(HANDLE token, const wchar_t* program, const wchar_t* arguments, const wchar_t* workingFolder)
{
    if (!token || !program) return nullptr;
    UniqueWStr commandLine = QuotedCommandLine(program, arguments);
    if (!commandLine) return nullptr;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    // Another logon's token: only the secondary-logon path may start a program with it
    // (CreateProcessAsUser would need a privilege administrators lack).
    if (!CreateProcessWithTokenW(token, 0, nullptr, commandLine.get(), 0, nullptr, workingFolder, &startup, &info)) {
        DebugLog(L"Cannot start %s as the desktop user (system error %lu)", program, GetLastError());
        return nullptr;
    }
    CloseHandle(info.hThread);
    return info.hProcess;
}

bool IsAdminMember()
{
    UniqueSid administrators = MakeAdministratorsSid();
    if (!administrators) return false;
    // No token given: the thread's effective token is tested, its impersonation token included.
    BOOL member = FALSE;
    return CheckTokenMembership(nullptr, administrators.get(), &member) && member;
}
