#include "base/win/system_info.h"

#include <delayimp.h>

#include <cwchar>

#include "base/win/handles.h"
#include "base/win/os_version_rules.h"

OptionalFunctions g_optional{};

namespace {
OsVersion g_version{};
INIT_ONCE g_versionOnce = INIT_ONCE_STATIC_INIT;

BOOL CALLBACK ZeroVersion(INIT_ONCE*, void*, void**)
{
    g_version = OsVersion{};
    return TRUE;
}

// Reads one value of the build-number key as text: the caller frees the result.
LSTATUS ReadCurrentBuildText(REGSAM access, wchar_t** text)
{
    *text = nullptr;
    UniqueHkey key;
    LSTATUS status = RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", 0,
                                   access, key.put());
    if (status != ERROR_SUCCESS) return status;
    DWORD size = 0;
    status = RegQueryValueExW(key.get(), L"CurrentBuildNumber", nullptr, nullptr, nullptr, &size);
    if (status != ERROR_SUCCESS) return status;
    auto* buffer = static_cast<wchar_t*>(calloc(size / 2 + 1, sizeof(wchar_t)));
    if (!buffer) return ERROR_NOT_ENOUGH_MEMORY;
    status = RegQueryValueExW(key.get(), L"CurrentBuildNumber", nullptr, nullptr,
                              reinterpret_cast<BYTE*>(buffer), &size);
    if (status != ERROR_SUCCESS) {
        free(buffer);
        return status;
    }
    *text = buffer;
    return ERROR_SUCCESS;
}
}  // namespace

DWORD ParseBuildNumber(const wchar_t* text)
{
    if (!text || !*text) return 0;
    unsigned long long value = 0;
    for (const wchar_t* p = text; *p; ++p) {
        if (*p < L'0' || *p > L'9') return 0;
        value = value * 10 + (unsigned)(*p - L'0');
        // A number that does not fit a positive 32-bit value is not a build number.
        if (value > 0x7FFFFFFFull) return 0;
    }
    return (DWORD)value;
}

DWORD ReadBuildNumber()
{
    wchar_t* text = nullptr;
    LSTATUS status = ReadCurrentBuildText(KEY_READ, &text);
    if (status == ERROR_FILE_NOT_FOUND) status = ReadCurrentBuildText(KEY_READ | KEY_WOW64_64KEY, &text);
    UniqueWStr owned(text);
    return status == ERROR_SUCCESS ? ParseBuildNumber(text) : 0;
}

bool GetKernelProductVersion(DWORD* mostSignificant, DWORD* leastSignificant)
{
    // version.dll is no known system DLL: a static import would be looked for beside the
    // program first. Loaded from the system folder once and kept.
    static HMODULE versionDll = LoadSystemLibrary(L"version.dll");
    if (!versionDll) return false;
    auto getSize = reinterpret_cast<decltype(&GetFileVersionInfoSizeW)>(
        reinterpret_cast<void*>(GetProcAddress(versionDll, "GetFileVersionInfoSizeW")));
    auto getInfo = reinterpret_cast<decltype(&GetFileVersionInfoW)>(
        reinterpret_cast<void*>(GetProcAddress(versionDll, "GetFileVersionInfoW")));
    auto queryValue = reinterpret_cast<decltype(&VerQueryValueW)>(
        reinterpret_cast<void*>(GetProcAddress(versionDll, "VerQueryValueW")));
    if (!getSize || !getInfo || !queryValue) return false;
    // The system's own kernel32.dll by its full path: a bare name would be searched for, and a
    // file of that name beside the program could claim any version.
    wchar_t kernelPath[MAX_PATH];
    if (!SystemFolderPath(L"kernel32.dll", kernelPath)) return false;
    DWORD ignored = 0;
    DWORD size = getSize(kernelPath, &ignored);
    if (size == 0) return false;
    UniqueHeap<void> block(malloc(size));
    if (!block || !getInfo(kernelPath, 0, size, block.get())) return false;
    VS_FIXEDFILEINFO* info = nullptr;
    UINT length = 0;
    if (!queryValue(block.get(), L"\\", reinterpret_cast<void**>(&info), &length) || !info ||
        length < sizeof(VS_FIXEDFILEINFO))
        return false;
    *mostSignificant = info->dwProductVersionMS;
    *leastSignificant = info->dwProductVersionLS;
    return true;
}

