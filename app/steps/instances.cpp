/*
 * Ends running processes whose executable is a given file, comparing file identity rather than
 * names. TerminateInstances walks a process snapshot and hands each id to TerminateIfImage, which
 * checks the process's first module against the path before ending it.
 * TerminateInstancesOfInstallation picks whose rights do the ending, and ParentProcessId reads
 * this process's own snapshot entry.
 */
#include "app/steps/instances.h"

#include "app/run/app_state.h"
#include "base/files/files.h"
#include "base/identity/desktop_user.h"
#include "base/log/debug_log.h"
#include "base/text/paths.h"
#include "base/win/handles.h"

#include <tlhelp32.h>

bool TerminateIfImage(DWORD processId, const wchar_t* exePath)
{
    UniqueHandle process(OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ | PROCESS_TERMINATE, FALSE, processId));
    UniqueSnapshot modules(CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, processId));
    // A process this one cannot open or snapshot, such as another user's, is left running and not
    // counted.
    if (!process || !modules) return false;
    MODULEENTRY32W module{};
    module.dwSize = sizeof module;
    // The first module of a process is its executable.
    if (!Module32FirstW(modules.get(), &module)) return false;
    if (!IsSameFile(exePath, module.szExePath) || !TerminateProcess(process.get(), 0)) return false;
    // The wait's result is not checked: a process still running after 10 seconds counts as ended
    // all the same.
    WaitForSingleObject(process.get(), 10000);
    return true;
}

int TerminateInstances(const wchar_t* exePath, DWORD spareProcessId)
{
    UniqueSnapshot snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot) return -1;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    if (!Process32FirstW(snapshot.get(), &entry)) return -1;
    int count = 0;
    do {
        // In a do-while, continue jumps to the condition, so the spared entry still advances the
        // walk.
        if (spareProcessId && entry.th32ProcessID == spareProcessId) continue;
        if (TerminateIfImage(entry.th32ProcessID, exePath)) ++count;
    } while (Process32NextW(snapshot.get(), &entry));
    if (count > 0) {
        // Ended programs can leave stale buttons and icons behind.
        if (HWND taskbar = FindWindowW(L"Shell_TrayWnd", nullptr)) UpdateWindow(taskbar);
        UpdateWindow(GetDesktopWindow());
    }
    return count;
}

int TerminateInstancesOfInstallation(const wchar_t* exePath, DWORD spareProcessId)
{
    // Only a folder taken from the user's own entry needs that user's rights; otherwise the
    // process's rights serve.
    if (!g_app.installDirFromUserValue) return TerminateInstances(exePath, spareProcessId);
    DesktopUserScope user;
    if (!user.impersonating()) {
        DebugLog(L"No desktop user: no process of %s is ended, a folder only that user's entry names", exePath);
        return 0;
    }
    DebugLog(L"Processes of %s are ended with the desktop user's rights", exePath);
    return TerminateInstances(exePath, spareProcessId);
}

DWORD ParentProcessId()
{
    UniqueSnapshot snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot) return 0;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    const DWORD self = GetCurrentProcessId();
    // The walk stops at this process's own entry; without one the result is 0.
    for (BOOL more = Process32FirstW(snapshot.get(), &entry); more; more = Process32NextW(snapshot.get(), &entry))
        if (entry.th32ProcessID == self) return entry.th32ParentProcessID;
    return 0;
}
