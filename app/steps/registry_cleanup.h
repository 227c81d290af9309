#pragma once
// Removing the product's registry traces: the uninstall entries and product keys, and what the
// installation did to file types (classes per extension, the previous classes it replaced, the
// user's per-extension choices, open-with entries, the application key and the registered-
// application values).
#include <windows.h>

// Document extensions whose classes the product registered ("Lumora" + extension).
constexpr int kAssociationCount = 18;
extern const wchar_t* const AssociationTable[kAssociationCount];
// Extensions whose open-with entries are removed.
constexpr int kOpenWithCount = 18;
extern const wchar_t* const OpenWithExtensions[kOpenWithCount];
// The name under which the product is listed in open-with lists.
extern const wchar_t* const kProductDisplayName;

// Removes "...\Uninstall\Lumora" and "Software\Lumora" under root. Under HKEY_LOCAL_MACHINE
// nothing is removed unless the entry's "InstallLocation" names g_app.installDir (another
// installation's entry stays). True when both keys are gone.
bool RemoveUninstallKeys(HKEY root);
// Undoes the file-type registrations under both hives; failures leave items as they are.
void RemoveFileAssociations();
// Gives extension its previous class back when the product owns it, clears the user's choices
// that name the product and removes the product class key.
void RestoreExtension(HKEY root, const wchar_t* productClass, const wchar_t* extension,
                      const wchar_t* previousValueName);
// Removes the key when it holds neither values nor subkeys. True when it was missing or empty.
bool RemoveKeyIfEmpty(HKEY root, const wchar_t* path);
