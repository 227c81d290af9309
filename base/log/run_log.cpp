#include "base/log/run_log.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "base/log/debug_log.h"
#include "base/text/format.h"
#include "base/text/paths.h"
#include "base/text/str_list.h"
#include "base/text/strings.h"
#include "base/win/admin_security.h"
#include "base/win/handles.h"

namespace {

// The worker thread records items while the main thread may log: one lock around the handle.
SRWLOCK g_lock = SRWLOCK_INIT;
HANDLE g_file = INVALID_HANDLE_VALUE;

std::atomic<uint32_t> g_counts[5];

const wchar_t* OutcomeName(ItemOutcome outcome)
{
    switch (outcome) {
    case ItemOutcome::Removed: return L"Removed";
    case ItemOutcome::Restored: return L"Restored";
    case ItemOutcome::Kept: return L"Kept";
    case ItemOutcome::Scheduled: return L"Scheduled for the next restart";
    case ItemOutcome::Failed: return L"Failed";
    }
    return L"?";
}

// "<timestamp> <text>\r\n", every control character of text escaped: the line break at its end is
// the only one.
wchar_t* EscapedLine(const wchar_t* text)
{
    UniqueWStr timestamp(FormatTimestamp());
    if (!timestamp) return nullptr;
    WStrBuilder line;
    line.Append(timestamp.get());
    line.AppendChar(L' ');
    for (const wchar_t* c = text; *c; ++c) {
        if (*c == L'\r') line.Append(L"\\r");
        else if (*c == L'\n') line.Append(L"\\n");
        else if (*c == L'\t') line.Append(L"\\t");
        else if (*c < 0x20 || *c == 0x7f || (*c >= 0x80 && *c < 0xa0) || *c == 0x2028 || *c == 0x2029)
            line.AppendFormat(L"\\x%02X", static_cast<unsigned>(*c));
        else line.AppendChar(*c);
    }
    line.Append(L"\r\n");
    return line.Detach();
}

void WriteUtf8Line(const wchar_t* text)
{
    UniqueWStr line(EscapedLine(text));
    UniqueStr utf8(line ? ToMultiByte(line.get(), CP_UTF8) : nullptr);
    if (!utf8) return;
    AcquireSRWLockExclusive(&g_lock);
    if (g_file != INVALID_HANDLE_VALUE) {
        DWORD written = 0;
        // One write per line: a reader following the file never sees half a line of ours.
        WriteFile(g_file, utf8.get(), static_cast<DWORD>(std::strlen(utf8.get())), &written, nullptr);
    }
    ReleaseSRWLockExclusive(&g_lock);
}

}  // namespace

