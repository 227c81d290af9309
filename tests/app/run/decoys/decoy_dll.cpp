// A decoy: the same DLL copied under the names of system DLLs into a program's folder. Loaded
// anywhere, it leaves a marker "<its name>-by-<program>.txt" in the folder that the environment
// variable LUMORA_DECOY_MARKERS names, so a test can see who loaded which.
// Only kernel32 is used, so that the decoy itself pulls nothing else in.
#include <windows.h>

namespace {
const wchar_t* BaseName(const wchar_t* path)
{
    const wchar_t* name = path;
    for (const wchar_t* p = path; *p; ++p)
        if (*p == L'\\' || *p == L'/') name = p + 1;
    return name;
}
}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, void*)
{
    if (reason != DLL_PROCESS_ATTACH) return TRUE;
    wchar_t folder[MAX_PATH], self[MAX_PATH], program[MAX_PATH], marker[3 * MAX_PATH];
    DWORD units = GetEnvironmentVariableW(L"LUMORA_DECOY_MARKERS", folder, MAX_PATH);
    if (units == 0 || units >= MAX_PATH) return TRUE;
    if (!GetModuleFileNameW(instance, self, MAX_PATH) || !GetModuleFileNameW(nullptr, program, MAX_PATH)) return TRUE;
    lstrcpyW(marker, folder);
    lstrcatW(marker, L"\\");
    lstrcatW(marker, BaseName(self));
    lstrcatW(marker, L"-by-");
    lstrcatW(marker, BaseName(program));
    lstrcatW(marker, L".txt");
    HANDLE file = CreateFileW(marker, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        DWORD written = 0;
        WriteFile(file, self, lstrlenW(self) * sizeof(wchar_t), &written, nullptr);
        CloseHandle(file);
    }
    return TRUE;
}

// What the control program imports from "version.dll", so that the decoy can stand in for it.
extern "C" DWORD WINAPI GetFileVersionInfoSizeW(const wchar_t*, DWORD* handle)
{
    if (handle) *handle = 0;
    return 0;
}
