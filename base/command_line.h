#pragma once
// Splits a command line into arguments by the usual Windows rules: white space separates,
// quotes group, 2n backslashes before a quote give n backslashes, 2n+1 give n and a literal quote.
#include "base/str_list.h"

// Appends one new string per argument to list; nothing for a null line.
void SplitCommandLine(const wchar_t* commandLine, WStrList& list);
