#include "app/steps/uninstall_worker.h"

#include "app/run/app_state.h"
#include "app/run/install_location.h"
#include "app/steps/instances.h"
#include "app/steps/registry_cleanup.h"
#include "app/steps/restart_removal.h"
#include "app/steps/shortcuts.h"
#include "app/steps/uninstall_report.h"
#include "base/files/files.h"
#include "base/files/folder_trust.h"
#include "base/files/pinned_entry.h"
#include "base/identity/desktop_user.h"
#include "base/identity/step_rights.h"
#include "base/log/debug_log.h"
#include "base/log/run_log.h"
#include "base/registry/registry.h"
#include "base/text/format.h"
#include "base/text/messages.h"
#include "base/text/paths.h"
#include "base/text/str_list.h"
#include "base/text/strings.h"
#include "base/win/handles.h"

#include <shlobj.h>
#include <cwchar>

const char* const InstalledFiles[kInstalledFileCount] = {
    "Lumora.exe",
    "liblumora.dll",
    "Panorel.dll",
    "WebView2Loader.dll",
    "Uninstaller.exe",
    "Lumora.visualelementsmanifest.xml",
    "Icons\\largelogo.png",
    "Icons\\smalllogo.png",
};

namespace {

// Whether the installation folder held any installed file when the worker came to them.
bool g_installedFileFound = false;

const wchar_t* const kRegistryFailure = L"Failed to delete uninstaller registry keys";

// Ends other copies of the installed uninstaller (not this one, when it runs from there). With
// /wait the installed program that started this copy waits for its result: it is spared (its
// own file is no longer in the installation folder).
void EndOtherUninstallers()
{
    UniqueWStr installed(PathJoin(g_app.installDir, L"Uninstaller.exe"));
    if (installed && !IsSameFile(installed.get(), OwnExePath()))
        TerminateInstancesOfInstallation(installed.get(), g_app.wait ? ParentProcessId() : 0);
}

// The desktop user's own class key, when only that user's uninstall entry names the folder: the
// machine's classes are not removed on that entry's word.
void RemoveUserProductClass()
{
    DesktopUserScope user;
    if (!NoteUserStep(L"product class (user)", user.impersonating())) return;
    UniqueWStr command(RegReadString(HKEY_CURRENT_USER, L"Software\\Classes\\Lumora\\Shell\\Open\\Command", nullptr,
                                     true));
    UniqueWStr reader(ReaderExePath());
    if (command && command.get()[0] && reader && std::wcsstr(command.get(), reader.get()))
        RegRemoveKey(false, HKEY_CURRENT_USER, L"Software\\Classes\\Lumora");
    if (RegKeyExistsInView(HKEY_LOCAL_MACHINE, L"Software\\Classes\\Lumora", 0))
        RecordItem(ItemOutcome::Kept, L"key HKEY_LOCAL_MACHINE\\Software\\Classes\\Lumora",
                   L"only the desktop user's own uninstall entry names the installation folder");
}

// The product's class key goes only when its open command runs this installation's reader.
void RemoveProductClass()
{
    if (g_app.installDirFromUserValue) {
        RemoveUserProductClass();
        return;
    }
    UniqueWStr command(RegReadString(HKEY_CLASSES_ROOT, L"Lumora\\Shell\\Open\\Command", nullptr, true));
    UniqueWStr reader(ReaderExePath());
    bool ours = command && command.get()[0] && reader && std::wcsstr(command.get(), reader.get());
    if (!ours && command && command.get()[0])
        RecordItem(ItemOutcome::Kept, L"key HKEY_CLASSES_ROOT\\Lumora", L"its open command runs another program");
    if (!ours || !RegRemoveKey(false, HKEY_CLASSES_ROOT, L"Lumora")) RecordError(Translate(kRegistryFailure));
}

// Deletes the installed files that exist, each found in its folder's listing and deleted
// through its own handle; false when one of them stays (also when it goes only at the next
// restart).
bool DeleteInstalledFiles(InstallationRemoval* removal)
{
    bool ok = true;
    for (const char* name : InstalledFiles) {
        UniqueWStr wideName(ToWide(name, CP_UTF8));
        if (!wideName) {
            ok = false;
            continue;
        }
        InstalledFileFate fate = RemoveInstalledFile(g_app.installDir, wideName.get(), removal);
        if (fate != InstalledFileFate::Missing) g_installedFileFound = true;
        if (fate != InstalledFileFate::Missing && fate != InstalledFileFate::Removed) ok = false;
    }
    return ok;
}

// The process's own rights are used in the installation folder only where the desktop user's
// programs can neither have chosen it (a per-user value alone names it) nor change it.
bool InstallationNeedsProcessRights()
{
    if (g_app.installDirFromUserValue) {
        DebugLog(L"Only the desktop user's own uninstall entry names %s: it is removed with that user's rights",
                 g_app.installDir);
        return false;
    }
    return OnlyAdministratorsCanChange(g_app.installDir);
}

void RemoveInstallation()
{
    // Without a folder every name below would be taken relative to the working folder.
    if (!g_app.installDir || !g_app.installDir[0]) {
        DebugLog(L"No installation folder is known: no installed file or folder is removed");
        RecordError(Translate(L"Couldn't remove installation directory"));
        return;
    }
    bool processRights = InstallationNeedsProcessRights();
    DesktopUserScope user(processRights ? nullptr : RunDesktopUser().token.get());
    // A folder the desktop user's programs may change is never worked on with the process's
    // rights, also when that user's rights cannot be taken.
    if (processRights)
        NoteStepRights(L"installation", StepRights::Process);
    else if (!NoteUserStep(L"installation", user.impersonating())) {
        // A failure, not "not installed": the installation is there and stays.
        UniqueWStr what(FormatWStr(L"folder %s", g_app.installDir));
        RecordItem(ItemOutcome::Failed, what.get(),
                   L"left in place: a standard user may change it, and there is no desktop user to remove it as");
        RecordError(Translate(L"Couldn't remove installation directory"));
        return;
    }
    InstallationRemoval removal;
    // The restart's deletions run with full rights: only what the process's own rights remove.
    removal.mayScheduleForRestart = processRights;
    bool ok = DeleteInstalledFiles(&removal);
    // Emptied folders go with the installation; on a drive root that walk would cover the disk.
    if (IsDriveRoot(g_app.installDir)) {
        DebugLog(L"The installation folder %s is a drive root: its empty folders are left alone", g_app.installDir);
    } else {
        RemoveEmptyDirs(g_app.installDir);
        FinishInstallationFolder(g_app.installDir, &removal);
    }
    if (!ok) RecordError(Translate(L"Couldn't remove installation directory"));
}

void RemoveCache()
{
    if (g_app.keepCache) {
        if (DirExists(g_app.cacheDir)) {
            UniqueWStr what(FormatWStr(L"folder %s", g_app.cacheDir));
            RecordItem(ItemOutcome::Kept, what.get(), L"\"Keep cached files\" was ticked");
        }
        return;
    }
    if (!RunDesktopUser().token) {
        NoteUserStep(L"cache", false);
        return;
    }
    if (!g_app.cacheDir) {
        DebugLog(L"The local application-data folder is unknown: there is no cache folder to remove");
        RecordError(Translate(L"Couldn't remove cache directory"));
        return;
    }
    WStrList keep;
    keep.Append(WStrDup(L".xdm"));
    keep.Append(WStrDup(L".dtoc"));
    DesktopUserScope user;
    if (!NoteUserStep(L"cache", user.impersonating())) return;
    int kept = 0;
    if (!DeleteTreeKeeping(g_app.cacheDir, &keep, &kept)) RecordError(Translate(L"Couldn't remove cache directory"));
}

void RemoveBrowserData()
{
    DesktopUserScope user;
    if (!NoteUserStep(L"browser data", user.impersonating())) return;
    UniqueWStr appData(GetKnownFolder(CSIDL_APPDATA, false));
    if (!appData) return;
    UniqueWStr folder(PathJoin(appData.get(), L"Lumora.WebView2"));
    int kept = 0;
    if (DirExists(folder.get())) DeleteTreeKeeping(folder.get(), nullptr, &kept);
}

}  // namespace

