#pragma once
// Splits a command line into arguments by the usual Windows rules: white space separates,
// quotes group, 2n backslashes before a quote give n backslashes, 2n+1 give n and a literal quote.
#include "base/text/str_list.h"

// Appends one new string per argument to list; nothing for a null line.
void SplitCommandLine(const wchar_t* commandLine, WStrList& list);

// Reads the argument at *cursor by the same rules and moves *cursor past it; null at the end of
// the line (or for a null line). When the argument holds a literal quote, *afterLiteralQuote
// (may be null; set to null otherwise) points just past the backslash and quote in the line that
// gave its first one. Caller frees.
wchar_t* NextCommandLineArgument(const wchar_t** cursor, const wchar_t** afterLiteralQuote = nullptr);
