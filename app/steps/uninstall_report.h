#pragma once
// The uninstall report: the user's token, the ticked reasons and the version, handed to the
// reader application as a doubly encoded address on the report server for it to request.
#include <windows.h>

// "<roaming application data>\Lumora\Lumora.key" (both folders created when missing), or
// null. Caller frees.
wchar_t* GetReportTokenPath();
// The reader's arguments for a token (ANSI text) and the reasons (null in a silent run):
// -request-url <Encode64 of the UTF-8 address "<base>/api/client_api2.php?lumora=<Encode64 of
// the ANSI request text>">. Null when memory is exhausted. Caller frees.
wchar_t* BuildReportArguments(const wchar_t* token, const wchar_t* reasons);
// How long the uninstall waits for the reader to deliver the report and end: the installed
// files it runs from go only afterwards, but a reader that hangs must not hold the uninstall.
constexpr DWORD kReaderWaitMilliseconds = 3 * 60 * 1000;
// Replaces the bound for this process (0 puts kReaderWaitMilliseconds back): a test's seam.
void SetReaderWaitMilliseconds(DWORD milliseconds);
// When the token file holds a token: starts the reader with the report, with the desktop user's
// token (RunDesktopUser) and in the installation folder, and waits until it has ended, at most
// the reader wait bound. The token is read as the desktop user. Nothing happens without a
// token, a reader or a desktop user.
void SendUninstallReport();
