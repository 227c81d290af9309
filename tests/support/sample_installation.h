/*
 * Builds a sample installation on disk and in the registry, records the fate each piece must meet,
 * and later compares that record with what is actually present. Each Add* writer creates one file,
 * folder, shortcut, key or REG_SZ value and appends an Item for it, so m_items lists the layout in
 * creation order. Mismatches and StateLines read each recorded item back through Exists. LayOut
 * must run Clean and then SaveRegistry before any writer touches the registry, because
 * RestoreRegistry rebuilds keys only from the numbered backup slots. Writers keep going after a
 * failure; only the first failure message is kept and reported.
 */
#pragma once
// A sample installation of the reader, laid out on the machine the way a real installation
// leaves it: installed files, uninstall entries and product keys, the product class key,
// file associations of every kind, open-with entries, the application key, registered-
// application values, shortcuts, a cache, the browser data folder and the report token.
//
// Every item it lays out carries the fate an uninstall must give it (gone, kept, or restored to
// a given value); Mismatches() lists the items whose state differs. Clean() removes what was
// laid out and puts back every registry key as it was before (saved under
// HKCU\Software\LumoraSampleBackup, so a run that was interrupted is repaired by the next).
//
// Header-only and free of the test framework: the scenario tests and the sample program of
// scripts/run.sh both use it. Use it only inside a private Wine prefix.
#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
#include <shlwapi.h>

#include <string>
#include <vector>

namespace sample {

// The product's display name, the name of its shortcuts and open-with entries.
inline const std::wstring kDisplayName = L"\u6674\u5ddd\u9605\u8bfb\u5668";
// Each backup slot is a numbered subkey below this key, starting at 0, with Root, Existed and Path
// values and, when the key existed, a Data copy of its tree.
inline const wchar_t* const kBackupKey = L"Software\\LumoraSampleBackup";
// Written under both HKLM and HKCU, so it appears twice in TouchedKeys.
inline const wchar_t* const kUninstallKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Lumora";
// Ends in a backslash so that an extension such as ".pdf" can be appended directly.
inline const wchar_t* const kFileExtsKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts\\";

// Mismatches tests Gone by absence alone, Kept by presence plus unchanged data for values, and
// Restored by presence with data equal to Item::expected.
enum class Fate {
    Gone,      // must not exist afterwards
    Kept,      // must still exist (values: with the data laid out)
    Restored,  // a value that must exist afterwards with `expected` as its data
};

// One record per thing laid out. Which fields matter depends on kind: files and folders use only
// path, while keys add root, and values add root, valueName or isDefault, and data.
struct Item {
    // No default is given for kind; every writer sets it explicitly.
    enum Kind { File, Folder, Key, Value } kind;
    HKEY root = nullptr;        // keys and values
    std::wstring path;          // file, folder or key path
    std::wstring valueName;     // values; empty with isDefault for the default value
    // AddValue sets this exactly when the value name is empty, and Exists then queries with a null
    // name.
    bool isDefault = false;
    std::wstring data;          // what a value held when laid out
    Fate fate = Fate::Gone;
    std::wstring expected;      // Fate::Restored
    std::wstring why;           // what the item stands for, for messages
};

// The defaults describe the baseline layout; each flag changes which items are laid out or which
// fate some of them carry.
struct Options {
    std::wstring readerSource;       // program installed as Lumora.exe (the stand-in reader)
    std::wstring uninstallerSource;  // program installed as Uninstaller.exe
    std::wstring installDir;         // empty: "<program files>\Lumora Reader"
    // Which Windows version the uninstall will see: the registered-application values go
    // only on Windows 8.
    bool windows8 = false;
    bool programsAsFolder = false;            // the programs-folder shortcut is a folder
    // When set, the machine-wide uninstall entry and product key point at an "Other" folder under
    // program files and must be kept.
    bool machineEntryOfOtherInstallation = false;
    bool machineLocationNamesReader = false;  // machine-wide "InstallLocation" = ...\Lumora.exe
    // When false, the per-user uninstall value and key are not laid out at all.
    bool perUserEntry = true;
    // When set, the product class command names the other folder's executable, and the class key
    // must be kept.
    bool classCommandOfOtherProgram = false;
    // When set, no cache files or cache folders are laid out.
    bool cacheMissing = false;
    // When set, cache files that would otherwise have to go are expected to remain.
    bool keepCache = false;
    bool userFileInInstallDir = false;  // a file the installation did not put there
    bool lockedFile = false;            // the caller keeps liblumora.dll open (see LockedFilePath)
    bool lockedStartMenuShortcut = false;  // the caller keeps the user's start-menu shortcut open
    std::string token = "tok-5f3a9c";   // report token (ANSI); empty: no token file
};

// CSIDL_FLAG_CREATE makes the shell create the folder if it is missing. On failure the result is
// an empty string, and paths built on it start with a bare backslash.
inline std::wstring KnownFolder(int csidl)
{
    wchar_t path[MAX_PATH] = {};
    // The buffer of MAX_PATH characters is what SHGetFolderPathW requires.
    if (FAILED(SHGetFolderPathW(nullptr, csidl | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT, path))) return {};
    return path;
}

// Used only in messages. Any root other than HKLM and HKCU is printed as HKCR.
inline std::wstring RootName(HKEY root)
{
    return root == HKEY_LOCAL_MACHINE ? L"HKLM" : root == HKEY_CURRENT_USER ? L"HKCU" : L"HKCR";
}

class SampleInstallation {
public:
    // Only resolves paths; no items are created until LayOut runs, though KnownFolder may create a
    // missing known folder.
    explicit SampleInstallation(Options options) : m_options(std::move(options))
    {
        // An empty Options::installDir falls back to a folder under program files.
        m_installDir = m_options.installDir.empty() ? KnownFolder(CSIDL_PROGRAM_FILES) + L"\\Lumora Reader"
                                                    : m_options.installDir;
        m_desktop = KnownFolder(CSIDL_DESKTOP);
        m_appData = KnownFolder(CSIDL_APPDATA);
        m_localAppData = KnownFolder(CSIDL_LOCAL_APPDATA);
        m_startMenu = KnownFolder(CSIDL_STARTMENU);
        m_commonStartMenu = KnownFolder(CSIDL_COMMON_STARTMENU);
        m_programs = KnownFolder(CSIDL_PROGRAMS);
        // Quick launch has no CSIDL of its own, so it is built from the roaming application data
        // folder.
        m_quickLaunch = m_appData + L"\\Microsoft\\Internet Explorer\\Quick Launch";
    }

