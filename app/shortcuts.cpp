#include "app/shortcuts.h"

#include "app/registry_cleanup.h"
#include "base/debug_log.h"
#include "base/files.h"
#include "base/format.h"
#include "base/handles.h"
#include "base/paths.h"
#include "base/run_log.h"
#include "base/strings.h"
#include "base/system_info.h"

#include <shellapi.h>
#include <shlobj.h>

namespace {

// Records what became of a shortcut the caller tried to delete (a missing one is no item).
void RecordShortcut(const wchar_t* link, bool deleted, DWORD error)
{
    if (!deleted && (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)) return;
    UniqueWStr what(FormatWStr(L"shortcut %s", link));
    if (deleted)
        RecordItem(ItemOutcome::Removed, what.get());
    else
        RecordItemFailure(what.get(), error);
}

// Deletes "<folder>\<display name>.lnk"; failures are of no consequence to the caller.
void DeleteShortcutIn(const wchar_t* folder)
{
    if (!folder) return;
    UniqueWStr link(FormatWStr(L"%s\\%s%s", folder, kProductDisplayName, L".lnk"));
    if (!link) return;
    bool deleted = DeleteFileW(link.get()) != FALSE;
    RecordShortcut(link.get(), deleted, deleted ? 0 : GetLastError());
}

}  // namespace

wchar_t* StartMenuShortcutPath(bool common)
{
    UniqueWStr startMenu(GetKnownFolder(common ? CSIDL_COMMON_STARTMENU : CSIDL_STARTMENU, false));
    if (!startMenu) return nullptr;
    return FormatWStr(L"%s\\%s%s", startMenu.get(), kProductDisplayName, L".lnk");
}

wchar_t* QuickLaunchDir()
{
    UniqueWStr appData(GetKnownFolder(CSIDL_APPDATA, false));
    return PathJoin(appData.get(), L"Microsoft\\Internet Explorer\\Quick Launch");
}

bool RemoveShortcuts(bool common)
{
    UniqueWStr link(StartMenuShortcutPath(common));
    if (!link) return false;

    // Pins exist from Vista on; Windows 10 no longer takes these verbs.
    if (IsOsAtLeast(kWinVista) && !IsOsAtLeast(kWin10)) {
        ShellExecuteW(nullptr, L"taskbarunpin", link.get(), nullptr, nullptr, SW_HIDE);
        ShellExecuteW(nullptr, L"startunpin", link.get(), nullptr, nullptr, SW_HIDE);
    }

    UniqueWStr desktop(GetKnownFolder(CSIDL_DESKTOP, false));
    DeleteShortcutIn(desktop.get());
    UniqueWStr quickLaunch(QuickLaunchDir());
    DeleteShortcutIn(quickLaunch.get());

    UniqueWStr programs(GetKnownFolder(CSIDL_PROGRAMS, false));
    if (programs) {
        UniqueWStr programsFolder(PathJoin(programs.get(), kProductDisplayName));
        if (DirExists(programsFolder.get())) {
            int kept = 0;
            DeleteTreeKeeping(programsFolder.get(), nullptr, &kept);
        } else {
            DeleteShortcutIn(programs.get());
        }
    }

    bool deleted = DeleteFileW(link.get()) != FALSE;
    DWORD error = deleted ? 0 : GetLastError();
    RecordShortcut(link.get(), deleted, error);
    if (deleted || error == ERROR_FILE_NOT_FOUND) return true;
    LogLastError(error);
    return false;
}
