/*
 * Looks the ntdll file functions up once into one shared table and maps their statuses to Win32
 * errors.
 */
#include "base/win/nt_files.h"

namespace nt {

FileFunctions::FileFunctions()
{
    // Loaded in every process, so no LoadLibrary is needed; a missing export leaves its pointer
    // null.
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    auto find = [ntdll](const char* name) { return reinterpret_cast<void*>(GetProcAddress(ntdll, name)); };
    OpenFile = reinterpret_cast<OpenFileFn>(find("NtOpenFile"));
    QueryInformationFile = reinterpret_cast<FileInformationFn>(find("NtQueryInformationFile"));
    SetInformationFile = reinterpret_cast<FileInformationFn>(find("NtSetInformationFile"));
    StatusToError = reinterpret_cast<StatusToErrorFn>(find("RtlNtStatusToDosError"));
}

FileFunctions& Files()
{
    // Built on the first call; C++ initializes it once, even with racing threads.
    static FileFunctions functions;
    return functions;
}

DWORD ErrorOf(Status status)
{
    StatusToErrorFn toError = Files().StatusToError;
    // ERROR_GEN_FAILURE when the mapping function was not found.
    return toError ? toError(status) : ERROR_GEN_FAILURE;
}

}  // namespace nt