    const std::wstring& InstallDir() const { return m_installDir; }
    std::wstring InstalledReader() const { return m_installDir + L"\\Lumora.exe"; }
    std::wstring InstalledUninstaller() const { return m_installDir + L"\\Uninstaller.exe"; }
    // The file named by Options::lockedFile; the caller opens it itself, and this class only
    // expects it to survive.
    std::wstring LockedFilePath() const { return m_installDir + L"\\liblumora.dll"; }
    std::wstring CacheDir() const { return m_localAppData + L"\\Lumora"; }
    std::wstring BrowserDataDir() const { return m_appData + L"\\Lumora.WebView2"; }
    std::wstring TokenPath() const { return m_appData + L"\\Lumora\\Lumora.key"; }
    // common selects the all-users start menu; otherwise the current user's start menu is used.
    std::wstring StartMenuShortcut(bool common) const
    {
        return (common ? m_commonStartMenu : m_startMenu) + L"\\" + kDisplayName + L".lnk";
    }
    std::wstring DesktopShortcut() const { return m_desktop + L"\\" + kDisplayName + L".lnk"; }
    // In creation order, which is also the order of Mismatches and StateLines lines.
    const std::vector<Item>& Items() const { return m_items; }

    // Lays everything out; false with a reason when something could not be created.
    bool LayOut(std::wstring* error)
    {
        // Clean must come first. Otherwise SaveRegistry would snapshot keys left by an interrupted
        // run as the state to return to, and stale backup slots would be mixed with the new ones.
        Clean();  // also repairs what an interrupted run left
        // The snapshot must be taken before any writer runs so that it holds the registry as it
        // was before the layout.
        SaveRegistry();
        // Cleared so that this call reports only failures from its own writers.
        m_error.clear();
        LayOutFiles();
        LayOutShortcuts();
        LayOutProductKeys();
        LayOutAssociations();
        // error may be null when the caller wants only the boolean result.
        if (error) *error = m_error;
        return m_error.empty();
    }

    // Items whose state differs from their fate, one readable line each.
    std::vector<std::wstring> Mismatches() const
    {
        // Each failing item yields one line, made of the item's description, the expected fate and
        // the state found.
        std::vector<std::wstring> out;
        for (const Item& item : m_items) {
            std::wstring state;
            // For values, state receives the current data; for other kinds it stays empty.
            bool exists = Exists(item, &state);
            // Example: the HKLM .pdf default value is laid out with one class name and must be
            // Restored to "pdffile". If the uninstall leaves the laid-out data in place, exists is
            // true but state differs from expected, so ok is false. The comparison is exact,
            // including case.
            bool ok = item.fate == Fate::Gone       ? !exists
                      : item.fate == Fate::Restored ? exists && state == item.expected
                      : exists && (item.kind != Item::Value || state == item.data);
            // Values that exist show their data in quotes; other kinds show "present"; anything
            // absent shows "missing".
            if (!ok) out.push_back(Describe(item) + L": expected " + FateText(item) + L", found " +
                                   (exists ? (item.kind == Item::Value ? L"\"" + state + L"\"" : L"present") : L"missing"));
        }
        return out;
    }

    // One line per item with its state now: for people watching an uninstall.
    std::vector<std::wstring> StateLines(bool removedOnes) const
    {
        // Splits the items into unchanged ones and changed ones, and returns the set asked for by
        // removedOnes.
        std::vector<std::wstring> out;
        for (const Item& item : m_items) {
            std::wstring state;
            bool exists = Exists(item, &state);
            // An item counts as changed when it is missing, or when it is a value whose data
            // differs from what was laid out. Present files, folders and keys always count as
            // unchanged.
            bool changed = !exists || (item.kind == Item::Value && state != item.data);
            // Passing removedOnes = true lists changed items; passing false lists untouched ones.
            if (changed != removedOnes) continue;
            std::wstring line = Describe(item);
            // Only a value can exist and still count as changed, so only values get a "now"
            // suffix.
            if (exists && changed) line += L" (now \"" + state + L"\")";
            out.push_back(line);
        }
        return out;
    }

    // Removes everything laid out and restores the saved registry keys. Safe to call twice.
    void Clean()
    {
        // Removes fixed paths rather than walking m_items, so a fresh object can clean up after a
        // run that died before its items were recorded.
        RemoveTreeAt(m_installDir);
        RemoveTreeAt(CacheDir());
        RemoveTreeAt(BrowserDataDir());
        // The product folder under roaming application data, which holds the report token.
        RemoveTreeAt(m_appData + L"\\Lumora");
        RemoveTreeAt(m_programs + L"\\" + kDisplayName);
        // Tries the display-name shortcut in every folder, including folders the current options
        // did not write to; a missing file is simply not deleted.
        for (const std::wstring& folder : {m_desktop, m_quickLaunch, m_startMenu, m_commonStartMenu, m_programs})
            DeleteFileW((folder + L"\\" + kDisplayName + L".lnk").c_str());
        // The desktop note and the other program's shortcut were laid out as Kept, so only Clean
        // removes them.
        DeleteFileW((m_desktop + L"\\Lumora notes.txt").c_str());
        DeleteFileW((m_desktop + L"\\Other Reader.lnk").c_str());
        // The other installation's folder, laid out only with machineEntryOfOtherInstallation.
        RemoveTreeAt(KnownFolder(CSIDL_PROGRAM_FILES) + L"\\Other Lumora");
        // Registry restore comes last. It does nothing when no backup slots exist.
        RestoreRegistry();
    }

private:
    // ---- registry save and restore ----

