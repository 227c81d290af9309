#pragma once
// The true Windows version, packed version tests, system-directory library loading and
// the table of system functions that may be missing on older systems.
#include <windows.h>
#include <cstdint>

struct OsVersion {
    uint32_t major;
    uint32_t minor;
    uint32_t build;
    uint16_t servicePackMajor;
};

// Packed versions: major in the high byte, minor in the low byte.
constexpr uint16_t kWinXp = 0x0501;
constexpr uint16_t kWinVista = 0x0600;
constexpr uint16_t kWin7 = 0x0601;
constexpr uint16_t kWin8 = 0x0602;
constexpr uint16_t kWin10 = 0x0A00;

OsVersion GetOsVersion();
bool IsOsVersion(uint16_t packed, uint16_t servicePackMajor);
bool IsOsAtLeast(uint16_t packed);
bool IsWindowsXp();
DWORD ReadBuildNumber();
bool GetKernelProductVersion(DWORD* mostSignificant, DWORD* leastSignificant);
// Loads a library from the system directory by its full path, and its dependencies from there
// too; never by the default search order.
HMODULE LoadSystemLibrary(const wchar_t* fileName);
// "<system directory>\fileName"; false when it does not fit.
bool SystemFolderPath(const wchar_t* fileName, wchar_t (&path)[MAX_PATH]);
// The process's first act: libraries loaded by name (also by system libraries on the program's
// behalf) come from the system folder only where the system can restrict that, and never from
// the working folder.
void RestrictDllSearch();

// System functions resolved at start-up; each is null when its library or entry is missing.
struct OptionalFunctions {
    void(WINAPI* RtlGetNtVersionNumbers)(DWORD* major, DWORD* minor, DWORD* build);
    BOOL(WINAPI* UpdateLayeredWindow)(HWND, HDC, POINT*, SIZE*, HDC, POINT*, COLORREF, BLENDFUNCTION*, DWORD);
    HRESULT(WINAPI* DwmIsCompositionEnabled)(BOOL* enabled);
    HRESULT(WINAPI* DwmExtendFrameIntoClientArea)(HWND, const void* margins);  // MARGINS*
    BOOL(WINAPI* ConvertSidToStringSidW)(PSID, LPWSTR*);
    BOOL(WINAPI* WTSQuerySessionInformationW)(HANDLE server, DWORD session, int infoClass, LPWSTR* buffer,
                                               DWORD* bytes);
    void(WINAPI* WTSFreeMemory)(void*);
    DWORD(WINAPI* WTSGetActiveConsoleSessionId)();
    BOOL(WINAPI* WTSQueryUserToken)(ULONG session, HANDLE* token);
    BOOL(WINAPI* QueryFullProcessImageNameW)(HANDLE process, DWORD flags, LPWSTR name, DWORD* units);
};

// Filled once by start-up (LoadOptionalFunctions) and read-only afterwards.
extern OptionalFunctions g_optional;
// Which libraries of the table to load: those the program needs from its start (the core ones
// and those holding a function it keeps), the others, whose functions are only looked up, or all
// of them.
enum class OptionalLibraries { Kept, LookupOnly, All };
void LoadOptionalFunctions(OptionalLibraries which = OptionalLibraries::All);
