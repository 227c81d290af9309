#pragma once
// The record of a run that an administrator asked for with /log: a UTF-8 file with one line per
// event (every debug-log line, every item removed, restored, kept, scheduled or failed) and a
// summary line at the end. Without an open record nothing is written to disk; the item counts
// are kept either way, since the exit code of a waited-for run is made from them.
#include <windows.h>

#include <cstdint>

enum class ItemOutcome {
    Removed,
    Restored,   // a value put back as it was before the reader took it over
    Kept,       // left on purpose; the detail says why
    Scheduled,  // held open: removed at the next restart
    Failed,     // neither removed nor scheduled; the detail is the system's error text
};

struct ItemCounts {
    uint32_t removed = 0;
    uint32_t restored = 0;
    uint32_t kept = 0;
    uint32_t scheduled = 0;
    uint32_t failed = 0;
};

// How the record's file is opened.
enum class RunLogAccess {
    // With the calling thread's rights as they stand: in a folder the desktop user can change,
    // the caller impersonates that user.
    CallersRights,
    // Where only administrators can change the folder: a new file is created with access for
    // administrators and SYSTEM alone; a file that is there already is appended to only when
    // its owner is Administrators or SYSTEM (one a user made first could be read and forged).
    AdministratorsOnly,
};

// Opens (creating it when missing) the file at a full path for appending, shared for reading
// and for the appends of the other process of a hand-over, never for deletion: while the record
// is open, nobody can rename or delete the file (one that another program holds open with the
// right to is refused). Refused when any part of the path
// (a folder on it, or the file) is a link, and when the file has other names; a file this call
// created and then refused is deleted again. A file that cannot be opened changes nothing else:
// the reason goes to the debug log and false comes back.
// While the record is open it takes every line of the debug log.
bool OpenRunLog(const wchar_t* path, RunLogAccess access = RunLogAccess::CallersRights);
void CloseRunLog();
bool RunLogIsOpen();
// For tests: what a run meets that the test machine cannot time by itself.
struct RunLogSeams {
    // Called once the log's path was found free of links, before the file is opened: the moment
    // at which a program could swap a folder of the path for a link.
    void (*checked)(const wchar_t* path) = nullptr;
    // Called once the file is open, before the handle the run keeps (which shares no deletion) is
    // taken: the moment at which a program could open a file this run created to delete or
    // rename it.
    void (*opened)(const wchar_t* path) = nullptr;
};
RunLogSeams& RunLogSeamsForTesting();
// Appends "<local time> <text>" as one line (one write, so that the file can be followed while
// the run goes on). Control characters in the text are written as \r, \n, \t or \xNN, so that
// one line of the file is always one event (a value read from the user's registry cannot add a
// line of its own). Nothing happens without an open record.
void RunLogLine(const wchar_t* text);
// The same for narrow text in the ANSI code page (the system's error texts). A trailing line
// break is dropped, here and above.
void RunLogLineAnsi(const char* text);

// One item's fate, as "<Outcome>: <what>" or "<Outcome>: <what> (<detail>)"; counted always.
void RecordItem(ItemOutcome outcome, const wchar_t* what, const wchar_t* detail = nullptr);
// A failure with the system's text for error (0: the calling thread's last error).
void RecordItemFailure(const wchar_t* what, DWORD error = 0);
// True when a folder on path, or what path names, is a link (reparse point). Parts that do not
// exist are not links.
bool PathHasLink(const wchar_t* path);
// path without its "\\?\" prefix (which the walks build every path with), for people to read;
// a share's "\\?\UNC\" path is shown as it is.
const wchar_t* ShownPath(const wchar_t* path);
// A new heap string with the system's text for error, without its line break, or null.
wchar_t* SystemErrorText(DWORD error);

ItemCounts CountedItems();
void ResetItemCounts();
// The last line of a run: "Summary: removed N, restored N, kept N, scheduled N, failed N; exit code N".
void RunLogSummary(const ItemCounts& counts, int exitCode);
// Reads a summary line written in that form back (the hand-over repeats its copy's counts).
bool ParseSummaryLine(const char* line, ItemCounts* counts);
// The open record's size in bytes (0 without one).
uint64_t RunLogSize();
// The counts of the last summary line that the open record's file holds after offset (which
// another process, the temporary copy, wrote), read through the open record's own handle, not
// its path; false when there is none.
bool ReadSummaryWrittenAfter(uint64_t offset, ItemCounts* counts);