    // Every key the layout writes below, so that it can be put back exactly.
    std::vector<std::pair<HKEY, std::wstring>> TouchedKeys() const
    {
        // The saved keys are whole subtrees, so values and subkeys below these paths are covered
        // as well.
        std::vector<std::pair<HKEY, std::wstring>> keys;
        // Each of these paths is saved under both HKLM and HKCU, even where the layout writes
        // under only one of them.
        for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
            keys.push_back({root, kUninstallKey});
            keys.push_back({root, L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\LumoraHelper"});
            keys.push_back({root, L"Software\\Lumora"});
            keys.push_back({root, L"Software\\LumoraSync"});
            keys.push_back({root, L"Software\\Classes\\Lumora"});
            keys.push_back({root, L"Software\\Classes\\Applications\\Lumora.exe"});
            keys.push_back({root, L"Software\\Classes\\Applications\\OtherReader.exe"});
            // For each extension, the extension key and the product's per-extension class key are
            // saved.
            for (const wchar_t* e : AllExtensions()) {
                keys.push_back({root, std::wstring(L"Software\\Classes\\") + e});
                keys.push_back({root, std::wstring(L"Software\\Classes\\Lumora") + e});
            }
        }
        // The user's per-extension choice keys exist only under HKCU.
        for (const wchar_t* e : AllExtensions()) keys.push_back({HKEY_CURRENT_USER, kFileExtsKey + std::wstring(e)});
        // Saved whole, so the other program's registered-application value is restored too.
        keys.push_back({HKEY_CURRENT_USER, L"SOFTWARE\\RegisteredApplications"});
        return keys;
    }

    // Includes .oxps, .fb2 and .fb2z, which LayOutAssociations writes only as HKCU extension keys
    // and not as product classes, so that their keys are saved as well.
    static std::vector<const wchar_t*> AllExtensions()
    {
        return {L".pdf", L".xdf", L".epub", L".txt", L".mobi", L".azw", L".azw3", L".caj", L".chm", L".djvu", L".xps",
                L".ofd", L".cbr", L".cbz", L".cbt", L".cb7", L".md", L".markdown", L".oxps", L".fb2", L".fb2z"};
    }

    // A key that cannot be opened for reading, for example because access is denied, counts as
    // missing.
    static bool KeyExists(HKEY root, const std::wstring& path)
    {
        HKEY key;
        if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
        RegCloseKey(key);
        return true;
    }

    // Writes one backup slot. If the slot cannot be created, this key is left unsaved without any
    // report.
    static void SaveRegistryKey(int index, HKEY root, const std::wstring& path)
    {
        std::wstring slot = std::wstring(kBackupKey) + L"\\" + std::to_wstring(index);
        HKEY backup;
        if (RegCreateKeyExW(HKEY_CURRENT_USER, slot.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &backup,
                            nullptr) != ERROR_SUCCESS)
            return;
        // Only two roots are encoded: 0 means HKLM and 1 means anything else, which
        // RestoreRegistry reads back as HKCU.
        DWORD rootId = root == HKEY_LOCAL_MACHINE ? 0 : 1;
        DWORD existed = KeyExists(root, path) ? 1 : 0;
        RegSetValueExW(backup, L"Root", 0, REG_DWORD, (const BYTE*)&rootId, sizeof rootId);
        RegSetValueExW(backup, L"Existed", 0, REG_DWORD, (const BYTE*)&existed, sizeof existed);
        // The size counts the terminating null, two bytes per wide character.
        RegSetValueExW(backup, L"Path", 0, REG_SZ, (const BYTE*)path.c_str(), (DWORD)((path.size() + 1) * 2));
        // Data is written only for a key that existed, so its absence tells RestoreRegistry to
        // leave the key deleted.
        if (existed) {
            HKEY source, data;
            if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &source) == ERROR_SUCCESS) {
                if (RegCreateKeyExW(backup, L"Data", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &data, nullptr) ==
                    ERROR_SUCCESS) {
                    // RegCopyTreeW copies all values and subkeys of the source into Data.
                    RegCopyTreeW(source, nullptr, data);
                    RegCloseKey(data);
                }
                RegCloseKey(source);
            }
        }
        RegCloseKey(backup);
    }

    void SaveRegistry() const
    {
        // Slots are numbered consecutively from 0, matching the order of TouchedKeys.
        int index = 0;
        for (const auto& [root, path] : TouchedKeys()) SaveRegistryKey(index++, root, path);
    }

    // Puts every saved key back as it was (or removes it when it did not exist).
    static void RestoreRegistry()
    {
        // No upper bound is set: the loop ends at the first slot number that cannot be opened, so
        // any slots after a gap are not read.
        for (int index = 0;; ++index) {
            std::wstring slot = std::wstring(kBackupKey) + L"\\" + std::to_wstring(index);
            HKEY backup;
            if (RegOpenKeyExW(HKEY_CURRENT_USER, slot.c_str(), 0, KEY_READ, &backup) != ERROR_SUCCESS) break;
            // When a query fails, the defaults give HKCU as the root and a key that did not exist.
            DWORD rootId = 1, existed = 0, size = sizeof(DWORD);
            RegQueryValueExW(backup, L"Root", nullptr, nullptr, (BYTE*)&rootId, &size);
            size = sizeof(DWORD);
            RegQueryValueExW(backup, L"Existed", nullptr, nullptr, (BYTE*)&existed, &size);
            wchar_t path[512] = {};
            // Reserves one character so that the 512-character buffer always stays
            // null-terminated. A longer Path fails the query, and that slot is skipped.
            size = sizeof path - sizeof(wchar_t);
            bool havePath = RegQueryValueExW(backup, L"Path", nullptr, nullptr, (BYTE*)path, &size) == ERROR_SUCCESS &&
                            path[0];
            HKEY root = rootId == 0 ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
            if (havePath) {
                // The user-choice keys may have been locked by a test; open them up first.
                SHDeleteKeyW(root, path);
                HKEY data, target;
                // The key is recreated only when it existed before and its Data copy can be
                // opened; otherwise it stays deleted.
                if (existed && RegOpenKeyExW(backup, L"Data", 0, KEY_READ, &data) == ERROR_SUCCESS) {
                    if (RegCreateKeyExW(root, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &target, nullptr) ==
                        ERROR_SUCCESS) {
                        RegCopyTreeW(data, nullptr, target);
                        RegCloseKey(target);
                    }
                    RegCloseKey(data);
                }
            }
            RegCloseKey(backup);
        }
        // Dropping the backup key after all slots are done means a later Clean finds no slots and
        // restores nothing again.
        SHDeleteKeyW(HKEY_CURRENT_USER, kBackupKey);
    }