OsVersion ResolveOsVersion(const OsVersionSources& sources)
{
    OsVersion version{};
    if (sources.hasRtl) {
        version.major = sources.rtlMajor;
        version.minor = sources.rtlMinor;
        version.build = sources.rtlBuild & 0xFFFF;  // the upper bits carry flags
    }
    bool fromKernelFile = false;
    if (version.major == 0 && sources.hasKernel) {
        version.major = HIWORD(sources.kernelMs);
        version.minor = LOWORD(sources.kernelMs);
        version.build = HIWORD(sources.kernelLs);
        fromKernelFile = true;
    }
    const OSVERSIONINFOEXW& ex = sources.versionEx;
    if (version.major == 0) {
        if (sources.hasVersionEx) {
            version.major = ex.dwMajorVersion;
            version.minor = ex.dwMinorVersion;
            version.build = ex.dwBuildNumber;
            version.servicePackMajor = ex.wServicePackMajor;
        }
    } else if (version.major <= 6 && version.minor <= 2) {
        if (sources.hasVersionEx) version.servicePackMajor = ex.wServicePackMajor;
    } else if (fromKernelFile) {
        if (sources.hasVersionEx && ex.dwMajorVersion == version.major && ex.dwMinorVersion == version.minor) {
            version.build = ex.dwBuildNumber;
        } else if (sources.readBuildNumber) {
            DWORD build = sources.readBuildNumber();
            if (build != 0) version.build = build;
        }
    }
    return version;
}

OsVersion GetOsVersion()
{
    InitOnceExecuteOnce(&g_versionOnce, ZeroVersion, nullptr, nullptr);
    if (g_version.major != 0) return g_version;

    // Not locked: threads that race here compute the same answer.
    OsVersionSources sources{};
    if (g_optional.RtlGetNtVersionNumbers) {
        DWORD major = 0, minor = 0, build = 0;
        g_optional.RtlGetNtVersionNumbers(&major, &minor, &build);
        sources.hasRtl = true;
        sources.rtlMajor = major;
        sources.rtlMinor = minor;
        sources.rtlBuild = build;
    }
    if (!sources.hasRtl || sources.rtlMajor == 0)
        sources.hasKernel = GetKernelProductVersion(&sources.kernelMs, &sources.kernelLs);
    sources.versionEx.dwOSVersionInfoSize = sizeof(OSVERSIONINFOEXW);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    sources.hasVersionEx = GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&sources.versionEx)) != FALSE;
#pragma GCC diagnostic pop
    sources.readBuildNumber = &ReadBuildNumber;
    OsVersion resolved = ResolveOsVersion(sources);
    // Store the major last, so a racing reader never sees a half-filled record as final.
    g_version.minor = resolved.minor;
    g_version.build = resolved.build;
    g_version.servicePackMajor = resolved.servicePackMajor;
    g_version.major = resolved.major;
    return g_version;
}

bool IsOsVersion(uint16_t packed, uint16_t servicePackMajor)
{
    OsVersion v = GetOsVersion();
    return v.major == (uint32_t)(packed >> 8) && v.minor == (uint32_t)(packed & 0xFF) &&
           v.servicePackMajor == servicePackMajor;
}

bool IsOsAtLeast(uint16_t packed)
{
    OsVersion v = GetOsVersion();
    uint32_t major = packed >> 8, minor = packed & 0xFF;
    return v.major > major || (v.major == major && v.minor >= minor);
}

bool IsWindowsXp()
{
    OsVersion v = GetOsVersion();
    return v.major == 5 && v.minor == 1 && v.servicePackMajor <= 3;
}

