#include "tests/support/token_helpers.h"

#include "base/process.h"

UniqueHandle MakeTokenWithoutAdministrators()
{
    UniqueHandle process;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ALL_ACCESS, process.put())) return {};
    UniqueSid administrators = MakeAdministratorsSid();
    if (!administrators) return {};
    SID_AND_ATTRIBUTES disable{administrators.get(), 0};
    UniqueHandle restricted;
    if (!CreateRestrictedToken(process.get(), 0, 1, &disable, 0, nullptr, 0, nullptr, restricted.put())) return {};
    return restricted;
}

bool ThreadHasToken()
{
    HANDLE token = nullptr;
    if (!OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &token)) return false;
    CloseHandle(token);
    return true;
}