namespace {

constexpr DWORD kLogAccess = FILE_APPEND_DATA | FILE_READ_ATTRIBUTES | READ_CONTROL | SYNCHRONIZE;
constexpr DWORD kLogSharing = FILE_SHARE_READ | FILE_SHARE_WRITE;

void RefuseLog(const wchar_t* path, const wchar_t* why)
{
    DebugLog(L"The log %s is refused: %s; the run goes on without it", path, why);
}

// The path as the file system names what the handle opened: after the volume ("C:", "\\?\C:",
// the share's "\\server") of a full path.
const wchar_t* PathAfterVolume(const wchar_t* path)
{
    if (!wcsncmp(path, L"\\\\?\\UNC\\", 8)) return path + 7;
    if (!wcsncmp(path, L"\\\\?\\", 4)) path += 4;
    else if (!wcsncmp(path, L"\\\\", 2)) return path + 1;
    return path[0] && path[1] == L':' ? path + 2 : path;
}

// True when the open file is the one its path names, not one a link on the way led to (a system
// that follows a link it was asked to open as itself, as Wine does for links to files, names
// the target here).
bool OpenedWhereNamed(HANDLE file, const wchar_t* path)
{
    const DWORD bytes = sizeof(FILE_NAME_INFO) + 2 * 32768;
    UniqueHeap<FILE_NAME_INFO> name(static_cast<FILE_NAME_INFO*>(malloc(bytes)));
    if (!name || !GetFileInformationByHandleEx(file, FileNameInfo, name.get(), bytes)) return false;
    const wchar_t* expected = PathAfterVolume(path);
    return CompareStringOrdinal(name->FileName, static_cast<int>(name->FileNameLength / sizeof(wchar_t)), expected, -1,
                                TRUE) == CSTR_EQUAL;
}

RunLogSeams g_seams;

// A link is opened as itself (FILE_FLAG_OPEN_REPARSE_POINT) and then refused below. A file is
// created only as a new one (CREATE_NEW), which never follows a link that leads nowhere yet;
// *created tells whether this open made it. A file made here is shared for deletion too, so that
// when it is refused after all it can be deleted through a handle of its own (the other process
// of a hand-over opens the file without asking to delete it: no conflict).
HANDLE OpenLogFile(const wchar_t* path, RunLogAccess access, bool* created)
{
    *created = false;
    const DWORD flags = FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT;
    AdministratorsOnlySecurity adminSecurity(false);
    SECURITY_ATTRIBUTES* security = nullptr;
    if (access == RunLogAccess::AdministratorsOnly) {
        security = adminSecurity.attributes();
        if (!security) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return INVALID_HANDLE_VALUE;
        }
    }
    // The other process of a hand-over may create the file in between: then it is opened.
    HANDLE file = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < 2; ++attempt) {
        file = CreateFileW(path, kLogAccess, kLogSharing, nullptr, OPEN_EXISTING, flags, nullptr);
        if (file != INVALID_HANDLE_VALUE) break;
        if (GetLastError() != ERROR_FILE_NOT_FOUND) return INVALID_HANDLE_VALUE;
        file = CreateFileW(path, kLogAccess, kLogSharing | FILE_SHARE_DELETE, security, CREATE_NEW, flags, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            *created = true;
            return file;  // made here: its owner is this process's
        }
        if (GetLastError() != ERROR_FILE_EXISTS) return INVALID_HANDLE_VALUE;
    }
    if (file == INVALID_HANDLE_VALUE) {
        // Neither there to open nor free to create: a link that leads nowhere yet.
        RefuseLog(path, L"its name is taken by something that is no file (a link that leads nowhere)");
        return nullptr;
    }
    if (access == RunLogAccess::CallersRights || IsOwnedByAdministrators(file)) return file;
    CloseHandle(file);
    RefuseLog(path, L"it is there already and its owner is neither Administrators nor SYSTEM");
    return nullptr;  // refused, and said so (no valid handle is null)
}

// Closes a refused log file; one this run created goes with it, deleted through a second handle
// of that very file (ReOpenFile looks up no path), so that nothing is left where a link on the
// path led it. A file that was there already is someone's: it stays as it was.
void CloseRefused(HANDLE file, bool created)
{
    if (created) {
        UniqueFile deleter(ReOpenFile(file, DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, 0));
        FILE_DISPOSITION_INFO disposition{TRUE};
        if (!deleter ||
            !SetFileInformationByHandle(deleter.get(), FileDispositionInfo, &disposition, sizeof disposition))
            DebugLog(L"The refused log file that this run created cannot be deleted (error %lu)", GetLastError());
    }
    CloseHandle(file);
}

void SinkWide(const wchar_t* message) { RunLogLine(message); }
void SinkNarrow(const char* message) { RunLogLineAnsi(message); }

}  // namespace

bool PathHasLink(const wchar_t* path)
{
    if (!path) return false;
    UniqueWStr part(WStrDup(path));
    if (!part) return true;  // cannot be told: the safe answer
    // Every prefix that ends before a separator, then the whole path: "C:", "C:\a", "C:\a\b.log".
    for (wchar_t* c = part.get();; ++c) {
        if (*c && !IsPathSeparator(*c)) continue;
        const wchar_t kept = *c;
        *c = 0;
        DWORD attributes = c > part.get() ? GetFileAttributesW(part.get()) : INVALID_FILE_ATTRIBUTES;
        *c = kept;
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) return true;
        if (!kept) return false;
    }
}

