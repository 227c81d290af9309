#pragma once
// Entries of a folder tree opened as themselves, each proven through its handle to be the
// entry its parent's handle lists: no link (reparse point) on the way is followed, and a
// deletion through such a handle reaches only that entry, whatever is swapped on its path in
// the meantime. Every path is built in the "\\?\" form, so that a name with a trailing dot or
// blank, a reserved name (CON, AUX.txt) or a path past MAX_PATH reaches the file system as it is.
#include <windows.h>

#include <string>
#include <vector>

#include "base/handles.h"

// What happened to one entry, for callers that report item by item.
enum class EntryOutcome {
    Deleted,
    Missing,      // there was nothing by that name
    NotEmpty,     // a folder that still holds something
    Failed,       // the system refused (sharing, read-only, access): logged with its error
    NotProvable,  // not provably the listed entry, or a link that cannot be opened as itself: left
};

// The full path the system makes of path (GetFullPathNameW); empty when it cannot.
std::wstring FullPathName(const wchar_t* path);
// "\\?\" full form of path ("\\?\UNC\..." for a share); empty when the system cannot make it.
std::wstring ExtendedPath(const wchar_t* path);

struct ListedEntry {
    std::wstring name;
    DWORD attributes = 0;
    LARGE_INTEGER fileId{};
};

// A folder opened as itself, with the path the walk builds its children's paths on.
class PinnedFolder {
public:
    PinnedFolder() = default;
    PinnedFolder(PinnedFolder&&) = default;
    PinnedFolder& operator=(PinnedFolder&&) = default;

    bool ok() const { return static_cast<bool>(m_handle); }
    HANDLE handle() const { return m_handle.get(); }
    const std::wstring& path() const { return m_path; }
    DWORD volume() const { return m_volume; }

    // The top of a walk: false (logged) when it is missing, not a folder, or itself a link,
    // which is then not entered. Links above it do not matter: its own handle is the anchor.
    bool OpenTop(const wchar_t* folder);
    // A folder entry of parent, opened and proven to be that entry.
    EntryOutcome OpenChild(const PinnedFolder& parent, const ListedEntry& entry);
    // Every entry but "." and ".." as the handle lists it; false when it cannot be listed.
    bool List(std::vector<ListedEntry>* entries) const;
    // The entry whose name equals name (exactly, else ignoring case), or false.
    bool Find(const wchar_t* name, ListedEntry* found) const;
    // Deletes this folder through its handle, and closes it; NotEmpty when it holds something.
    EntryOutcome Remove();
    void Close() { m_handle.reset(); }

private:
    UniqueFile m_handle;
    std::wstring m_path;
    DWORD m_volume = 0;
};

// Deletes a file entry of parent, or a link entry itself (never what it points to).
EntryOutcome DeleteListedEntry(const PinnedFolder& parent, const ListedEntry& entry);
// Deletes the file (or link) at relative ("name" or "sub\\name") below folder, each folder on
// the way found in its parent's listing and opened as itself: Missing when something on the way
// does not exist, NotProvable when folder or a folder on the way is a link.
EntryOutcome DeleteEntryBelow(const wchar_t* folder, const wchar_t* relative);
