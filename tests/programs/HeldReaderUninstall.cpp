// The Windows side of the test that an installed file held open goes at the next restart
// (tests/app/steps/restart_removal_test.sh drives it from the host, which makes the installation
// folder administrators-only and restarts the prefix). Run it only inside a private Wine prefix.
//
// Usage: HeldReaderUninstall.exe uninstall|after-restart|clean INSTALL_DIR [LOG]
//   uninstall      lays out the sample installation in INSTALL_DIR and gives its folders to the
//                  host's user nobody (administrators-only, as Program Files), starts
//                  INSTALL_DIR\Lumora.exe so that it stays open, runs the installed
//                  Uninstaller.exe /s /wait /log LOG from another folder and checks what it
//                  returns, what is left and what the log says
//   after-restart  checks that nothing of the installation is left
//   clean          removes what the layout left and puts the registry back
// Prints what differs from the expectation; exit code 0 when nothing does.
#include <windows.h>
#include <shlwapi.h>
#include <tlhelp32.h>

#include <string>
#include <vector>

#include "tests/support/host_links.h"
#include "tests/support/restart_operations.h"
#include "tests/support/sample_run.h"
#include "tests/support/test_env.h"

namespace {

using sample::Expect;
using sample::Print;

std::wstring LastLine(const std::wstring& text)
{
    size_t end = text.find_last_not_of(L"\r\n");
    if (end == std::wstring::npos) return {};
    size_t start = text.find_last_of(L'\n', end);
    return text.substr(start == std::wstring::npos ? 0 : start + 1, end + 1 - (start == std::wstring::npos ? 0 : start + 1));
}

// Starts the installed reader so that it stays open, as a user's reader with a document.
bool StartReaderThatStays(const std::wstring& reader)
{
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    std::wstring line = L"\"" + reader + L"\" --stay";
    if (!CreateProcessW(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, L"C:\\", &startup, &info)) return false;
    // Its file is held once the process has its modules.
    for (int i = 0; i < 400; ++i) {
        HANDLE modules = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, info.dwProcessId);
        MODULEENTRY32W module{};
        module.dwSize = sizeof module;
        bool ready = modules != INVALID_HANDLE_VALUE && Module32FirstW(modules, &module);
        if (modules != INVALID_HANDLE_VALUE) CloseHandle(modules);
        if (ready) break;
        Sleep(25);
    }
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    return true;
}

int Uninstall(sample::SampleInstallation& installation, const std::wstring& logPath)
{
    std::wstring error;
    if (!installation.LayOut(&error)) {
        Print(L"Could not lay out the sample installation: " + error);
        return 2;
    }
    if (!MakeAdministratorsOnly(installation.InstallDir())) {
        Print(L"Could not make the installation folder administrators-only.");
        return 2;
    }
    DeleteFileW(logPath.c_str());
    Expect(StartReaderThatStays(installation.InstalledReader()), L"the reader could be started");

    std::wstring line = L"\"" + installation.InstalledUninstaller() + L"\" /s /wait /log \"" + logPath + L"\"";
    Print(L"Running " + line);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, L"C:\\", &startup, &process)) {
        Print(L"Could not start the uninstaller.");
        return 2;
    }
    DWORD waited = WaitForSingleObject(process.hProcess, 300000);
    DWORD exitCode = 0;
    GetExitCodeProcess(process.hProcess, &exitCode);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    // Taken the moment the command has returned.
    std::vector<std::wstring> left = installation.Mismatches();
    bool copyRunning = sample::ProgramRunning(L"orv~inst.exe");

    Expect(waited == WAIT_OBJECT_0, L"the command returned");
    Print(L"The command returned " + std::to_wstring(exitCode));
    Expect(exitCode == 3010, L"exit code 3010 (something goes at the next restart), not " + std::to_wstring(exitCode));
    Expect(!copyRunning, L"the temporary copy has ended when the command returns");
    Expect(sample::ProgramRunning(L"Lumora.exe"), L"the reader still runs");
    for (const std::wstring& mismatch : left) {
        bool heldOrItsFolder = mismatch.find(installation.InstalledReader()) != std::wstring::npos ||
                               mismatch.find(L"folder " + installation.InstallDir() + L":") != std::wstring::npos;
        Expect(heldOrItsFolder, L"only the held file and its folder are left, not: " + mismatch);
    }
    Expect(PendingAtRestart(installation.InstalledReader()), L"Lumora.exe is scheduled for the next restart");
    Expect(PendingAtRestart(installation.InstallDir()), L"the installation folder is scheduled for the next restart");

    std::wstring log = ReadUtf8TextFile(logPath);
    Expect(log.find(L"Scheduled for the next restart: file " + installation.InstalledReader() + L" (in use: ") !=
               std::wstring::npos,
           L"the log names Lumora.exe as scheduled:\n" + log);
    Expect(log.find(L"Scheduled for the next restart: folder " + installation.InstallDir() + L" (") != std::wstring::npos,
           L"the log names the installation folder as scheduled");
    std::wstring last = LastLine(log);
    Expect(last.find(L"Summary: removed ") != std::wstring::npos &&
               last.find(L", scheduled 2, failed 0; exit code 3010") != std::wstring::npos,
           L"the last line sums up the run: " + last);
    Print(L"Last line of the log: " + last);
    return sample::Problems() ? 1 : 0;
}

// Everything else was gone before the restart; the restart takes the held file and its folder.
int AfterRestart(sample::SampleInstallation& installation)
{
    Expect(GetFileAttributesW(installation.InstallDir().c_str()) == INVALID_FILE_ATTRIBUTES,
           L"the installation folder is gone after the restart");
    Expect(!PendingAtRestart(installation.InstalledReader()), L"nothing of the installation is pending any more");
    return sample::Problems() ? 1 : 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc < 3) {
        Print(L"usage: HeldReaderUninstall.exe uninstall|after-restart|clean INSTALL_DIR [LOG]");
        return 2;
    }
    const std::wstring mode = argv[1];
    sample::Options options;
    options.installDir = argv[2];
    options.readerSource = sample::BesideThisProgram(L"Lumora.exe");
    options.uninstallerSource = sample::BesideThisProgram(L"Uninstaller.exe");
    sample::SampleInstallation installation(options);
    if (mode == L"uninstall" && argc > 3) return Uninstall(installation, argv[3]);
    if (mode == L"after-restart") return AfterRestart(installation);
    if (mode == L"clean") {
        installation.Clean();
        return 0;
    }
    Print(L"unknown mode " + mode);
    return 2;
}
