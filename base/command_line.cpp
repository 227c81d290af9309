/*
 * Walks the line once, one argument at a time, copying characters into a reused builder and
 * detaching each finished argument into the list.
 */
#include "base/command_line.h"

#include <cstdlib>
#include <cwctype>

void SplitCommandLine(const wchar_t* commandLine, WStrList& list)
{
    if (!commandLine) return;
    WStrBuilder argument(130);
    const wchar_t* p = commandLine;
    for (;;) {
        while (*p && std::iswspace(*p)) ++p;
        if (!*p) break;
        bool inQuotes = false;
        for (; *p; ++p) {
            if (*p == L'"') {
                inQuotes = !inQuotes;
            } else if (!inQuotes && std::iswspace(*p)) {
                break;
            } else if (*p == L'\\') {
                const wchar_t* runEnd = p + 1;
                while (*runEnd == L'\\') ++runEnd;
                if (*runEnd == L'"') {
                    // Drop this backslash and copy the unit after it (a backslash or the quote).
                    ++p;
                    argument.AppendChar(*p);
                } else {
                    argument.AppendChar(L'\\');
                }
            } else {
                argument.AppendChar(*p);
            }
        }
        // Detaching hands the finished text to the list, and the same builder then collects the
        // next argument.
        wchar_t* text = argument.Detach();
        if (!text) TerminateOutOfMemory();  // an argument must never be dropped silently
        list.Append(text);
    }
}