bool SystemFolderPath(const wchar_t* fileName, wchar_t (&path)[MAX_PATH])
{
    if (!fileName) return false;
    UINT length = GetSystemDirectoryW(path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return false;
    size_t nameUnits = wcslen(fileName);
    bool separator = path[length - 1] != L'\\';
    if (length + separator + nameUnits + 1 > MAX_PATH) return false;
    if (separator) path[length++] = L'\\';
    wmemcpy(path + length, fileName, nameUnits + 1);
    return true;
}

namespace {
// The flags that keep a library's own dependencies in the system folder: the system-folder-only
// search where the system has it (Windows 8, or 7 and Vista with the loader update), else the
// search that starts in the library's own folder instead of the program's.
DWORD SystemLoadFlags()
{
    static const DWORD flags =
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "SetDefaultDllDirectories") ? LOAD_LIBRARY_SEARCH_SYSTEM32
                                                                                         : LOAD_WITH_ALTERED_SEARCH_PATH;
    return flags;
}

// The common controls of the manifest's side-by-side dependency (version 6, from the system's
// assembly store) when the activation context names them; else those of the system folder.
// Never by the default search, which would look in the program's folder first.
HMODULE LoadCommonControls(const wchar_t* name)
{
    ACTCTX_SECTION_KEYED_DATA redirection{};
    redirection.cbSize = sizeof redirection;
    if (FindActCtxSectionStringW(0, nullptr, ACTIVATION_CONTEXT_SECTION_DLL_REDIRECTION, name, &redirection)) {
        const DWORD flags = SystemLoadFlags() == LOAD_LIBRARY_SEARCH_SYSTEM32 ? LOAD_LIBRARY_SEARCH_SYSTEM32 : 0;
        return LoadLibraryExW(name, nullptr, flags);
    }
    return LoadSystemLibrary(name);
}

// Delay-loaded libraries (GDI+, the common controls) come from the system folder too, never by
// the default search. Without them the program cannot start its window: like a missing core
// library, that ends it.
FARPROC WINAPI DelayLoadNotify(unsigned notice, PDelayLoadInfo info)
{
    if (notice != dliNotePreLoadLibrary) return nullptr;
    wchar_t name[MAX_PATH] = {};
    if (!MultiByteToWideChar(CP_ACP, 0, info->szDll, -1, name, MAX_PATH)) TerminateProcess(GetCurrentProcess(), 1);
    HMODULE module = !lstrcmpiW(name, L"comctl32.dll") ? LoadCommonControls(name) : LoadSystemLibrary(name);
    if (!module) TerminateProcess(GetCurrentProcess(), 1);
    // GDI+ may load its image codecs by name through its own delay-load table, which some
    // loaders search without the restriction of RestrictDllSearch (Wine's does): taken from the
    // system folder first, the name is then already loaded. Kept until the process ends.
    if (!lstrcmpiW(name, L"gdiplus.dll")) LoadSystemLibrary(L"windowscodecs.dll");
    return reinterpret_cast<FARPROC>(module);
}
}  // namespace

PfnDliHook __pfnDliNotifyHook2 = DelayLoadNotify;  // declared with C linkage by <delayimp.h>

void RestrictDllSearch()
{
    HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    using SetDefaultDllDirectoriesFn = BOOL(WINAPI*)(DWORD);
    using SetDllDirectoryFn = BOOL(WINAPI*)(const wchar_t*);
    auto setDefault = reinterpret_cast<SetDefaultDllDirectoriesFn>(
        reinterpret_cast<void*>(GetProcAddress(kernel, "SetDefaultDllDirectories")));
    if (setDefault) setDefault(LOAD_LIBRARY_SEARCH_SYSTEM32);
    // Where the default directories cannot be restricted, at least the working folder leaves the
    // search; the program's own folder stays, so every library is loaded by its full path.
    auto setDllDirectory = reinterpret_cast<SetDllDirectoryFn>(
        reinterpret_cast<void*>(GetProcAddress(kernel, "SetDllDirectoryW")));
    if (setDllDirectory) setDllDirectory(L"");
}

HMODULE LoadSystemLibrary(const wchar_t* fileName)
{
    wchar_t path[MAX_PATH];
    if (!SystemFolderPath(fileName, path)) return nullptr;
    return LoadLibraryExW(path, nullptr, SystemLoadFlags());
}

namespace {
struct OptionalEntry {
    const char* name;
    void** slot;  // null: looked up, never used
};

struct OptionalLibrary {
    const wchar_t* file;
    bool core;
    std::initializer_list<OptionalEntry> entries;
};

template <typename T> void** Slot(T& pointer) { return reinterpret_cast<void**>(&pointer); }
}  // namespace

