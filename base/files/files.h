#pragma once
// File-system operations the uninstall rests on. Failures are reported only through results
// (null, false, INVALID_HANDLE_VALUE, kNoFileSize); nothing here writes to the debug log except
// the deletions' notes on entries they leave (with the system's error).
#include <windows.h>
#include <cstdint>

class WStrList;

constexpr uint64_t kNoFileSize = ~uint64_t(0);

// Shell folder (CSIDL_*): a user's folder is the run's desktop user's, from that user's token
// (RunDesktopUser), and null without a desktop user; an all-users one (CSIDL_COMMON_*) is the
// machine's. Null on failure. Caller frees.
wchar_t* GetKnownFolder(int csidl, bool create);
// Temporary folder with its trailing backslash, as the system gives it; null on failure or
// when it is 246 units or longer. Caller frees.
wchar_t* GetTempDir();
// GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING; INVALID_HANDLE_VALUE on failure.
HANDLE OpenFileForRead(const wchar_t* path);
bool FileExists(const wchar_t* path);  // null-safe; false for folders
bool DirExists(const wchar_t* path);   // null-safe
// Same file by identity (volume, index, size, times...), else by normalised text ignoring ASCII case.
bool IsSameFile(const wchar_t* first, const wchar_t* second);
// One level only: true when the folder exists afterwards.
bool EnsureDir(const wchar_t* path);
uint64_t GetFileSize64(const wchar_t* path);  // kNoFileSize when unknown
// Whole file plus three zero bytes (reads as narrow or UTF-16 text); null on failure. Caller frees.
char* ReadWholeFile(const wchar_t* path);
// Exactly byteCount bytes from the start of the file.
bool ReadFileExact(const wchar_t* path, void* buffer, DWORD byteCount);
// True when deleted or already missing; no retry, attributes untouched.
bool DeleteFileOrMissing(const wchar_t* path);
// Removes a link (reparse point) itself, never what it points to; false when it is not
// provably the link its folder lists (it is then left in place).
bool RemoveLinkOnly(const wchar_t* path);
// Empties folder recursively except files whose extension (".xdm") is in keep (null keeps
// nothing; exact and case-sensitive), adds the number of kept files to *keptCount, and removes
// each folder left empty, folder itself included. Every entry is opened as itself relative to its
// folder's handle, proven to be the entry that handle lists and deleted through its own handle
// (see base/files/pinned_entry.h): links (reparse points) are removed, never entered or followed, and a
// folder that is itself a link is left alone. False when folder is a link or cannot be listed.
// Every entry's fate (removed, kept with why, failed with the system's error) goes to the run's
// record (base/log/run_log.h).
bool DeleteTreeKeeping(const wchar_t* folder, const WStrList* keep, int* keptCount);
