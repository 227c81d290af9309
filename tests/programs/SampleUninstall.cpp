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

#include "../support/sample_installation.h"

namespace {

std::wstring Beside(const wchar_t* name)
{
    wchar_t self[MAX_PATH];
    DWORD n = GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring path(self, n);
    return path.substr(0, path.find_last_of(L'\\') + 1) + name;
}

void Print(const std::wstring& text)
{
    int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), (int)text.size(), nullptr, 0, nullptr, nullptr);
    std::string utf8(size, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), (int)text.size(), &utf8[0], size, nullptr, nullptr);
    std::fwrite(utf8.data(), 1, utf8.size(), stdout);
    std::fputc('\n', stdout);
}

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

std::string ReadAll(const std::wstring& path)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                              nullptr);
    std::string out;
    if (file == INVALID_HANDLE_VALUE) return out;
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got) out.append(buffer, got);
    CloseHandle(file);
    return out;
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    sample::Options options;
    options.readerSource = argc > 1 ? argv[1] : Beside(L"Lumora.exe");
    options.uninstallerSource = argc > 2 ? argv[2] : Beside(L"Uninstaller.exe");
    // The true version (GetVersionEx stops at 6.2 for a program without a manifest).
    OSVERSIONINFOEXW os{};
    os.dwOSVersionInfoSize = sizeof os;
    using RtlGetVersionFn = LONG(WINAPI*)(OSVERSIONINFOEXW*);
    auto rtlGetVersion = reinterpret_cast<RtlGetVersionFn>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "RtlGetVersion"));
    if (rtlGetVersion) rtlGetVersion(&os);
    options.windows8 = os.dwMajorVersion == 6 && os.dwMinorVersion == 2 && os.wServicePackMajor == 0;
    sample::SampleInstallation installation(options);

    std::wstring error;
    if (!installation.LayOut(&error)) {
        Print(L"Could not lay out the sample installation: " + error);
        return 2;
    }
    Print(L"Laid out a sample installation in " + installation.InstallDir() + L": " +
          std::to_wstring(installation.Items().size()) + L" files, folders, registry keys and values.");

    // The stand-in reader records what it is started with.
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    const std::wstring record = std::wstring(temp) + L"lumora-sample-reader.txt";
    DeleteFileW(record.c_str());
    SetEnvironmentVariableW(L"LUMORA_STANDIN_RECORD", record.c_str());

    std::wstring commandLine = L"\"" + installation.InstalledUninstaller() + L"\" /s";
    Print(L"Running " + commandLine);
    std::fflush(stdout);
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

    Print(L"\nRemoved (or restored):");
    for (const std::wstring& line : installation.StateLines(true)) Print(L"  - " + line);
    Print(L"\nKept:");
    for (const std::wstring& line : installation.StateLines(false)) Print(L"  + " + line);

    Print(L"\nThe reader was started for the uninstall report with:");
    std::string handed = ReadAll(record);
    std::fwrite(handed.data(), 1, handed.size(), stdout);
    if (handed.empty()) Print(L"  (nothing)");

    auto mismatches = installation.Mismatches();
    if (mismatches.empty()) {
        Print(L"\nEverything was removed or kept as intended.");
    } else {
        Print(L"\nNot as intended:");
        for (const std::wstring& line : mismatches) Print(L"  ! " + line);
    }
    return mismatches.empty() ? 0 : 1;
}
