#include <cstdlib>

#include "app/app_state.h"
#include "app/entry.h"
#include "base/command_line.h"
#include "base/str_list.h"
#include "base/strings.h"

void ParseCommandLine(const wchar_t* commandLine)
{
    WStrList args;
    SplitCommandLine(commandLine, args);
    // The first argument is the program's path.
    for (uint32_t i = 1; i < args.Count(); ++i) {
        const wchar_t* arg = args[i];
        if (arg[0] != L'-' && arg[0] != L'/') continue;
        const wchar_t* name = arg + 1;
        if (WStrEqualNoCase(name, L"s")) {
            g_app.silent = true;
        } else if (WStrEqualNoCase(name, L"h") || WStrEqualNoCase(name, L"help") || WStrEqualNoCase(name, L"?")) {
            g_app.showUsage = true;
        } else if (WStrEqualNoCase(name, L"d")) {
            if (i + 1 < args.Count()) {
                free(g_app.installDir);
                g_app.installDir = WStrDup(args[++i]);
            }
        } else if (WStrEqualNoCase(name, L"wait")) {
            g_app.wait = true;
        } else if (WStrEqualNoCase(name, L"log")) {
            // As /d: the next argument is the file, a later /log replaces an earlier one.
            if (i + 1 < args.Count()) {
                free(g_app.logFile);
                g_app.logFile = WStrDup(args[++i]);
            }
        }
    }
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

const wchar_t* OwnExePath()
{
    static wchar_t path[MAX_PATH];
    DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    // A path that did not fit comes back truncated; keep it terminated within 259 units.
    if (length >= MAX_PATH) length = MAX_PATH - 1;
    path[length] = L'\0';
    return path;
}
