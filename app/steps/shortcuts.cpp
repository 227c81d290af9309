#include "app/steps/shortcuts.h"

#include "app/steps/registry_cleanup.h"
#include "base/files/files.h"
#include "base/files/folder_trust.h"
#include "base/files/pinned_entry.h"
#include "base/identity/desktop_user.h"
#include "base/identity/step_rights.h"
#include "base/log/debug_log.h"
#include "base/log/run_log.h"
#include "base/text/format.h"
#include "base/text/paths.h"
#include "base/text/str_list.h"
#include "base/text/strings.h"
#include "base/win/handles.h"
#include "base/win/system_info.h"

#include <shellapi.h>
#include <shlobj.h>

namespace {

// Whether the one named shortcut in folder may be reached through folder's link, should folder be
// one (Wine's Desktop is a link to the home folder; a moved profile folder is a junction). With
// the desktop user's rights it may: that user could remove the shortcut themselves. With the
// process's own rights only where only administrators can change the link, that is, replace it
// in the folder that holds it.
TopLink ShellFolderLink(const wchar_t* folder, bool userRights)
{
    if (userRights) return TopLink::Followed;
    UniqueWStr parent(PathParent(folder));
    return parent && OnlyAdministratorsCanChange(parent.get()) ? TopLink::Followed : TopLink::NotEntered;
}

// Every shortcut that was left and recorded as failed: both calls of RemoveShortcuts visit the
// user's folders, and an item is counted once.
WStrList& ShortcutsLeft()
{
    static WStrList left;
    return left;
}

// Deletes "<folder>\<display name>.lnk" as the entry its folder lists, through its own handle,
// and records what became of it. A missing shortcut is no item, also in a folder that is a link.
EntryOutcome DeleteShortcutIn(const wchar_t* folder, bool userRights)
{
    if (!folder) return EntryOutcome::Missing;
    UniqueWStr name(WStrConcat(kProductDisplayName, L".lnk"));
    if (!name) return EntryOutcome::Failed;
    EntryOutcome outcome = DeleteEntryBelow(folder, name.get(), ShellFolderLink(folder, userRights));
    DWORD error = GetLastError();
    UniqueWStr path(FormatWStr(L"%s\\%s", folder, name.get()));
    UniqueWStr what(FormatWStr(L"shortcut %s", path.get()));
    // A folder that is not entered may still hold nothing by that name: then nothing was left.
    if (outcome == EntryOutcome::NotProvable && GetFileAttributesW(path.get()) == INVALID_FILE_ATTRIBUTES)
        outcome = EntryOutcome::Missing;
    if (outcome == EntryOutcome::Deleted) {
        RecordItem(ItemOutcome::Removed, what.get());
    } else if ((outcome == EntryOutcome::Failed || outcome == EntryOutcome::NotProvable) &&
               ShortcutsLeft().Find(what.get()) < 0) {
        ShortcutsLeft().Append(WStrDup(what.get()));
        if (outcome == EntryOutcome::Failed)
            RecordItemFailure(what.get(), error);
        else
            RecordItem(ItemOutcome::Failed, what.get(), L"not provably the entry its folder lists: left in place");
    }
    SetLastError(error);
    return outcome;
}

// The user's own shortcuts: desktop, quick launch and the programs folder (results ignored).
void RemoveUserShortcuts(bool userRights)
{
    UniqueWStr desktop(GetKnownFolder(CSIDL_DESKTOP, false));
    DeleteShortcutIn(desktop.get(), userRights);
    UniqueWStr quickLaunch(QuickLaunchDir());
    DeleteShortcutIn(quickLaunch.get(), userRights);

    UniqueWStr programs(GetKnownFolder(CSIDL_PROGRAMS, false));
    if (programs) {
        UniqueWStr programsFolder(PathJoin(programs.get(), kProductDisplayName));
        if (DirExists(programsFolder.get())) {
            int kept = 0;
            DeleteTreeKeeping(programsFolder.get(), nullptr, &kept);
        } else {
            DeleteShortcutIn(programs.get(), userRights);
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
bool StartMenuShortcutGone(bool common, bool userRights)
{
    UniqueWStr startMenu(GetKnownFolder(common ? CSIDL_COMMON_STARTMENU : CSIDL_STARTMENU, false));
    EntryOutcome outcome = DeleteShortcutIn(startMenu.get(), userRights);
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
        if (NoteUserStep(L"user's shortcuts", user.impersonating())) RemoveUserShortcuts(user.impersonating());
        if (!common) return user.impersonating() && StartMenuShortcutGone(false, user.impersonating());
    }
    NoteStepRights(L"all users' start menu", StepRights::Process);
    return StartMenuShortcutGone(true, false);
}
