// Prints the reader's arguments for an uninstall report as the uninstaller builds them, so that
// the decoder of the report (app/tools/decode_report.py) and the format's document are checked
// against the program itself.
//
// Usage: ReportArguments.exe TOKEN [REASONS]
//   without REASONS the report is the silent run's (no reasons at all); an empty REASONS is a
//   windowed run with nothing ticked. Prints one line, UTF-8: -request-url <encoded address>.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/uninstall_report.h"

int wmain(int argc, wchar_t** argv)
{
    if (argc < 2 || argc > 3) {
        std::fputs("usage: ReportArguments.exe TOKEN [REASONS]\n", stderr);
        return 2;
    }
    wchar_t* arguments = BuildReportArguments(argv[1], argc > 2 ? argv[2] : nullptr);
    if (!arguments) return 1;
    std::wstring text = std::wstring(arguments) + L"\n";
    std::free(arguments);
    int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), (int)text.size(), nullptr, 0, nullptr, nullptr);
    std::string utf8(size, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), (int)text.size(), &utf8[0], size, nullptr, nullptr);
    std::fwrite(utf8.data(), 1, utf8.size(), stdout);
    return 0;
}
