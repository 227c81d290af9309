#pragma once
// Decoder of the uninstall report's encoding (the reader application's side), for tests.
#include <string>

// The 64 symbols, index for index.
extern const char kReportSymbols[65];

// Decodes text made of the report symbols with '=' padding. False for a length that is not a
// multiple of four, a foreign character or misplaced padding.
bool Decode64(const std::string& text, std::string* bytes);