    // ---- small writers that record each item ----

    void Fail(const std::wstring& what)
    {
        // Only the first failure is kept; later calls leave it unchanged.
        if (m_error.empty()) m_error = what;
    }

    // Writes the file with the given content and records it. The item is recorded even when
    // writing fails, so Mismatches can report it as well.
    void AddFile(const std::wstring& path, const std::string& content, Fate fate, const std::wstring& why)
    {
        // Creates every missing folder up to the last backslash, the file's parent.
        EnsureFolders(path.substr(0, path.find_last_of(L'\\')));
        // CREATE_ALWAYS truncates an existing file. Share mode 0 keeps the file exclusive only
        // while this handle is open.
        HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        DWORD written = 0;
        if (file == INVALID_HANDLE_VALUE ||
            (!content.empty() && !WriteFile(file, content.data(), (DWORD)content.size(), &written, nullptr)))
            Fail(L"cannot write " + path);
        if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
        m_items.push_back({Item::File, nullptr, path, L"", false, L"", fate, L"", why});
    }

    // Copies a caller-supplied program into place. FALSE allows overwriting an existing file.
    void CopyIn(const std::wstring& source, const std::wstring& path, Fate fate, const std::wstring& why)
    {
        EnsureFolders(path.substr(0, path.find_last_of(L'\\')));
        // The failure message names both the source and the destination path.
        if (!CopyFileW(source.c_str(), path.c_str(), FALSE)) Fail(L"cannot copy " + source + L" to " + path);
        m_items.push_back({Item::File, nullptr, path, L"", false, L"", fate, L"", why});
    }

    // EnsureFolders reports nothing, so a folder that cannot be created shows up only later, in
    // Mismatches.
    void AddFolder(const std::wstring& path, Fate fate, const std::wstring& why)
    {
        EnsureFolders(path);
        m_items.push_back({Item::Folder, nullptr, path, L"", false, L"", fate, L"", why});
    }

