#include "tests/support/restart_operations.h"

#include <windows.h>
#include <shlwapi.h>

namespace {
const wchar_t kSessionManager[] = L"System\\CurrentControlSet\\Control\\Session Manager";
const wchar_t kPendingOperations[] = L"PendingFileRenameOperations";

// The value's strings, empty ones included: they are the destinations of deletions, so the list
// does not end at the first empty string.
std::vector<std::wstring> PendingStrings()
{
    std::vector<wchar_t> value;
    DWORD size = 0;
    LSTATUS status = ERROR_MORE_DATA;
    // The value may grow between the calls: ask again with the size the last call gave.
    for (int attempt = 0; attempt < 8 && status == ERROR_MORE_DATA; ++attempt) {
        value.resize(size / sizeof(wchar_t) + 2);
        size = static_cast<DWORD>((value.size() - 2) * sizeof(wchar_t));
        status = RegGetValueW(HKEY_LOCAL_MACHINE, kSessionManager, kPendingOperations, RRF_RT_REG_MULTI_SZ, nullptr,
                              value.data(), &size);
    }
    std::vector<std::wstring> strings;
    if (status != ERROR_SUCCESS) return strings;
    const wchar_t* end = value.data() + size / sizeof(wchar_t);
    // The value ends with an extra terminator, which is no string of its own.
    if (end > value.data() && !end[-1] && end - 1 > value.data() && !end[-2]) --end;
    for (const wchar_t* entry = value.data(); entry < end; entry += wcslen(entry) + 1) strings.emplace_back(entry);
    return strings;
}
}  // namespace

std::vector<RestartOperation> PendingRestartOperations()
{
    std::vector<std::wstring> strings = PendingStrings();
    std::vector<RestartOperation> operations;
    for (size_t i = 0; i < strings.size(); i += 2)
        operations.push_back({strings[i], i + 1 < strings.size() ? strings[i + 1] : std::wstring()});
    return operations;
}

bool PendingAtRestart(const std::wstring& path)
{
    const std::wstring named = L"\\??\\" + path;
    for (const RestartOperation& operation : PendingRestartOperations())
        for (const std::wstring* entry : {&operation.source, &operation.destination})
            if (!entry->empty() && !lstrcmpiW(entry->c_str(), named.c_str())) return true;
    return false;
}

bool PendingAtRestartMentions(const std::wstring& fragment)
{
    for (const RestartOperation& operation : PendingRestartOperations())
        for (const std::wstring* entry : {&operation.source, &operation.destination})
            if (!entry->empty() && StrStrIW(entry->c_str(), fragment.c_str())) return true;
    return false;
}
