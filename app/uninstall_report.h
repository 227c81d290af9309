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
// How long the uninstall waits for the reader it started with the report: five minutes, far
// beyond a report request that gets an answer at all.
constexpr DWORD kReportReaderWaitMs = 5 * 60 * 1000;
// When the token file holds a token: starts the reader with the report and waits until it has
// ended, or at most waitMs. Nothing happens without a token or a reader.
void SendUninstallReport(DWORD waitMs = kReportReaderWaitMs);
// Waits up to waitMs for the reader's process; false (after logging that the run goes on) when
// it is still running then.
bool WaitForReportReader(HANDLE process, DWORD waitMs);
