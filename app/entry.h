#pragma once
// The uninstaller's spine: the start-up and shutdown sequence, the command line, the usage
// box and the message loop.
#include <windows.h>

// The whole run; returns the process exit code (0 usage, relaunch or windowed; 1 silent run
// or a window that could not be opened; with /wait the result codes of app/run/exit_codes.h).
int UninstallerMain();

// Sets g_app.silent, g_app.showUsage, g_app.installDir, g_app.wait, g_app.logFile and
// g_app.parkedUninstaller from a command line. A /d or /log value holding a quote (a backslash
// escaped its closing quote) is cut there and the line is read on as switches after it; an
// unquoted /d folder whose blanks split it is joined again where the joined folder exists.
void ParseCommandLine(const wchar_t* commandLine);
// Logs what the last ParseCommandLine repaired (once the record of the run is open).
void LogCommandLineRepairs();

// Shows the untranslated usage box (no owner); returns when the user closes it.
void ShowUsageBox();

// The message loop of the windowed run: handles what is queued, sleeps until more is due;
// returns the quit code.
int RunMessageLoop();