bool OpenRunLog(const wchar_t* path, RunLogAccess access)
{
    PreserveLastError keep;
    CloseRunLog();
    // Appending only: an earlier run's record stays above this one's. Both processes of a
    // hand-over append to the same file, each line with one write at its end.
    // Nothing is written through a link: one on the path could lead the elevated run's file
    // anywhere (into a folder only administrators may change, under a name of the user's choice).
    if (PathHasLink(path)) {
        RefuseLog(path, L"a part of its path is a link");
        return false;
    }
    if (g_seams.checked) g_seams.checked(path);
    bool created = false;
    HANDLE file = OpenLogFile(path, access, &created);
    if (!file) return false;
    if (file == INVALID_HANDLE_VALUE) {
        DWORD error = GetLastError();
        DebugLog(L"The log %s cannot be opened (error %lu); the run goes on without it", path, error);
        LogLastError(error);
        return false;
    }
    // The handle kept shares no deletion: while the run holds it, nobody can rename or delete
    // the file (a program that can delete children of its folder would otherwise swap what the
    // other process of a hand-over opens by the name). Opened before the checks, so that they
    // are made of the name that then stays; the first handle, which shares deletion when this
    // run created the file, stays open until they pass, to delete a refused file through. It
    // may read too, so that the other process's summary is read from this very file
    // (ReadSummaryWrittenAfter); writes through it still only append.
    if (g_seams.opened) g_seams.opened(path);
    HANDLE kept = ReOpenFile(file, kLogAccess | FILE_READ_DATA, kLogSharing, FILE_FLAG_OPEN_REPARSE_POINT);
    if (kept == INVALID_HANDLE_VALUE && GetLastError() == ERROR_ACCESS_DENIED)
        kept = ReOpenFile(file, kLogAccess, kLogSharing, FILE_FLAG_OPEN_REPARSE_POINT);
    if (kept == INVALID_HANDLE_VALUE) {
        DWORD error = GetLastError();
        CloseRefused(file, created);
        UniqueWStr why(FormatWStr(L"another program holds it open with the right to delete or rename it (error %lu)",
                                  error));
        RefuseLog(path, why ? why.get() : L"another program holds it open with the right to delete or rename it");
        return false;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(kept, &info) || (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) ||
        info.nNumberOfLinks > 1) {
        CloseHandle(kept);
        CloseRefused(file, created);
        DebugLog(L"The log %s cannot be opened: it is a link or has other names; the run goes on without it", path);
        return false;
    }
    if (!OpenedWhereNamed(kept, path)) {
        CloseHandle(kept);
        CloseRefused(file, created);
        RefuseLog(path, L"a part of its path is a link");
        return false;
    }
    CloseHandle(file);
    file = kept;
    AcquireSRWLockExclusive(&g_lock);
    g_file = file;
    ReleaseSRWLockExclusive(&g_lock);
    DebugLogSink sink;
    sink.wide = SinkWide;
    sink.narrow = SinkNarrow;
    SetDebugLogSink(sink);  // the record takes every line of the debug log
    return true;
}

RunLogSeams& RunLogSeamsForTesting() { return g_seams; }

void CloseRunLog()
{
    SetDebugLogSink({});
    AcquireSRWLockExclusive(&g_lock);
    HANDLE file = g_file;
    g_file = INVALID_HANDLE_VALUE;
    ReleaseSRWLockExclusive(&g_lock);
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
}

bool RunLogIsOpen()
{
    AcquireSRWLockShared(&g_lock);
    bool open = g_file != INVALID_HANDLE_VALUE;
    ReleaseSRWLockShared(&g_lock);
    return open;
}

