#pragma once
// Encodes bytes in the layout of Base64 (three bytes to four symbols, '=' for each missing byte
// of the last group) with the program's own URL-safe symbol table, which the reader application
// uses to decode the uninstall report.
#include <cstddef>

// New narrow heap string (free it), empty for length 0; null when memory is exhausted or data is
// null with a non-zero length.
char* Encode64(const void* data, size_t length);
