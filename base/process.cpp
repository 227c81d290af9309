#include "base/process.h"

#include "base/debug_log.h"
#include "base/desktop_user.h"
#include "base/format.h"
#include "base/handles.h"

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

UniqueHandle MakeUnelevatedProcessToken()
{
    UniqueHandle process;
    if (!OpenProcessToken(GetCurrentProcess(),
                          TOKEN_DUPLICATE | TOKEN_QUERY | TOKEN_ASSIGN_PRIMARY | TOKEN_ADJUST_DEFAULT, process.put()))
        return {};
    UniqueSid administrators = MakeAdministratorsSid();
    if (!administrators) return {};
    SID_AND_ATTRIBUTES disable{administrators.get(), 0};
    UniqueHandle restricted;
    if (!CreateRestrictedToken(process.get(), DISABLE_MAX_PRIVILEGE, 1, &disable, 0, nullptr, 0, nullptr,
                               restricted.put()))
        return {};
    // Medium integrity, as a program the user starts: it may not write to the elevated
    // process's objects. A system without integrity levels keeps the token as it is.
    SID_IDENTIFIER_AUTHORITY labels = SECURITY_MANDATORY_LABEL_AUTHORITY;
    PSID medium = nullptr;
    if (AllocateAndInitializeSid(&labels, 1, SECURITY_MANDATORY_MEDIUM_RID, 0, 0, 0, 0, 0, 0, 0, &medium)) {
        TOKEN_MANDATORY_LABEL label{{medium, SE_GROUP_INTEGRITY}};
        SetTokenInformation(restricted.get(), TokenIntegrityLevel, &label, sizeof label + GetLengthSid(medium));
        FreeSid(medium);
    }
    return restricted;
}

HANDLE LaunchAsDesktopUser(const wchar_t* program, const wchar_t* arguments, const wchar_t* workingFolder,
                           StepRights* rights)
{
    *rights = StepRights::NotRun;
    if (!program) return nullptr;
    UniqueWStr commandLine = QuotedCommandLine(program, arguments);
    if (!commandLine) return nullptr;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    // The taskbar user's token is another logon's: only the secondary-logon path may start a
    // program with it (CreateProcessAsUser would need a privilege administrators lack).
    UniqueHandle desktopUser(GetShellUserToken());
    if (desktopUser && CreateProcessWithTokenW(desktopUser.get(), 0, nullptr, commandLine.get(), 0, nullptr,
                                               workingFolder, &startup, &info)) {
        *rights = StepRights::DesktopUser;
    } else {
        if (desktopUser) DebugLog(L"Cannot start %s as the desktop user (system error %lu)", program, GetLastError());
        UniqueHandle unelevated = MakeUnelevatedProcessToken();
        if (!unelevated || !CreateProcessAsUserW(unelevated.get(), nullptr, commandLine.get(), nullptr, nullptr, FALSE,
                                                 0, nullptr, workingFolder, &startup, &info)) {
            DebugLog(L"Cannot start %s without elevation (system error %lu): it is not started", program,
                     GetLastError());
            return nullptr;
        }
        *rights = StepRights::UnelevatedProcess;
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
