#pragma once
// Entries of a folder tree opened as themselves, each relative to its folder's handle by its name
// alone and proven through its own handle to be the entry that folder's handle listed: no link
// (reparse point) on the way is followed, a folder above an entry that is swapped for a link
// after the listing leads nowhere (the open starts at the folder's handle, not at a path), and a
// deletion through such a handle reaches only that entry. Names reach the file system as they
// are listed, so a trailing dot or blank, a reserved name (CON, AUX.txt) or a path past MAX_PATH
// names only itself. Only a walk's top folder is opened by its path, in the "\\?\" form.
#include <windows.h>

#include <string>
#include <vector>

#include "base/win/handles.h"

// What happened to one entry, for callers that report item by item.
enum class EntryOutcome {
    Deleted,
    Missing,      // there was nothing by that name
    NotEmpty,     // a folder that still holds something
    Failed,       // the system refused (sharing, read-only, access): logged with its error
    NotProvable,  // not provably the listed entry, or a link that cannot be opened as itself: left
};

// How a walk's top folder that is itself a link is met.
enum class TopLink {
    NotEntered,  // left alone: the rule for trees deleted whole
    Followed,    // entered through the link: for a single named entry the caller may reach so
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

// A folder opened as itself, with the path its entries are named by in logs and records.
class PinnedFolder {
public:
    PinnedFolder() = default;
    PinnedFolder(PinnedFolder&&) = default;
    PinnedFolder& operator=(PinnedFolder&&) = default;

    bool ok() const { return static_cast<bool>(m_handle); }
    HANDLE handle() const { return m_handle.get(); }
    const std::wstring& path() const { return m_path; }
    // False on a volume without reparse points (FAT): no link can be swapped in there, and its
    // listings carry no file ids.
    bool linksPossible() const { return m_linksPossible; }

    // The top of a walk: false (logged) when it is missing, not a folder, or itself a link that
    // is not to be entered. Links above it do not matter: its own handle is the anchor.
    bool OpenTop(const wchar_t* folder, TopLink link = TopLink::NotEntered);
    // A folder entry of parent, opened relative to parent's handle and proven to be that entry.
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
    bool m_linksPossible = true;
};

// Deletes a file entry of parent, or a link entry itself (never what it points to).
EntryOutcome DeleteListedEntry(const PinnedFolder& parent, const ListedEntry& entry);
// Deletes the file (or link) at relative ("name" or "sub\\name") below folder, each folder on
// the way found in its parent's listing and opened as itself: Missing when something on the way
// does not exist, NotProvable when a folder on the way is a link, or folder is one not to be
// entered.
EntryOutcome DeleteEntryBelow(const wchar_t* folder, const wchar_t* relative, TopLink link = TopLink::NotEntered);

// For tests: what a walk meets that the test machine cannot show by itself.
struct WalkSeams {
    // Called after each folder's listing, before any of its entries is opened: the moment at
    // which a program could swap a folder above the entries for a link.
    void (*listed)(const std::wstring& folder) = nullptr;
    // Every volume behaves as FAT does: no file ids in listings, no reparse points.
    bool noFileIds = false;
};
WalkSeams& WalkSeamsForTesting();
