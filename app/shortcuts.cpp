#include "app/shortcuts.h"

#include "app/registry_cleanup.h"
#include "base/debug_log.h"
#include "base/desktop_user.h"
#include "base/files.h"
#include "base/format.h"
#include "base/handles.h"
#include "base/paths.h"
#include "base/pinned_entry.h"
#include "base/run_log.h"
#include "base/step_rights.h"
#include "base/strings.h"
#include "base/system_info.h"

#include <shellapi.h>
#include <shlobj.h>

namespace {

// Deletes "<folder>\<display name>.lnk" as the entry its folder lists, through its own handle,
// and records what became of it (a missing one is no item).
EntryOutcome DeleteShortcutIn(const wchar_t* folder)
{
    if (!folder) return EntryOutcome::Missing;
    UniqueWStr name(WStrConcat(kProductDisplayName, L".lnk"));
    if (!name) return EntryOutcome::Failed;
    EntryOutcome outcome = DeleteEntryBelow(folder, name.get());
    DWORD error = GetLastError();
    UniqueWStr what(FormatWStr(L"shortcut %s\\%s", folder, name.get()));
    if (outcome == EntryOutcome::Deleted)
        RecordItem(ItemOutcome::Removed, what.get());
    else if (outcome == EntryOutcome::Failed)
        RecordItemFailure(what.get(), error);
    else if (outcome == EntryOutcome::NotProvable)
        RecordItem(ItemOutcome::Failed, what.get(), L"not provably the entry its folder lists: left in place");
    SetLastError(error);
    return outcome;
}

// The user's own shortcuts: desktop, quick launch and the programs folder (results ignored).
void RemoveUserShortcuts()
{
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
}

// The shell looks verbs up in HKEY_CLASSES_ROOT, which merges the user's own classes over the
// machine's: a command any program of the user registered for a verb would run with this
// process's elevation. While this lives, the process's HKEY_CLASSES_ROOT is the machine's
// classes alone, which only administrators change.
class MachineClassesOnly {
public:
    MachineClassesOnly()
    {
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Classes", 0, KEY_READ, m_classes.put()) == ERROR_SUCCESS)
            m_active = RegOverridePredefKey(HKEY_CLASSES_ROOT, m_classes.get()) == ERROR_SUCCESS;
        if (!m_active) DebugLog(L"The machine's classes cannot stand alone: no shell verb is invoked");
    }
    ~MachineClassesOnly()
    {
        if (m_active) RegOverridePredefKey(HKEY_CLASSES_ROOT, nullptr);
    }
    MachineClassesOnly(const MachineClassesOnly&) = delete;
    MachineClassesOnly& operator=(const MachineClassesOnly&) = delete;
    bool active() const { return m_active; }

private:
    UniqueHkey m_classes;
    bool m_active = false;
};

// Deletes the start-menu shortcut; true when it is gone (a missing one included).
bool StartMenuShortcutGone(bool common)
{
    UniqueWStr startMenu(GetKnownFolder(common ? CSIDL_COMMON_STARTMENU : CSIDL_STARTMENU, false));
    EntryOutcome outcome = DeleteShortcutIn(startMenu.get());
    return startMenu && (outcome == EntryOutcome::Deleted || outcome == EntryOutcome::Missing);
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
    // Without a desktop user no user's folder is known, and none is touched.
    if (!common && !RunDesktopUser().token) {
        NoteUserStep(L"user's shortcuts", false);
        return true;  // left out, not failed
    }
    UniqueWStr link(StartMenuShortcutPath(common));
    if (!link) return false;

    // Pins exist from Vista on; Windows 10 no longer takes these verbs.
    if (IsOsAtLeast(kWinVista) && !IsOsAtLeast(kWin10)) {
        MachineClassesOnly machineClasses;
        if (machineClasses.active()) {
            ShellExecuteW(nullptr, L"taskbarunpin", link.get(), nullptr, nullptr, SW_HIDE);
            ShellExecuteW(nullptr, L"startunpin", link.get(), nullptr, nullptr, SW_HIDE);
        }
    }

    // Per-user places are handled with the desktop user's rights; the all-users start menu,
    // which only administrators change, with the process's.
    {
        DesktopUserScope user;
        if (NoteUserStep(L"user's shortcuts", user.impersonating())) RemoveUserShortcuts();
        if (!common) return user.impersonating() && StartMenuShortcutGone(false);
    }
    NoteStepRights(L"all users' start menu", StepRights::Process);
    return StartMenuShortcutGone(true);
}
