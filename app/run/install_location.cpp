#include "app/run/install_location.h"

#include "app/run/app_state.h"
#include "base/files/files.h"
#include "base/identity/desktop_user.h"
#include "base/log/debug_log.h"
#include "base/registry/registry.h"
#include "base/text/paths.h"
#include "base/text/strings.h"
#include "base/win/handles.h"

#include <cstdlib>
#include <shlobj.h>

namespace {
constexpr const wchar_t* kUninstallKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Lumora";
}  // namespace

const wchar_t* OwnExePath()
{
    static wchar_t path[MAX_PATH];
    DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    // A path that did not fit comes back truncated; keep it terminated within 259 units.
    if (length >= MAX_PATH) length = MAX_PATH - 1;
    path[length] = L'\0';
    return path;
}

void ResolvePaths()
{
    // An empty /d names no folder: taken as it stands it would mean the working folder.
    if (g_app.installDir && !g_app.installDir[0]) {
        DebugLog(L"The folder given with /d is empty: the installation is looked for instead");
        free(g_app.installDir);
        g_app.installDir = nullptr;
    }
    if (!g_app.installDir) g_app.installDir = FindInstallDir(&g_app.installDirFromUserValue);
    // Joined onto a missing folder, "Lumora" would be a relative path: then there is no cache.
    UniqueWStr localAppData(GetKnownFolder(CSIDL_LOCAL_APPDATA, false));
    g_app.cacheDir = localAppData ? PathJoin(localAppData.get(), L"Lumora") : nullptr;
}

namespace {
// A value naming the reader's .exe means its folder; null for no value or an empty one.
wchar_t* LocationFolder(const wchar_t* value)
{
    if (!value || !value[0]) return nullptr;
    return HasExeExtension(value) ? PathParent(value) : WStrDup(value);
}
}  // namespace

wchar_t* FindInstallDir(bool* fromUserValue)
{
    if (fromUserValue) *fromUserValue = false;
    // The per-user entry is the desktop user's, in that user's hive; without a desktop user
    // there is no user whose entry it would be.
    UniqueWStr userValue;
    if (RunDesktopUser().token)
        userValue.reset(RegReadString(HKEY_CURRENT_USER, kUninstallKey, L"InstallLocation", true));
    else
        DebugLog(L"No desktop user: the per-user uninstall entry is not read");
    UniqueWStr machineValue(RegReadString(HKEY_LOCAL_MACHINE, kUninstallKey, L"InstallLocation", true));
    UniqueWStr user(LocationFolder(userValue.get()));
    UniqueWStr machine(LocationFolder(machineValue.get()));
    UniqueWStr location(userValue ? user.release() : machine.release());
    if (!location || !DirExists(location.get())) return PathParent(OwnExePath());
    // Any program of the desktop user can write the per-user value: the folder it names is
    // handled with that user's rights unless the machine-wide value names it too.
    if (fromUserValue && userValue) *fromUserValue = !machine || !IsSameFile(machine.get(), location.get());
    return location.release();
}

wchar_t* ReaderExePath() { return PathJoin(g_app.installDir, L"Lumora.exe"); }