void RunLogLine(const wchar_t* text)
{
    if (!text || !RunLogIsOpen()) return;
    PreserveLastError keep;
    // The debug log's own lines end in a line feed: one line of the file each.
    size_t length = WStrLength(text);
    while (length > 0 && (text[length - 1] == L'\n' || text[length - 1] == L'\r')) --length;
    UniqueWStr trimmed(WStrDupN(text, length));
    if (trimmed) WriteUtf8Line(trimmed.get());
}

void RunLogLineAnsi(const char* text)
{
    if (!text || !RunLogIsOpen()) return;
    PreserveLastError keep;
    UniqueWStr wide(ToWide(text, CP_ACP));
    RunLogLine(wide.get());
}

const wchar_t* ShownPath(const wchar_t* path)
{
    if (path && !wcsncmp(path, L"\\\\?\\", 4) && wcsncmp(path + 4, L"UNC\\", 4)) return path + 4;
    return path;
}

wchar_t* SystemErrorText(DWORD error)
{
    wchar_t* text = nullptr;
    DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                      FORMAT_MESSAGE_IGNORE_INSERTS,
                                  nullptr, error, LANG_USER_DEFAULT, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    UniqueLocal owner(text);
    if (length == 0 || !text) return FormatWStr(L"error %lu", error);
    while (length > 0 && (text[length - 1] == L'\n' || text[length - 1] == L'\r' || text[length - 1] == L' ')) --length;
    return FormatWStr(L"%s (error %lu)", UniqueWStr(WStrDupN(text, length)).get(), error);
}

void RecordItem(ItemOutcome outcome, const wchar_t* what, const wchar_t* detail)
{
    g_counts[static_cast<int>(outcome)].fetch_add(1);
    if (!RunLogIsOpen()) return;
    PreserveLastError keep;
    UniqueWStr line(detail && detail[0] ? FormatWStr(L"%s: %s (%s)", OutcomeName(outcome), what, detail)
                                        : FormatWStr(L"%s: %s", OutcomeName(outcome), what));
    if (line) WriteUtf8Line(line.get());
}

void RecordItemFailure(const wchar_t* what, DWORD error)
{
    if (error == 0) error = GetLastError();
    PreserveLastError keep;
    UniqueWStr text(SystemErrorText(error));
    RecordItem(ItemOutcome::Failed, what, text.get());
}

ItemCounts CountedItems()
{
    ItemCounts counts;
    counts.removed = g_counts[static_cast<int>(ItemOutcome::Removed)].load();
    counts.restored = g_counts[static_cast<int>(ItemOutcome::Restored)].load();
    counts.kept = g_counts[static_cast<int>(ItemOutcome::Kept)].load();
    counts.scheduled = g_counts[static_cast<int>(ItemOutcome::Scheduled)].load();
    counts.failed = g_counts[static_cast<int>(ItemOutcome::Failed)].load();
    return counts;
}

void ResetItemCounts()
{
    for (auto& count : g_counts) count.store(0);
}

void RunLogSummary(const ItemCounts& counts, int exitCode)
{
    UniqueWStr line(FormatWStr(L"Summary: removed %u, restored %u, kept %u, scheduled %u, failed %u; exit code %d",
                               counts.removed, counts.restored, counts.kept, counts.scheduled, counts.failed,
                               exitCode));
    RunLogLine(line.get());
}

namespace {
// Steps over text at *at; false when *at does not start with it.
bool SkipText(const char** at, const char* text)
{
    size_t length = std::strlen(text);
    if (std::strncmp(*at, text, length) != 0) return false;
    *at += length;
    return true;
}

// Reads a decimal number of 32 bits at *at; false when there is none.
bool ReadNumber(const char** at, unsigned* value)
{
    if (**at < '0' || **at > '9') return false;
    uint64_t number = 0;
    for (; **at >= '0' && **at <= '9'; ++*at) {
        number = number * 10 + static_cast<unsigned>(**at - '0');
        if (number > 0xFFFFFFFFu) return false;
    }
    *value = static_cast<unsigned>(number);
    return true;
}
}  // namespace

