/*
 * Reads arguments one at a time from a moving cursor: leading white space is skipped, each
 * unescaped quote flips the grouping state without being copied, and a backslash run is resolved
 * one unit at a time as the loop reaches it. SplitCommandLine repeats that read until it returns
 * null.
 */
#include "base/text/command_line.h"

#include <cstdlib>
#include <cwctype>

wchar_t* NextCommandLineArgument(const wchar_t** cursor, const wchar_t** afterLiteralQuote)
{
    if (afterLiteralQuote) *afterLiteralQuote = nullptr;
    const wchar_t* p = *cursor;
    if (!p) return nullptr;
    while (*p && std::iswspace(*p)) ++p;
    if (!*p) {
        *cursor = p;
        return nullptr;
    }
    WStrBuilder argument(130);
    bool inQuotes = false;
    for (; *p; ++p) {
        if (*p == L'"') {
            inQuotes = !inQuotes;
        } else if (!inQuotes && std::iswspace(*p)) {
            break;
        } else if (*p == L'\\') {
            const wchar_t* runEnd = p + 1;
            while (*runEnd == L'\\') ++runEnd;
            // Only a run ending at a quote halves: two backslashes and a quote give one backslash
            // and a grouping quote, one backslash and a quote give a literal quote.
            if (*runEnd == L'"') {
                // Drop this backslash and copy the unit after it (a backslash or the quote).
                ++p;
                argument.AppendChar(*p);
                if (*p == L'"' && afterLiteralQuote && !*afterLiteralQuote) *afterLiteralQuote = p + 1;
            } else {
                argument.AppendChar(L'\\');
            }
        } else {
            argument.AppendChar(*p);
        }
    }
    *cursor = p;
    wchar_t* text = argument.Detach();
    if (!text) TerminateOutOfMemory();  // an argument must never be dropped silently
    return text;
}

void SplitCommandLine(const wchar_t* commandLine, WStrList& list)
{
    const wchar_t* cursor = commandLine;
    while (wchar_t* argument = NextCommandLineArgument(&cursor)) list.Append(argument);
}
