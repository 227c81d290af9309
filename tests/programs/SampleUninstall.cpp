// The sample uninstall of scripts/run.sh: lays out a sample installation of the reader in the
// current Wine prefix, runs its Uninstaller.exe silently from the installation folder (as a user
// would, so it relaunches from a temporary copy), waits for it, and prints what was removed,
// what was kept, what the reader was handed for the report, and anything that did not turn out
// as intended. Run it only inside a private Wine prefix.
//
// Usage: SampleUninstall.exe [STAND_IN_READER [UNINSTALLER]]
//   (defaults: Lumora.exe and Uninstaller.exe beside this program)
// Exit code 0 when everything turned out as intended.
#include <windows.h>
#include <tlhelp32.h>

#include <cstdio>
#include <string>

#include "../support/sample_run.h"

namespace {

using sample::Print;

// Waits until no process of that name runs any more (the relaunched temporary copy).
void WaitForProgramsNamed(const wchar_t* name, DWORD timeoutMs)
{
    DWORD start = GetTickCount();
    for (;;) {
        bool running = false;
        HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
        PROCESSENTRY32W entry{};
        entry.dwSize = sizeof entry;
        if (snapshot != INVALID_HANDLE_VALUE && Process32FirstW(snapshot, &entry)) {
            do {
                if (!lstrcmpiW(entry.szExeFile, name)) running = true;
            } while (Process32NextW(snapshot, &entry));
        }
        if (snapshot != INVALID_HANDLE_VALUE) CloseHandle(snapshot);
        if (!running || GetTickCount() - start > timeoutMs) return;
        Sleep(100);
    }
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    sample::Options options;
    if (argc > 1) options.readerSource = argv[1];
    if (argc > 2) options.uninstallerSource = argv[2];
    options.windows8 = sample::RunningOnWindows8();
    sample::SampleRun run(options);
    if (!run.LayOut()) return 2;
    sample::SampleInstallation& installation = run.Installation();

    std::wstring commandLine = L"\"" + installation.InstalledUninstaller() + L"\" /s";
    Print(L"Running " + commandLine);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, installation.InstallDir().c_str(),
                        &startup, &process)) {
        Print(L"Could not start the uninstaller.");
        return 2;
    }
    WaitForSingleObject(process.hProcess, 120000);
    DWORD firstExit = 0;
    GetExitCodeProcess(process.hProcess, &firstExit);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    WaitForProgramsNamed(L"orv~inst.exe", 120000);
    Print(L"The uninstaller ended with exit code " + std::to_wstring(firstExit) +
          L" after starting its temporary copy, which has finished too.");

    run.PrintOutcome();
    const bool asIntended = run.PrintMismatches(L"\nNot as intended:");
    if (asIntended) Print(L"\nEverything was removed or kept as intended.");
    return asIntended ? 0 : 1;
}
