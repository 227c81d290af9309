#include "app/steps/registry_cleanup.h"

#include "app/run/app_state.h"
#include "base/files/files.h"
#include "base/identity/desktop_user.h"
#include "base/identity/step_rights.h"
#include "base/log/debug_log.h"
#include "base/log/run_log.h"
#include "base/registry/registry.h"
#include "base/text/format.h"
#include "base/text/paths.h"
#include "base/text/strings.h"
#include "base/win/handles.h"
#include "base/win/system_info.h"

const wchar_t* const AssociationTable[kAssociationCount] = {
    L".pdf", L".xdf", L".epub", L".txt", L".mobi", L".azw", L".azw3", L".caj", L".chm",
    L".djvu", L".xps", L".ofd", L".cbr", L".cbz", L".cbt", L".cb7", L".md", L".markdown",
};

const wchar_t* const OpenWithExtensions[kOpenWithCount] = {
    L".xps", L".oxps", L".cbz", L".cbr", L".cb7", L".cbt", L".djvu", L".chm", L".ofd",
    L".mobi", L".azw", L".azw3", L".epub", L".caj", L".fb2", L".fb2z", L".md", L".markdown",
};

const wchar_t* const kProductDisplayName = L"\u6674\u5ddd\u9605\u8bfb\u5668";

namespace {

constexpr const wchar_t* kUninstallKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Lumora";
constexpr const wchar_t* kProductKey = L"Software\\Lumora";
constexpr const wchar_t* kApplicationKey = L"Software\\Classes\\Applications\\Lumora.exe";
constexpr const wchar_t* kRegisteredApplicationsKey = L"SOFTWARE\\RegisteredApplications\\";

// Both name the same folder; an "InstallLocation" naming the reader's .exe means its folder,
// as it does when the installation is looked for.
bool NamesInstallDir(const wchar_t* location)
{
    if (!location) return false;
    UniqueWStr folder(HasExeExtension(location) ? PathParent(location) : WStrDup(location));
    return folder && IsSameFile(folder.get(), g_app.installDir);
}

// Cuts path at its last backslash, in place; false when there is none.
bool CutLastComponent(wchar_t* path)
{
    wchar_t* last = nullptr;
    for (wchar_t* p = path; *p; ++p)
        if (*p == L'\\') last = p;
    if (!last) return false;
    *last = 0;
    return true;
}

void CleanOpenWith(HKEY root, const wchar_t* extension)
{
    UniqueWStr progIds(FormatWStr(L"Software\\Classes\\%s\\OpenWithProgids", extension));
    if (progIds) {
        RegRemoveValue(root, progIds.get(), kProductDisplayName);
        RemoveKeyIfEmpty(root, progIds.get());
    }
    UniqueWStr entry(FormatWStr(L"Software\\Classes\\%s\\OpenWithList\\Lumora.exe", extension));
    if (!entry || !RegRemoveKey(false, root, entry.get())) return;
    if (!CutLastComponent(entry.get()) || !RemoveKeyIfEmpty(root, entry.get())) return;  // ...\OpenWithList
    if (CutLastComponent(entry.get())) RemoveKeyIfEmpty(root, entry.get());              // Software\Classes\<e>
}

}  // namespace

namespace {
// A 32-bit program on 64-bit Windows sees two machine-wide views, each with its own entry: the
// entry and the product key go from each view whose entry names this installation, in that
// view (a removal in the other view would find nothing and count as done).
bool RemoveMachineUninstallKeys()
{
    bool found = false, gone = true;
    for (REGSAM view : {KEY_WOW64_32KEY, KEY_WOW64_64KEY}) {
        UniqueWStr location(RegReadStringInView(HKEY_LOCAL_MACHINE, kUninstallKey, L"InstallLocation", view));
        if (!NamesInstallDir(location.get())) {
            // None, or another installation's entry.
            if (location) {
                UniqueWStr what(FormatWStr(L"key HKEY_LOCAL_MACHINE\\%s (%s view)", kUninstallKey,
                                           view == KEY_WOW64_64KEY ? L"64-bit" : L"32-bit"));
                UniqueWStr why(FormatWStr(L"the entry of another installation, in %s", location.get()));
                RecordItem(ItemOutcome::Kept, what.get(), why.get());
            }
            continue;
        }
        found = true;
        gone = RegRemoveKeyInView(HKEY_LOCAL_MACHINE, kUninstallKey, view) && gone;
        gone = RegRemoveKeyInView(HKEY_LOCAL_MACHINE, kProductKey, view) && gone;
    }
    return found && gone;
}
}  // namespace

bool RemoveUninstallKeys(HKEY root)
{
    if (root == HKEY_LOCAL_MACHINE) return RemoveMachineUninstallKeys();
    bool entryGone = RegRemoveKey(false, root, kUninstallKey);
    bool productGone = RegRemoveKey(false, root, kProductKey);
    return entryGone && productGone;
}

