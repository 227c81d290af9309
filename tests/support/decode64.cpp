/*
 * Reverses the report encoding. Each group of four symbols gives four indexes from 0 to 63 in
 * kReportSymbols, which pack into 24 bits and up to three bytes. If decoding fails, bytes keeps
 * whatever earlier groups produced.
 */
#include "tests/support/decode64.h"

#include <cstring>

const char kReportSymbols[65] = "HeJd9acrFLORlU-5ykCPtZbszApuV3_w8n10vmW4QS6IfKjMgoTED7X2qNYiGxhB";

bool Decode64(const std::string& text, std::string* bytes)
{
    bytes->clear();
    if (text.size() % 4 != 0) return false;
    for (size_t i = 0; i < text.size(); i += 4) {
        bool last = i + 4 == text.size();
        int padding = 0;
        unsigned values[4] = {};
        for (int j = 0; j < 4; ++j) {
            char c = text[i + j];
            if (c == '=') {
                // Padding only in the last group, only in its last two places, only at its end.
                if (!last || j < 2) return false;
                ++padding;
                continue;
            }
            // strchr would match the array's terminator, so a NUL character is rejected here
            // first.
            if (padding || c == 0) return false;
            const char* at = std::strchr(kReportSymbols, c);
            if (!at) return false;
            values[j] = static_cast<unsigned>(at - kReportSymbols);
        }
        unsigned group = values[0] << 18 | values[1] << 12 | values[2] << 6 | values[3];
        bytes->push_back(static_cast<char>(group >> 16));
        // One '=' gives two bytes and two give one, as in "ab==", where only group >> 16 is kept.
        if (padding < 2) bytes->push_back(static_cast<char>(group >> 8 & 0xFF));
        if (padding < 1) bytes->push_back(static_cast<char>(group & 0xFF));
    }
    return true;
}
