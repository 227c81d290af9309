#include <cstdlib>
#include <cwchar>
#include <memory>

#include "app/entry.h"
#include "app/run/app_state.h"
#include "base/files/files.h"
#include "base/log/debug_log.h"
#include "base/text/command_line.h"
#include "base/text/format.h"
#include "base/text/str_list.h"
#include "base/text/strings.h"
#include "base/win/handles.h"

namespace {

// What the parser repaired, logged once the record of the run is open.
std::unique_ptr<WStrList> g_repairs;

void NoteRepair(wchar_t* text)
{
    if (!text) return;
    if (!g_repairs) g_repairs = std::make_unique<WStrList>();
    g_repairs->Append(text);
}

bool IsSwitch(const wchar_t* argument) { return argument && (argument[0] == L'-' || argument[0] == L'/'); }

// The value after /d or /log. A quote cannot be part of a file or folder name: in a value it
// only comes from a backslash that escaped the closing quote ("C:\Lumora\"), which glued the
// switches behind it onto the value. The value is cut at that quote and the line is read on
// from just after it, so those switches count as they were written. Null at the end of the line.
wchar_t* ReadSwitchValue(const wchar_t* switchArgument, const wchar_t** cursor)
{
    const wchar_t* afterQuote = nullptr;
    UniqueWStr value(NextCommandLineArgument(cursor, &afterQuote));
    if (!value || !afterQuote) return value.release();
    *std::wcschr(value.get(), L'"') = L'\0';
    *cursor = afterQuote;
    NoteRepair(FormatWStr(L"A backslash escaped the closing quote of %s: its value is taken as \"%s\", and what "
                          L"followed it as further switches",
                          switchArgument, value.get()));
    return value.release();
}

// An unquoted folder with blanks arrives in pieces (/d C:\Program Files\Lumora): the longest run
// of the pieces that follow (none a switch) that, joined with blanks, names an existing folder is
// taken with it. Without such a folder the pieces stay ignored, as any argument that is no switch.
wchar_t* JoinUnquotedFolder(const wchar_t* switchArgument, wchar_t* value, const wchar_t** cursor)
{
    UniqueWStr best(value);
    const wchar_t* bestCursor = *cursor;
    WStrBuilder joined;
    joined.Append(value);
    const wchar_t* next = *cursor;
    for (;;) {
        const wchar_t* afterQuote = nullptr;
        UniqueWStr piece(NextCommandLineArgument(&next, &afterQuote));
        if (!piece || IsSwitch(piece.get()) || afterQuote) break;
        joined.AppendChar(L' ');
        joined.Append(piece.get());
        if (DirExists(joined.Text())) {
            best.reset(WStrDup(joined.Text()));
            bestCursor = next;
        }
    }
    if (bestCursor != *cursor) {
        NoteRepair(FormatWStr(L"The folder of %s was given unquoted with blanks: it is taken as \"%s\", which exists",
                              switchArgument, best.get()));
        *cursor = bestCursor;
    }
    return best.release();
}

}  // namespace

void ParseCommandLine(const wchar_t* commandLine)
{
    g_repairs.reset();
    const wchar_t* cursor = commandLine;
    // The first argument is the program's path.
    free(NextCommandLineArgument(&cursor));
    while (UniqueWStr argument{NextCommandLineArgument(&cursor)}) {
        const wchar_t* arg = argument.get();
        if (!IsSwitch(arg)) continue;
        const wchar_t* name = arg + 1;
        if (WStrEqualNoCase(name, L"s")) {
            g_app.silent = true;
        } else if (WStrEqualNoCase(name, L"h") || WStrEqualNoCase(name, L"help") || WStrEqualNoCase(name, L"?")) {
            g_app.showUsage = true;
        } else if (WStrEqualNoCase(name, L"d")) {
            const wchar_t* valueStart = cursor;
            if (wchar_t* folder = ReadSwitchValue(arg, &cursor)) {
                // Only a value written without quotes can have lost its blanks.
                bool quoted = std::wmemchr(valueStart, L'"', static_cast<size_t>(cursor - valueStart)) != nullptr;
                if (!quoted && folder[0]) folder = JoinUnquotedFolder(arg, folder, &cursor);
                free(g_app.installDir);
                g_app.installDir = folder;
            }
        } else if (WStrEqualNoCase(name, L"wait")) {
            g_app.wait = true;
        } else if (WStrEqualNoCase(name, L"log")) {
            // As /d: the next argument is the file, a later /log replaces an earlier one.
            if (wchar_t* file = ReadSwitchValue(arg, &cursor)) {
                free(g_app.logFile);
                g_app.logFile = file;
            }
        } else if (WStrEqualNoCase(name, L"parked")) {
            // Given by the installed program that waits for its temporary copy: where its own
            // file, the installation's Uninstaller.exe, waits meanwhile.
            if (wchar_t* file = ReadSwitchValue(arg, &cursor)) {
                free(g_app.parkedUninstaller);
                g_app.parkedUninstaller = file;
            }
        }
    }
}

void LogCommandLineRepairs()
{
    if (!g_repairs) return;
    for (const wchar_t* repair : *g_repairs) DebugLog(L"%s", repair);
}

void ShowUsageBox()
{
    // Not translated: the usage text is for administrators scripting the uninstall.
    MessageBoxW(nullptr,
                L"uninstall.exe [/s][/d <path>]\n"
                L"    \n"
                L"    /s\tuninstalls Lumora silently (without user interaction).\n"
                L"    /d\tchanges the directory from where Lumora will be uninstalled.",
                L"Lumora Uninstaller Usage", MB_ICONINFORMATION);
}