void RestoreExtension(HKEY root, const wchar_t* productClass, const wchar_t* extension,
                      const wchar_t* previousValueName)
{
    UniqueWStr extensionKey(FormatWStr(L"Software\\Classes\\%s", extension));
    UniqueWStr classKey(FormatWStr(L"Software\\Classes\\Lumora%s", extension));
    UniqueWStr choiceKey(FormatWStr(L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts\\%s", extension));
    if (!extensionKey || !classKey || !choiceKey) return;

    UniqueWStr current(RegReadString(root, extensionKey.get(), nullptr, true));
    UniqueWStr previous(RegReadString(root, classKey.get(), previousValueName, true));
    if (WStrEqual(current.get(), productClass)) {
        if (previous) {
            UniqueWStr what(FormatWStr(L"value %s\\%s [(default)]",
                                       root == HKEY_LOCAL_MACHINE ? L"HKEY_LOCAL_MACHINE" : L"HKEY_CURRENT_USER",
                                       extensionKey.get()));
            UniqueWStr detail(FormatWStr(L"\"%s\" again", previous.get()));
            if (RegWriteDefaultString(root, extensionKey.get(), previous.get()))
                RecordItem(ItemOutcome::Restored, what.get(), detail.get());
            else
                RecordItemFailure(what.get());
        } else {
            RegRemoveValue(root, extensionKey.get(), nullptr);
        }
    }

    // The user's file-type choices belong to the user's pass, which runs as that user; the
    // machine's pass works with the process's rights alone, to its last removal.
    if (root == HKEY_CURRENT_USER) {
        UniqueWStr progId(RegReadString(HKEY_CURRENT_USER, choiceKey.get(), L"ProgId", true));
        if (WStrEqual(progId.get(), productClass) && !RegRemoveValue(HKEY_CURRENT_USER, choiceKey.get(), L"ProgId"))
            LogLastError();
        UniqueWStr application(RegReadString(HKEY_CURRENT_USER, choiceKey.get(), L"Application", true));
        if (WStrEqualNoCase(application.get(), L"Lumora.exe") &&
            !RegRemoveValue(HKEY_CURRENT_USER, choiceKey.get(), L"Application"))
            LogLastError();
        UniqueWStr userChoiceKey(WStrConcat(choiceKey.get(), L"\\UserChoice"));
        UniqueWStr choiceProgId(RegReadString(HKEY_CURRENT_USER, userChoiceKey.get(), L"ProgId", true));
        // The shell protects this key with a deny entry: unlock it first.
        if (WStrEqual(choiceProgId.get(), productClass)) RegRemoveKey(true, HKEY_CURRENT_USER, userChoiceKey.get());
    }

    RegRemoveKey(false, root, classKey.get());
}

bool RemoveKeyIfEmpty(HKEY root, const wchar_t* path)
{
    UniqueHkey key;
    if (RegOpenKeyExW(root, path, 0, KEY_READ, key.put()) != ERROR_SUCCESS) return true;
    DWORD subKeys = 0, values = 0;
    bool empty = RegQueryInfoKeyW(key.get(), nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, &values,
                                  nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS &&
                 subKeys == 0 && values == 0;
    key.reset();
    if (empty) RegRemoveKey(false, root, path);
    return empty;
}

namespace {
void RemoveAssociationsUnder(HKEY root)
{
    RegRemoveKey(false, root, kApplicationKey);
    for (const wchar_t* extension : AssociationTable) {
        UniqueWStr productClass(WStrConcat(L"Lumora", extension));
        UniqueWStr previousName(FormatWStr(L"previous%s", extension));
        UniqueWStr progIds(FormatWStr(L"Software\\Classes\\%s\\OpenWithProgids", extension));
        if (!productClass || !previousName || !progIds) continue;
        RestoreExtension(root, productClass.get(), extension, previousName.get());
        RegRemoveValue(root, progIds.get(), productClass.get());
    }
    for (const wchar_t* extension : OpenWithExtensions) CleanOpenWith(root, extension);
}
}  // namespace

void RemoveFileAssociations()
{
    // Machine-wide classes need the process's own rights: the desktop user's token may not
    // write there, and a failed pass would leave classes that start a deleted reader.
    NoteStepRights(L"file associations (machine)", StepRights::Process);
    RemoveAssociationsUnder(HKEY_LOCAL_MACHINE);
    // The user's classes and choices, as that user, in that user's own hive.
    DesktopUserScope user;
    if (!NoteUserStep(L"file associations (user)", user.impersonating())) return;
    RemoveAssociationsUnder(HKEY_CURRENT_USER);
    // Windows 8 (without a service pack) kept these values where the product put them.
    if (IsOsVersion(kWin8, 0)) {
        for (const wchar_t* extension : AssociationTable) {
            UniqueWStr productClass(WStrConcat(L"Lumora", extension));
            if (productClass) RegRemoveValue(HKEY_CURRENT_USER, kRegisteredApplicationsKey, productClass.get());
        }
    }
}