    // A shortcut to the installed reader, written through the shell's link object.
    void AddShortcut(const std::wstring& path, Fate fate, const std::wstring& why)
    {
        // These are the class and interface ids passed to CoCreateInstance and QueryInterface
        // below.
        static const CLSID kShellLink = {0x00021401, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
        static const IID kIShellLinkW = {0x000214F9, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
        static const IID kIPersistFile = {0x0000010B, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
        // The parent folder must exist before IPersistFile::Save can write into it.
        EnsureFolders(path.substr(0, path.find_last_of(L'\\')));
        // COM is initialized per call. S_FALSE, returned when it is already initialized on this
        // thread, also counts as success and is balanced by CoUninitialize.
        HRESULT init = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        bool written = false;
        IShellLinkW* link = nullptr;
        if (SUCCEEDED(CoCreateInstance(kShellLink, nullptr, CLSCTX_INPROC_SERVER, kIShellLinkW, (void**)&link))) {
            // Every shortcut targets the installed reader, with the installation folder as its
            // working directory.
            link->SetPath(InstalledReader().c_str());
            link->SetWorkingDirectory(m_installDir.c_str());
            IPersistFile* file = nullptr;
            if (SUCCEEDED(link->QueryInterface(kIPersistFile, (void**)&file))) {
                // TRUE makes the saved path the link's current file.
                written = SUCCEEDED(file->Save(path.c_str(), TRUE));
                file->Release();
            }
            link->Release();
        }
        // A failed init, such as a different apartment mode already set on the thread, skips the
        // CoUninitialize.
        if (SUCCEEDED(init)) CoUninitialize();
        if (!written) Fail(L"cannot write the shortcut " + path);
        m_items.push_back({Item::File, nullptr, path, L"", false, L"", fate, L"", why});
    }

    // Creating a key that already exists also succeeds. The key is recorded whether or not it
    // could be created.
    void AddKey(HKEY root, const std::wstring& path, Fate fate, const std::wstring& why)
    {
        HKEY key;
        if (RegCreateKeyExW(root, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) == ERROR_SUCCESS)
            RegCloseKey(key);
        else
            Fail(L"cannot create " + RootName(root) + L"\\" + path);
        m_items.push_back({Item::Key, root, path, L"", false, L"", fate, L"", why});
    }

    // A value (empty name: the default value) with its fate; Restored takes the expected data.
    void AddValue(HKEY root, const std::wstring& path, const std::wstring& name, const std::wstring& data, Fate fate,
                  const std::wstring& why, const std::wstring& expected = L"")
    {
        HKEY key;
        if (RegCreateKeyExW(root, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) == ERROR_SUCCESS) {
            // An empty name writes the key's default value.
            if (RegSetValueExW(key, name.empty() ? nullptr : name.c_str(), 0, REG_SZ, (const BYTE*)data.c_str(),
                               (DWORD)((data.size() + 1) * sizeof(wchar_t))) != ERROR_SUCCESS)
                Fail(L"cannot set a value of " + path);
            RegCloseKey(key);
        } else {
            Fail(L"cannot create " + RootName(root) + L"\\" + path);
        }
        // expected stays empty unless the caller passes it, which the Restored items do.
        m_items.push_back({Item::Value, root, path, name, name.empty(), data, fate, expected, why});
    }

    // ---- what an installation leaves ----

    void LayOutFiles()
    {
        // Files are recorded before their folders, so item listings read from the inside out.
        CopyIn(m_options.readerSource, InstalledReader(), Fate::Gone, L"installed reader");
        // Stays only when the caller keeps it open; otherwise the uninstall must delete it.
        AddFile(m_installDir + L"\\liblumora.dll", "MZ liblumora", m_options.lockedFile ? Fate::Kept : Fate::Gone,
                m_options.lockedFile ? L"installed library, kept open by another program" : L"installed library");
        AddFile(m_installDir + L"\\Panorel.dll", "MZ panorel", Fate::Gone, L"installed web view library");
        AddFile(m_installDir + L"\\WebView2Loader.dll", "MZ loader", Fate::Gone, L"installed web view loader");
        CopyIn(m_options.uninstallerSource, InstalledUninstaller(), Fate::Gone, L"installed uninstaller");
        AddFile(m_installDir + L"\\Lumora.visualelementsmanifest.xml", "<Application/>", Fate::Gone,
                L"installed tile manifest");
        AddFile(m_installDir + L"\\Icons\\largelogo.png", "png", Fate::Gone, L"installed large logo");
        AddFile(m_installDir + L"\\Icons\\smalllogo.png", "png", Fate::Gone, L"installed small logo");
        AddFolder(m_installDir + L"\\Icons", Fate::Gone, L"installed icon folder");
        AddFolder(m_installDir + L"\\plugins\\empty", Fate::Gone, L"empty folder of the installation");
        // The installation folder must remain when something inside it is meant to survive.
        bool dirStays = m_options.userFileInInstallDir || m_options.lockedFile;
        if (m_options.userFileInInstallDir)
            AddFile(m_installDir + L"\\notes\\mine.txt", "the user's own file", Fate::Kept, L"user's file in the installation");
        AddFolder(m_installDir, dirStays ? Fate::Kept : Fate::Gone, L"installation folder");

        if (!m_options.cacheMissing) {
            std::wstring cache = CacheDir();
            // .xdm and .dtoc files are cached documents that an uninstall must keep.
            AddFile(cache + L"\\book.xdm", "kept", m_options.keepCache ? Fate::Kept : Fate::Kept, L"cached document (.xdm)");
            AddFile(cache + L"\\book.dtoc", "kept", Fate::Kept, L"cached contents (.dtoc)");
            AddFile(cache + L"\\thumbs.db", "x", m_options.keepCache ? Fate::Kept : Fate::Gone, L"cache file");
            AddFile(cache + L"\\docs\\a.xdm", "kept", Fate::Kept, L"nested cached document");
            AddFile(cache + L"\\docs\\a.tmp", "x", m_options.keepCache ? Fate::Kept : Fate::Gone, L"nested cache file");
            // Expects an upper-case .XDM extension not to count as a kept .xdm file, so this file
            // goes unless keepCache is set.
            AddFile(cache + L"\\render\\deep\\page.XDM", "x", m_options.keepCache ? Fate::Kept : Fate::Gone,
                    L"cache file whose extension differs in case");
            // This folder holds no kept file, so it goes unless the cache is kept.
            AddFolder(cache + L"\\render", m_options.keepCache ? Fate::Kept : Fate::Gone, L"cache folder without kept files");
            // Always kept, because kept files remain inside it.
            AddFolder(cache, Fate::Kept, L"cache folder (holds kept files)");
        }

        std::wstring browser = BrowserDataDir();
        AddFile(browser + L"\\EBWebView\\Default\\History", "h", Fate::Gone, L"browser data");
        // Has a cache extension but lies in the browser data folder, which must go entirely.
        AddFile(browser + L"\\EBWebView\\Default\\notes.xdm", "h", Fate::Gone, L"browser data with a cache extension");
        AddFolder(browser, Fate::Gone, L"browser data folder");

        // The token is written as raw ANSI bytes; an empty token lays out no token file.
        if (!m_options.token.empty()) AddFile(TokenPath(), m_options.token, Fate::Kept, L"report token");
        // A user file whose name begins like the product's, which must survive.
        AddFile(m_desktop + L"\\Lumora notes.txt", "mine", Fate::Kept, L"user's file on the desktop");
    }

    void LayOutShortcuts()
    {
        AddShortcut(DesktopShortcut(), Fate::Gone, L"desktop shortcut");
        // Another program's shortcut on the same desktop, which must not be removed.
        AddShortcut(m_desktop + L"\\Other Reader.lnk", Fate::Kept, L"another program's desktop shortcut");
        AddShortcut(m_quickLaunch + L"\\" + kDisplayName + L".lnk", Fate::Gone, L"quick launch shortcut");
        AddShortcut(StartMenuShortcut(true), Fate::Gone, L"all users' start menu shortcut");
        // A shortcut kept open by the caller is expected to survive the uninstall.
        if (m_options.lockedStartMenuShortcut)
            AddShortcut(StartMenuShortcut(false), Fate::Kept, L"user's start menu shortcut, kept open by another program");
        else
            AddShortcut(StartMenuShortcut(false), Fate::Gone, L"user's start menu shortcut");
        // Lays out either a program group folder holding two shortcuts, or a single shortcut
        // directly in the programs folder.
        if (m_options.programsAsFolder) {
            std::wstring folder = m_programs + L"\\" + kDisplayName;
            AddShortcut(folder + L"\\" + kDisplayName + L".lnk", Fate::Gone, L"shortcut in the programs folder's group");
            AddShortcut(folder + L"\\Uninstall.lnk", Fate::Gone, L"uninstall shortcut in the group");
            AddFolder(folder, Fate::Gone, L"program group folder");
        } else {
            AddShortcut(m_programs + L"\\" + kDisplayName + L".lnk", Fate::Gone, L"programs folder shortcut");
        }
    }

    void LayOutProductKeys()
    {
        // Named in the class command under classCommandOfOtherProgram even when the folder itself
        // is not laid out.
        const std::wstring other = KnownFolder(CSIDL_PROGRAM_FILES) + L"\\Other Lumora";
        // Machine-wide entry and product key.
        bool machineOther = m_options.machineEntryOfOtherInstallation;
        if (machineOther) AddFolder(other, Fate::Kept, L"another installation's folder");
        // With machineLocationNamesReader set, the location is the reader's executable path rather
        // than the installation folder.
        std::wstring machineLocation = machineOther                            ? other
                                       : m_options.machineLocationNamesReader ? InstalledReader()
                                                                               : m_installDir;
        // The same fate covers the machine-wide entry, its name, the Settings value and the
        // product key.
        Fate machineFate = machineOther ? Fate::Kept : Fate::Gone;
        AddValue(HKEY_LOCAL_MACHINE, kUninstallKey, L"InstallLocation", machineLocation, machineFate,
                 machineOther ? L"another installation's machine-wide uninstall entry" : L"machine-wide uninstall entry");
        AddValue(HKEY_LOCAL_MACHINE, kUninstallKey, L"DisplayName", kDisplayName, machineFate,
                 L"machine-wide uninstall entry's name");
        AddValue(HKEY_LOCAL_MACHINE, L"Software\\Lumora\\Settings", L"Language", L"cn", machineFate,
                 machineOther ? L"another installation's machine-wide product key" : L"machine-wide product key");
        // The key is recorded after its values, since removing the key takes its values with it.
        AddKey(HKEY_LOCAL_MACHINE, L"Software\\Lumora", machineFate, L"machine-wide product key");
        // Per-user entry and product key.
        if (m_options.perUserEntry) {
            // Points at this installation, so it goes.
            AddValue(HKEY_CURRENT_USER, kUninstallKey, L"InstallLocation", m_installDir, Fate::Gone,
                     L"per-user uninstall entry");
            AddKey(HKEY_CURRENT_USER, kUninstallKey, Fate::Gone, L"per-user uninstall entry key");
        }
        // The per-user product key always goes.
        AddValue(HKEY_CURRENT_USER, L"Software\\Lumora\\Recent", L"1", L"C:\\books\\a.pdf", Fate::Gone,
                 L"per-user product key");
        AddKey(HKEY_CURRENT_USER, L"Software\\Lumora", Fate::Gone, L"per-user product key");
        // Neighbours whose names merely begin alike.
        AddValue(HKEY_LOCAL_MACHINE, L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\LumoraHelper",
                 L"DisplayName", L"Lumora Helper", Fate::Kept, L"another product's uninstall entry");
        // Another product's key whose name begins the same way; it must be kept.
        AddValue(HKEY_CURRENT_USER, L"Software\\LumoraSync", L"Account", L"someone", Fate::Kept, L"another product's key");

        // The product class with its open command.
        std::wstring command = m_options.classCommandOfOtherProgram
                                   ? L"\"" + other + L"\\Lumora.exe\" \"%1\""
                                   : L"\"" + InstalledReader() + L"\" \"%1\"";
        // A class whose command names another program's executable stays.
        Fate classFate = m_options.classCommandOfOtherProgram ? Fate::Kept : Fate::Gone;
        AddValue(HKEY_LOCAL_MACHINE, L"Software\\Classes\\Lumora\\Shell\\Open\\Command", L"", command, classFate,
                 m_options.classCommandOfOtherProgram ? L"product class naming another program" : L"product class");
        AddKey(HKEY_LOCAL_MACHINE, L"Software\\Classes\\Lumora", classFate, L"product class key");

        // The application key, and another program's.
        for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
            // Laid out under both roots; both must go.
            AddValue(root, L"Software\\Classes\\Applications\\Lumora.exe\\shell\\open\\command", L"",
                     L"\"" + InstalledReader() + L"\" \"%1\"", Fate::Gone, L"application key");
            AddKey(root, L"Software\\Classes\\Applications\\Lumora.exe", Fate::Gone, L"application key");
        }
        // Another program's application key, which must be kept.
        AddValue(HKEY_LOCAL_MACHINE, L"Software\\Classes\\Applications\\OtherReader.exe\\shell\\open\\command", L"",
                 L"OtherReader.exe \"%1\"", Fate::Kept, L"another program's application key");

        // Registered-application values: only Windows 8 clears them.
        const wchar_t* registered = L"SOFTWARE\\RegisteredApplications";
        // Gone with Options::windows8 set, kept otherwise.
        Fate registeredFate = m_options.windows8 ? Fate::Gone : Fate::Kept;
        // The three product values all point at the same capabilities key.
        for (const wchar_t* name : {L"Lumora.pdf", L"Lumora.epub", L"Lumora.markdown"})
            AddValue(HKEY_CURRENT_USER, registered, name, L"Software\\Lumora\\Capabilities", registeredFate,
                     L"registered-application value");
        // Another program's registered-application value, which must be kept.
        AddValue(HKEY_CURRENT_USER, registered, L"Other Reader", L"Software\\Other\\Capabilities", Fate::Kept,
                 L"another program's registered-application value");
    }

    void LayOutAssociations()
    {
        const HKEY lm = HKEY_LOCAL_MACHINE, cu = HKEY_CURRENT_USER;
        // Builds the extension key path below Software\Classes.
        auto ext = [](const wchar_t* e) { return std::wstring(L"Software\\Classes\\") + e; };
        auto cls = [](const wchar_t* e) { return std::wstring(L"Software\\Classes\\Lumora") + e; };
        const std::wstring& name = kDisplayName;

        // Every extension has a product class under both roots; it always goes.
        for (const wchar_t* e : {L".pdf", L".xdf", L".epub", L".txt", L".mobi", L".azw", L".azw3", L".caj", L".chm",
                                 L".djvu", L".xps", L".ofd", L".cbr", L".cbz", L".cbt", L".cb7", L".md", L".markdown"}) {
            for (HKEY root : {lm, cu}) {
                // Each per-extension class gets an open command for the installed reader and must
                // go, together with its key.
                AddValue(root, cls(e) + L"\\shell\\open\\command", L"", L"\"" + InstalledReader() + L"\" \"%1\"",
                         Fate::Gone, L"product class of " + std::wstring(e));
                AddKey(root, cls(e), Fate::Gone, L"product class key of " + std::wstring(e));
            }
        }

        // Machine-wide extension keys in their different states.
        AddValue(lm, ext(L".pdf"), L"", L"Lumora.pdf", Fate::Restored, L".pdf owned, previous class saved", L"pdffile");
        AddValue(lm, cls(L".pdf"), L"previous.pdf", L"pdffile", Fate::Gone, L"saved previous class of .pdf");
        // Owned with nothing saved, so the value goes; the key itself stays.
        AddValue(lm, ext(L".xdf"), L"", L"Lumora.xdf", Fate::Gone, L".xdf owned, nothing saved");
        AddKey(lm, ext(L".xdf"), Fate::Kept, L".xdf key (not an open-with extension)");
        // The default already names another program, so it stays even though a saved class exists.
        AddValue(lm, ext(L".epub"), L"", L"Calibre.epub", Fate::Kept, L".epub owned by another program");
        AddValue(lm, cls(L".epub"), L"previous.epub", L"Old.epub", Fate::Gone, L"saved class of .epub");
        // The open-with value is named with the display name; once it and the product class entry
        // go, the list key is empty and must go too.
        AddValue(lm, ext(L".epub") + L"\\OpenWithProgids", name, L"", Fate::Gone, L".epub open-with entry");
        AddValue(lm, ext(L".epub") + L"\\OpenWithProgids", L"Lumora.epub", L"", Fate::Gone, L".epub open-with product class");
        AddKey(lm, ext(L".epub") + L"\\OpenWithProgids", Fate::Gone, L".epub open-with list left empty");
        AddKey(lm, ext(L".epub") + L"\\OpenWithList\\Lumora.exe", Fate::Gone, L".epub open-with program");
        AddKey(lm, ext(L".epub") + L"\\OpenWithList", Fate::Gone, L".epub program list left empty");
        AddValue(lm, ext(L".txt"), L"", L"Lumora.txt", Fate::Restored, L".txt owned, previous class saved", L"txtfile");
        AddValue(lm, cls(L".txt"), L"previous.txt", L"txtfile", Fate::Gone, L"saved previous class of .txt");
        AddValue(lm, ext(L".chm"), L"", L"Lumora.chm", Fate::Restored, L".chm owned, previous class saved", L"chm.file");
        AddValue(lm, cls(L".chm"), L"previous.chm", L"chm.file", Fate::Gone, L"saved previous class of .chm");
        AddValue(lm, ext(L".chm") + L"\\OpenWithProgids", name, L"", Fate::Gone, L".chm open-with entry");
        // Another program's open-with entry, which keeps this list key alive.
        AddValue(lm, ext(L".chm") + L"\\OpenWithProgids", L"chm.file", L"", Fate::Kept, L".chm other open-with entry");
        // A class that differs from the product's only in case is expected not to be taken as the
        // product's.
        AddValue(lm, ext(L".xps"), L"", L"lumora.xps", Fate::Kept, L".xps class differing only in case");
        AddValue(lm, ext(L".cbz"), L"", L"Lumora.cbz", Fate::Gone, L".cbz owned, nothing saved");
        AddKey(lm, ext(L".cbz") + L"\\OpenWithList\\Lumora.exe", Fate::Gone, L".cbz open-with program");
        // The .cbz key holds nothing else once the product's entries go, so it goes.
        AddKey(lm, ext(L".cbz"), Fate::Gone, L".cbz key left empty");
        AddValue(lm, ext(L".cbr"), L"", L"Lumora.cbr", Fate::Gone, L".cbr owned, nothing saved");
        AddKey(lm, ext(L".cbr") + L"\\OpenWithList\\Lumora.exe", Fate::Gone, L".cbr open-with program");
        AddKey(lm, ext(L".cbr") + L"\\OpenWithList\\OtherReader.exe", Fate::Kept, L".cbr other open-with program");
        // The .cbr key still lists another program, so it stays.
        AddKey(lm, ext(L".cbr"), Fate::Kept, L".cbr key still listing another program");
        AddValue(lm, ext(L".djvu"), L"", L"WinDjView.djvu", Fate::Kept, L".djvu owned by another program");
        AddValue(lm, ext(L".djvu") + L"\\OpenWithProgids", name, L"", Fate::Gone, L".djvu open-with entry");
        AddKey(lm, ext(L".djvu") + L"\\OpenWithProgids", Fate::Gone, L".djvu open-with list left empty");

        // Per-user extension keys.
        AddValue(cu, ext(L".pdf"), L"", L"Lumora.pdf", Fate::Restored, L"user's .pdf owned, previous class saved",
                 L"AcroExch.Document");
        AddValue(cu, cls(L".pdf"), L"previous.pdf", L"AcroExch.Document", Fate::Gone, L"user's saved class of .pdf");
        // A per-user extension restored from the class saved under HKCU.
        AddValue(cu, ext(L".caj"), L"", L"Lumora.caj", Fate::Restored, L"user's .caj owned, previous class saved",
                 L"CAJViewer.caj");
        AddValue(cu, cls(L".caj"), L"previous.caj", L"CAJViewer.caj", Fate::Gone, L"user's saved class of .caj");
        AddValue(cu, ext(L".md"), L"", L"Lumora.md", Fate::Gone, L"user's .md owned, nothing saved");
        AddValue(cu, ext(L".md") + L"\\OpenWithProgids", name, L"", Fate::Gone, L"user's .md open-with entry");
        AddKey(cu, ext(L".md") + L"\\OpenWithList\\Lumora.exe", Fate::Gone, L"user's .md open-with program");
        // Owned with nothing saved, plus an open-with entry and program that both go, so the key
        // is left empty and goes.
        AddKey(cu, ext(L".md"), Fate::Gone, L"user's .md key left empty");
        AddValue(cu, ext(L".markdown"), L"", L"Typora.markdown", Fate::Kept, L"user's .markdown owned by another program");
        AddKey(cu, ext(L".markdown") + L"\\OpenWithList\\Lumora.exe", Fate::Gone, L"user's .markdown open-with program");
        AddKey(cu, ext(L".markdown") + L"\\OpenWithList", Fate::Gone, L"user's .markdown program list left empty");
        AddValue(cu, ext(L".oxps") + L"\\OpenWithProgids", name, L"", Fate::Gone, L"user's .oxps open-with entry");
        // Another open-with entry, which keeps the .oxps list.
        AddValue(cu, ext(L".oxps") + L"\\OpenWithProgids", L"Windows.XPSReachViewer", L"", Fate::Kept,
                 L"user's .oxps other open-with entry");
        AddKey(cu, ext(L".fb2") + L"\\OpenWithList\\Lumora.exe", Fate::Gone, L"user's .fb2 open-with program");
        AddKey(cu, ext(L".fb2"), Fate::Gone, L"user's .fb2 key left empty");
        AddKey(cu, ext(L".fb2z") + L"\\OpenWithList\\Lumora.exe", Fate::Gone, L"user's .fb2z open-with program");
        AddKey(cu, ext(L".fb2z") + L"\\shell", Fate::Kept, L"user's .fb2z other subkey");
        // Still holds the shell subkey, so the key stays.
        AddKey(cu, ext(L".fb2z"), Fate::Kept, L"user's .fb2z key holding another subkey");

        // The user's per-extension choices.
        auto choice = [](const wchar_t* e) { return kFileExtsKey + std::wstring(e); };
        AddValue(cu, choice(L".pdf"), L"ProgId", L"Lumora.pdf", Fate::Gone, L"user's .pdf choice naming the product");
        AddValue(cu, choice(L".pdf"), L"Application", L"Lumora.exe", Fate::Gone, L"user's .pdf application choice");
        AddValue(cu, choice(L".pdf") + L"\\UserChoice", L"ProgId", L"Lumora.pdf", Fate::Gone, L"user's .pdf UserChoice");
        AddKey(cu, choice(L".pdf") + L"\\UserChoice", Fate::Gone, L"user's .pdf UserChoice key");
        // Every value and subkey named here goes, yet the choice key itself must remain.
        AddKey(cu, choice(L".pdf"), Fate::Kept, L"user's .pdf choice key");
        AddValue(cu, choice(L".epub"), L"ProgId", L"Calibre.epub", Fate::Kept, L"user's .epub choice of another program");
        // Expected to go even though the case differs, unlike the ProgId case-difference at .txt,
        // which must stay.
        AddValue(cu, choice(L".epub"), L"Application", L"LUMORA.EXE", Fate::Gone,
                 L"user's .epub application choice differing in case");
        AddValue(cu, choice(L".epub") + L"\\UserChoice", L"ProgId", L"Calibre.epub", Fate::Kept,
                 L"user's .epub UserChoice of another program");
        // A ProgId differing from the product's only in case must stay.
        AddValue(cu, choice(L".txt"), L"ProgId", L"lumora.txt", Fate::Kept, L"user's .txt choice differing in case");
        AddValue(cu, choice(L".txt"), L"Application", L"notepad.exe", Fate::Kept, L"user's .txt application choice");
        // A UserChoice naming the product, whose key must go along with it.
        AddValue(cu, choice(L".mobi") + L"\\UserChoice", L"ProgId", L"Lumora.mobi", Fate::Gone, L"user's .mobi UserChoice");
        AddKey(cu, choice(L".mobi") + L"\\UserChoice", Fate::Gone, L"user's .mobi UserChoice key");
    }

    // ---- state ----

    static bool Exists(const Item& item, std::wstring* data)
    {
        // Files and folders are told apart by the directory attribute, so a folder at a file
        // item's path counts as missing, and the reverse.
        switch (item.kind) {
        case Item::File: {
            DWORD attributes = GetFileAttributesW(item.path.c_str());
            return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
        }
        case Item::Folder: {
            DWORD attributes = GetFileAttributesW(item.path.c_str());
            return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
        }
        case Item::Key:
            return KeyExists(item.root, item.path);
        case Item::Value: {
            wchar_t buffer[1024] = {};
            // Reserves a terminator in the 1024-character buffer. Longer data fails the query and
            // so counts as missing.
            DWORD size = sizeof buffer - sizeof(wchar_t);
            // RRF_RT_REG_SZ restricts the query to string values, so a value of any other type
            // also counts as missing.
            LSTATUS status = RegGetValueW(item.root, item.path.c_str(), item.isDefault ? nullptr : item.valueName.c_str(),
                                          RRF_RT_REG_SZ, nullptr, buffer, &size);
            if (status != ERROR_SUCCESS) return false;
            *data = buffer;
            return true;
        }
        }
        // Reached only for a kind outside the enum.
        return false;
    }

    static std::wstring Describe(const Item& item)
    {
        // Keys and values are prefixed with the root's short name; values add the name in
        // brackets, or "(default)".
        std::wstring where = item.kind == Item::File     ? L"file " + item.path
                             : item.kind == Item::Folder ? L"folder " + item.path
                             : item.kind == Item::Key    ? L"key " + RootName(item.root) + L"\\" + item.path
                                                         : L"value " + RootName(item.root) + L"\\" + item.path + L" [" +
                                                            (item.isDefault ? L"(default)" : item.valueName) + L"]";
        return item.why + L": " + where;
    }

    static std::wstring FateText(const Item& item)
    {
        // Restored fates print the expected data in quotes.
        return item.fate == Fate::Gone ? L"gone" : item.fate == Fate::Kept ? L"kept" : L"\"" + item.expected + L"\"";
    }

    // Creates every missing folder on the path. The result is ignored, so an existing folder is
    // fine.
    static void EnsureFolders(const std::wstring& path) { SHCreateDirectoryExW(nullptr, path.c_str(), nullptr); }

    // Deletes a tree; links to folders are removed, never entered.
    static void RemoveTreeAt(const std::wstring& path)
    {
        // A path that does not exist is a no-op.
        DWORD attributes = GetFileAttributesW(path.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES) return;
        if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
            // Clears attributes such as read-only, which would otherwise stop DeleteFileW.
            SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
            DeleteFileW(path.c_str());
            return;
        }
        // Only directories that are not reparse points are entered.
        if (!(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
            WIN32_FIND_DATAW entry;
            HANDLE find = FindFirstFileW((path + L"\\*").c_str(), &entry);
            if (find != INVALID_HANDLE_VALUE) {
                do {
                    std::wstring child = entry.cFileName;
                    // Skips the "." and ".." entries and recurses into everything else.
                    if (child != L"." && child != L"..") RemoveTreeAt(path + L"\\" + child);
                } while (FindNextFileW(find, &entry));
                FindClose(find);
            }
            // Runs after the contents are gone. If anything inside could not be deleted, such as a
            // locked file, the folder stays without any report.
            RemoveDirectoryW(path.c_str());
        }
    }

    Options m_options;
    std::wstring m_installDir, m_desktop, m_appData, m_localAppData, m_startMenu, m_commonStartMenu, m_programs,
        m_quickLaunch;
    // Grows with each writer in creation order.
    std::vector<Item> m_items;
    // Holds the first failure since the last LayOut; empty means success.
    std::wstring m_error;
};

}  // namespace sample