void LoadOptionalFunctions(OptionalLibraries which)
{
    OptionalFunctions& f = g_optional;
    const OptionalLibrary libraries[] = {
        {L"kernel32.dll", true,
         {{"SetProcessDEPPolicy", nullptr}, {"IsWow64Process", nullptr}, {"SetDllDirectoryW", nullptr},
          {"RtlCaptureContext", nullptr}, {"CreateFileTransactedW", nullptr}, {"DeleteFileTransactedW", nullptr},
          {"WTSGetActiveConsoleSessionId", Slot(f.WTSGetActiveConsoleSessionId)},
          {"QueryFullProcessImageNameW", Slot(f.QueryFullProcessImageNameW)}}},
        {L"ntdll.dll", true,
         {{"NtSetInformationProcess", nullptr}, {"RtlGetNtVersionNumbers", Slot(f.RtlGetNtVersionNumbers)}}},
        {L"user32.dll", true,
         {{"GetGestureInfo", nullptr}, {"CloseGestureInfoHandle", nullptr}, {"SetGestureConfig", nullptr},
          {"UpdateLayeredWindow", Slot(f.UpdateLayeredWindow)}}},
        {L"uxtheme.dll", false,
         {{"IsAppThemed", nullptr}, {"OpenThemeData", nullptr}, {"CloseThemeData", nullptr},
          {"DrawThemeBackground", nullptr}, {"IsThemeActive", nullptr},
          {"IsThemeBackgroundPartiallyTransparent", nullptr}, {"SetWindowTheme", nullptr},
          {"BeginBufferedPaint", nullptr}, {"BufferedPaintSetAlpha", nullptr}, {"EndBufferedPaint", nullptr},
          {"GetThemeColor", nullptr}}},
        {L"dwmapi.dll", false,
         {{"DwmIsCompositionEnabled", Slot(f.DwmIsCompositionEnabled)},
          {"DwmExtendFrameIntoClientArea", Slot(f.DwmExtendFrameIntoClientArea)}, {"DwmDefWindowProc", nullptr},
          {"DwmGetWindowAttribute", nullptr}}},
        {L"normaliz.dll", false, {{"NormalizeString", nullptr}}},
        {L"ktmw32.dll", false,
         {{"CreateTransaction", nullptr}, {"CommitTransaction", nullptr}, {"RollbackTransaction", nullptr}}},
        {L"uiautomationcore.dll", false,
         {{"UiaReturnRawElementProvider", nullptr}, {"UiaHostProviderFromHwnd", nullptr},
          {"UiaRaiseAutomationEvent", nullptr}, {"UiaRaiseStructureChangedEvent", nullptr},
          {"UiaGetReservedNotSupportedValue", nullptr}}},
        {L"dbghelp.dll", false,
         {{"MiniDumpWriteDump", nullptr}, {"SymInitializeW", nullptr}, {"SymInitialize", nullptr},
          {"SymCleanup", nullptr}, {"SymGetOptions", nullptr}, {"SymSetOptions", nullptr}, {"StackWalk64", nullptr},
          {"SymFromAddr", nullptr}, {"SymFunctionTableAccess64", nullptr}, {"SymGetModuleBase64", nullptr},
          {"SymSetSearchPathW", nullptr}, {"SymSetSearchPath", nullptr}, {"SymRefreshModuleList", nullptr},
          {"SymGetLineFromAddr64", nullptr}}},
        {L"ADVAPI32.dll", false,
         {{"CreateProcessWithTokenW", nullptr}, {"ConvertSidToStringSidW", Slot(f.ConvertSidToStringSidW)}}},
        {L"WtsApi32.dll", false,
         {{"WTSQuerySessionInformationW", Slot(f.WTSQuerySessionInformationW)},
          {"WTSFreeMemory", Slot(f.WTSFreeMemory)}, {"WTSQueryUserToken", Slot(f.WTSQueryUserToken)}}},
        {L"NetApi32.dll", false,
         {{"NetUserGetInfo", nullptr}, {"NetApiBufferFree", nullptr}}},
        {L"crypt32.dll", false, {{"CryptBinaryToStringW", nullptr}}},
        {L"bcrypt.dll", false,
         {{"BCryptOpenAlgorithmProvider", nullptr}, {"BCryptCloseAlgorithmProvider", nullptr},
          {"BCryptCreateHash", nullptr}, {"BCryptHashData", nullptr}, {"BCryptFinishHash", nullptr},
          {"BCryptDestroyHash", nullptr}}},
    };
    for (const OptionalLibrary& library : libraries) {
        bool kept = library.core;
        for (const OptionalEntry& entry : library.entries) kept = kept || entry.slot;
        if (which != OptionalLibraries::All && kept != (which == OptionalLibraries::Kept)) continue;
        // Libraries stay loaded until the process ends.
        HMODULE module = LoadSystemLibrary(library.file);
        if (!module) {
            if (library.core) TerminateProcess(GetCurrentProcess(), 1);
            continue;
        }
        for (const OptionalEntry& entry : library.entries) {
            FARPROC proc = GetProcAddress(module, entry.name);
            if (entry.slot) *entry.slot = reinterpret_cast<void*>(proc);
        }
    }
}