namespace {
// The installation's own Uninstaller.exe, moved out of its folder while the program that
// started this temporary copy waits for it (/parked). Only the name it is parked under, beside
// this copy, counts: any other file named there makes no folder an installation.
bool ParkedUninstallerFound()
{
    if (!g_app.parkedUninstaller || !FileExists(g_app.parkedUninstaller)) return false;
    const wchar_t* slash = wcsrchr(g_app.parkedUninstaller, L'\\');
    UniqueWStr parkedFolder(PathParent(g_app.parkedUninstaller)), ownFolder(PathParent(OwnExePath()));
    return slash && WStrEqualNoCase(slash + 1, L"orv~wait.exe") && parkedFolder && ownFolder &&
           IsSameFile(parkedFolder.get(), ownFolder.get());
}
}  // namespace

bool InstalledFilesFound() { return g_installedFileFound || ParkedUninstallerFound(); }

bool InstallationFound()
{
    if (ParkedUninstallerFound()) return true;
    if (!g_app.installDir || !g_app.installDir[0]) return false;
    for (const char* name : InstalledFiles) {
        UniqueWStr wideName(ToWide(name, CP_UTF8));
        UniqueWStr path(wideName ? PathJoin(g_app.installDir, wideName.get()) : nullptr);
        if (path && FileExists(path.get())) return true;
    }
    return false;
}

DWORD WINAPI UninstallWorker(void*)
{
    SendUninstallReport();
    EndOtherUninstallers();

    NoteStepRights(L"uninstall entries (machine)", StepRights::Process);
    RemoveUninstallKeys(HKEY_LOCAL_MACHINE);
    {
        DesktopUserScope user;
        if (NoteUserStep(L"uninstall entries (user)", user.impersonating()) && !RemoveUninstallKeys(HKEY_CURRENT_USER))
            RecordError(Translate(kRegistryFailure));
    }
    RemoveProductClass();

    RemoveShortcuts(true);
    if (!RemoveShortcuts(false)) RecordError(Translate(L"Couldn't remove the shortcut"));
    RemoveFileAssociations();

    RemoveInstallation();
    RemoveCache();
    RemoveBrowserData();

    g_app.phase = PhaseFinished;
    if (g_app.completedButtonWindow) ShowWindow(g_app.completedButtonWindow, SW_SHOW);
    if (g_app.closeButtonWindow) ShowWindow(g_app.closeButtonWindow, SW_SHOW);
    if (!g_app.silent) {
        Sleep(1000);
        PostMessageW(g_app.mainWindow, UninstallDoneMessage, 0, 0);
    }
    return 0;
}