// Read by hand: sscanf would bring the C library's whole scanner and its floating-point reader
// (about 30 KiB) into the program for this one line.
bool ParseSummaryLine(const char* line, ItemCounts* counts)
{
    // The line's own message only: "Summary: ..." or "<timestamp> Summary: ...". The same words
    // inside another event (a value that was logged) are no summary.
    const size_t kTimestampLength = 23;  // "yyyy-mm-dd hh:mm:ss.mmm"
    if (!line) return false;
    const char* summary = line;
    if (std::strncmp(summary, "Summary: ", 9) && std::strlen(line) > kTimestampLength &&
        line[kTimestampLength] == ' ' && line[4] == '-' && line[10] == ' ')
        summary = line + kTimestampLength + 1;
    if (std::strncmp(summary, "Summary: removed ", 17)) return false;
    const char* at = summary;
    const char* const labels[] = {"Summary: removed ", ", restored ", ", kept ", ", scheduled ", ", failed "};
    unsigned values[5] = {};
    for (int i = 0; i < 5; ++i)
        if (!SkipText(&at, labels[i]) || !ReadNumber(&at, &values[i])) return false;
    unsigned exitCode = 0;
    if (!SkipText(&at, "; exit code ")) return false;
    if (*at == '-') ++at;
    if (!ReadNumber(&at, &exitCode)) return false;
    *counts = ItemCounts{values[0], values[1], values[2], values[3], values[4]};
    return true;
}

uint64_t RunLogSize()
{
    AcquireSRWLockShared(&g_lock);
    LARGE_INTEGER size{};
    bool known = g_file != INVALID_HANDLE_VALUE && GetFileSizeEx(g_file, &size);
    ReleaseSRWLockShared(&g_lock);
    return known ? static_cast<uint64_t>(size.QuadPart) : 0;
}

namespace {
// What the open file holds after offset, read by position through the handle; null when there
// is nothing after it or it cannot be read (the last error tells).
char* ReadAfter(HANDLE file, uint64_t offset)
{
    SetLastError(ERROR_SUCCESS);
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file, &size) || static_cast<uint64_t>(size.QuadPart) <= offset) return nullptr;
    uint64_t length = static_cast<uint64_t>(size.QuadPart) - offset;
    if (length > 64u * 1024 * 1024) return nullptr;  // far more than any run writes
    UniqueStr text(static_cast<char*>(malloc(static_cast<size_t>(length) + 1)));
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD read = 0;
    if (!text || !ReadFile(file, text.get(), static_cast<DWORD>(length), &read, &at)) return nullptr;
    text.get()[read] = 0;
    return text.release();
}
}  // namespace

bool ReadSummaryWrittenAfter(uint64_t offset, ItemCounts* counts)
{
    // The very file this process holds open (since before the copy started, which appended to
    // it), read through its own handle: no path is looked up again, so a name pointed elsewhere
    // since (a link, another file, a folder on the way swapped) is never read with this
    // process's rights. Where the run could open it only to append (the rights it was opened
    // with did not read it), there is no summary to take: it is not read with other rights.
    AcquireSRWLockExclusive(&g_lock);
    UniqueStr text;
    if (g_file != INVALID_HANDLE_VALUE) text.reset(ReadAfter(g_file, offset));
    ReleaseSRWLockExclusive(&g_lock);
    if (!text) return false;
    // The last summary line after offset is the one the other process wrote last.
    bool found = false;
    for (char* line = text.get(); line && *line;) {
        char* end = std::strchr(line, '\n');
        if (end) *end = 0;
        ItemCounts parsed;
        if (ParseSummaryLine(line, &parsed)) {
            *counts = parsed;
            found = true;
        }
        line = end ? end + 1 : nullptr;
    }
    return found;
}
