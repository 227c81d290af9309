#pragma once
// The exit codes of a run started with /wait: those of the Windows Installer, which deployment
// tools already read. Without /wait a run keeps its old codes (0, or 1 after a silent run or a
// window that could not be opened).
#include "base/log/run_log.h"

constexpr int kExitSuccess = 0;           // everything removed or kept as intended
constexpr int kExitRestartRequired = 3010;  // as 0, but something goes only at the next restart
constexpr int kExitUserCancelled = 1602;  // the window was closed without uninstalling
constexpr int kExitFailed = 1603;         // something could neither be removed nor scheduled
constexpr int kExitNotInstalled = 1605;   // no installation was found

// Whether code is one of the results above (else the process crashed or was ended).
inline bool IsRunResult(unsigned long code)
{
    return code == kExitSuccess || code == kExitRestartRequired || code == kExitUserCancelled || code == kExitFailed ||
           code == kExitNotInstalled;
}

// The result of an uninstall that ran, from what became of its items. Without any of the
// installed files in the installation folder no installation was found (whatever else of the
// reader the run still removed), unless something failed or waits for the restart.
inline int UninstallExitCode(const ItemCounts& counts, bool installedFilesFound)
{
    if (counts.failed) return kExitFailed;
    if (counts.scheduled) return kExitRestartRequired;
    if (!installedFilesFound) return kExitNotInstalled;
    return kExitSuccess;
}
