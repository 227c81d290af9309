// The sample uninstall of scripts/run.sh: lays out a sample installation of the reader in the
// current Wine prefix, runs its Uninstaller.exe from the installation folder with the command of
// a deployment tool, "/s /wait /log <file>" (it relaunches from a temporary copy and returns when
// the uninstall is over), and prints its exit code, the log's summary line, what was removed,
// what was kept, what the reader was handed for the report, and anything that did not turn out
// as intended. Run it only inside a private Wine prefix.
//
// Usage: SampleUninstall.exe [STAND_IN_READER [UNINSTALLER]]
//   (defaults: Lumora.exe and Uninstaller.exe beside this program)
// Exit code 0 when everything turned out as intended (the uninstaller's exit code 0 included).
#include <windows.h>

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
        if (!sample::ProgramRunning(name) || GetTickCount() - start > timeoutMs) return;
        Sleep(100);
    }
}

// The last line of a UTF-8 file, or a note that there is none.
std::wstring LastLogLine(const std::wstring& path)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return L"(no log was written)";
    std::string bytes;
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got) bytes.append(buffer, got);
    CloseHandle(file);
    while (!bytes.empty() && (bytes.back() == '\n' || bytes.back() == '\r')) bytes.pop_back();
    size_t start = bytes.find_last_of('\n');
    std::string last = start == std::string::npos ? bytes : bytes.substr(start + 1);
    int size = MultiByteToWideChar(CP_UTF8, 0, last.data(), (int)last.size(), nullptr, 0);
    std::wstring wide(size, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, last.data(), (int)last.size(), &wide[0], size);
    return wide;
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

    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    const std::wstring logPath = std::wstring(temp) + L"lumora-uninstall.log";
    DeleteFileW(logPath.c_str());
    std::wstring commandLine = L"\"" + installation.InstalledUninstaller() + L"\" /s /wait /log \"" + logPath + L"\"";
    Print(L"Running " + commandLine);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    // Started from another folder, as a deployment tool starts it.
    if (!CreateProcessW(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, temp, &startup, &process)) {
        Print(L"Could not start the uninstaller.");
        return 2;
    }
    WaitForSingleObject(process.hProcess, 300000);
    DWORD exitCode = 0;
    GetExitCodeProcess(process.hProcess, &exitCode);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    // With /wait nothing is left running; a copy that still runs would be a fault shown below.
    WaitForProgramsNamed(L"orv~inst.exe", 120000);
    Print(L"The uninstaller returned exit code " + std::to_wstring(exitCode) +
          L" once the uninstall was over (0: everything removed or kept as intended).");
    Print(L"The log " + logPath + L" ends with:\n  " + LastLogLine(logPath));

    run.PrintOutcome();
    bool asIntended = run.PrintMismatches(L"\nNot as intended:");
    if (exitCode != 0) {
        Print(L"\nNot as intended: the exit code is " + std::to_wstring(exitCode) + L", not 0.");
        asIntended = false;
    }
    if (asIntended) Print(L"\nEverything was removed or kept as intended.");
    return asIntended ? 0 : 1;
}
