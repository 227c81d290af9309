// Prints the reader's arguments for an uninstall report as the uninstaller builds them, so that
// the decoder of the report (app/tools/decode_report.py) and the format's document are checked
// against the program itself.
//
// Usage: ReportArguments.exe TOKEN [REASONS]
//   without REASONS the report is the silent run's (no reasons at all); an empty REASONS is a
//   windowed run with nothing ticked. Prints one line, UTF-8: -request-url <encoded address>.
// Usage: ReportArguments.exe --each
//   reads requests from the standard input, one a line in UTF-8: TOKEN, or TOKEN, a tab and
//   REASONS. Prints one line for each, in order. One run answers many requests: under an
//   emulator, starting the program is what costs.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/steps/uninstall_report.h"

namespace {

std::wstring Wide(const std::string& utf8)
{
    int size = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), (int)utf8.size(), nullptr, 0);
    std::wstring text(size, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), (int)utf8.size(), &text[0], size);
    return text;
}

bool PrintArguments(const wchar_t* token, const wchar_t* reasons)
{
    wchar_t* arguments = BuildReportArguments(token, reasons);
    if (!arguments) return false;
    std::wstring text = std::wstring(arguments) + L"\n";
    std::free(arguments);
    int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), (int)text.size(), nullptr, 0, nullptr, nullptr);
    std::string utf8(size, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), (int)text.size(), &utf8[0], size, nullptr, nullptr);
    std::fwrite(utf8.data(), 1, utf8.size(), stdout);
    return true;
}

int EachRequestOfTheInput()
{
    std::string input;
    char chunk[4096];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, stdin)) > 0) input.append(chunk, n);
    size_t start = 0;
    while (start < input.size()) {
        size_t end = input.find('\n', start);
        if (end == std::string::npos) end = input.size();
        std::string line = input.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        size_t tab = line.find('\t');
        std::wstring token = Wide(line.substr(0, tab));
        std::wstring reasons = tab == std::string::npos ? L"" : Wide(line.substr(tab + 1));
        if (!PrintArguments(token.c_str(), tab == std::string::npos ? nullptr : reasons.c_str())) return 1;
    }
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc == 2 && !wcscmp(argv[1], L"--each")) return EachRequestOfTheInput();
    if (argc < 2 || argc > 3) {
        std::fputs("usage: ReportArguments.exe TOKEN [REASONS] | --each (requests on the input)\n", stderr);
        return 2;
    }
    return PrintArguments(argv[1], argc > 2 ? argv[2] : nullptr) ? 0 : 1;
}
