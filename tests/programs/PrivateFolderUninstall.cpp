// The Windows side of the test that an elevated run keeps its temporary copy in a private folder
// (tests/app/run/private_folder_test.sh drives it from the host, in a copy of the prefix whose C:\,
// C:\windows and C:\windows\temp belong to another Unix user, and whose Wine server gives the
// folders a run makes there to that user too, as Windows makes an elevated run's folders the
// administrators'). Run it only inside such a private Wine prefix.
//
// Usage: PrivateFolderUninstall.exe uninstall|after-restart|clean LOG
//   uninstall      lays out the sample installation, runs the installed Uninstaller.exe
//                  /s /wait /log LOG from another folder and checks that the copy, the parked
//                  program and their restart deletions are in one new folder of the system's
//                  temporary folder, never in the user's profile; prints "PRIVATE <folder>"
//   after-restart  checks that nothing the run scheduled is left
//   clean          removes what the layout left and puts the registry back
// Prints what differs from the expectation; exit code 0 when nothing does.
#include <windows.h>
#include <shlwapi.h>

#include <string>
#include <vector>

#include "tests/support/restart_operations.h"
#include "tests/support/sample_run.h"
#include "tests/support/test_env.h"

namespace {

using sample::Expect;
using sample::Print;

std::wstring Lower(std::wstring text)
{
    CharLowerBuffW(&text[0], (DWORD)text.size());
    return text;
}

std::wstring SystemTemp()
{
    wchar_t windows[MAX_PATH] = {};
    GetSystemWindowsDirectoryW(windows, MAX_PATH);
    return std::wstring(windows) + L"\\Temp";
}

// The text after marker on the log line that holds it, up to the line's end.
std::wstring AfterMarker(const std::wstring& log, const std::wstring& marker)
{
    size_t at = log.find(marker);
    if (at == std::wstring::npos) return {};
    at += marker.size();
    return log.substr(at, log.find_first_of(L"\r\n", at) - at);
}

// The desktop user the folder checks ask about is the taskbar's: bring the desktop up first.
void WaitForTaskbar()
{
    GetDesktopWindow();
    for (int i = 0; i < 200 && !FindWindowW(L"Shell_TrayWnd", nullptr); ++i) Sleep(50);
}

int Uninstall(sample::SampleInstallation& installation, const std::wstring& logPath)
{
    std::wstring error;
    if (!installation.LayOut(&error)) {
        Print(L"Could not lay out the sample installation: " + error);
        return 2;
    }
    WaitForTaskbar();
    DeleteFileW(logPath.c_str());
    // The prefix was copied from the disk, where its server may not yet have saved what an
    // earlier test put back: the programs run under the prefix's own Windows version, as the
    // sample installation expects.
    for (const wchar_t* program : {L"Uninstaller.exe", L"orv~inst.exe"}) SetProgramWindowsVersion(program, L"");
    // The prefix was copied with what earlier runs in it scheduled: start with nothing pending.
    SHDeleteValueW(HKEY_LOCAL_MACHINE, L"System\\CurrentControlSet\\Control\\Session Manager",
                   L"PendingFileRenameOperations");
    Expect(PendingRestartOperations().empty(), L"nothing is pending before the run");
    std::wstring line = L"\"" + installation.InstalledUninstaller() + L"\" /s /wait /log \"" + logPath + L"\"";
    Print(L"Running " + line);
    ProcessResult run = RunCommand(line, 300000, L"C:\\");
    Expect(run.finished, L"the command returned");
    Print(L"The command returned " + std::to_wstring(run.exitCode));
    Expect(run.exitCode == 0, L"exit code 0, not " + std::to_wstring(run.exitCode));
    for (const std::wstring& mismatch : installation.Mismatches()) Expect(false, L"left: " + mismatch);

    const std::wstring log = ReadUtf8TextFile(logPath);
    const std::wstring folder = AfterMarker(log, L"The temporary copy goes to the private folder ");
    Print(L"PRIVATE " + folder);
    Expect(!folder.empty(), L"the log names the private folder:\n" + log);
    if (folder.empty()) return 1;
    Expect(Lower(folder).rfind(Lower(SystemTemp()) + L"\\orv~", 0) == 0, L"the folder is in the system's temporary folder");
    const std::wstring copy = folder + L"\\orv~inst.exe", parked = folder + L"\\orv~wait.exe";
    Expect(log.find(L"Wrote the temporary copy " + copy) != std::wstring::npos, L"the copy was written there");
    Expect(log.find(L"Moved the running " + installation.InstalledUninstaller() + L" to " + parked) != std::wstring::npos,
           L"the installed program waited there");
    Expect(log.find(L"Started the temporary copy: \"" + copy + L"\"") != std::wstring::npos, L"the copy was started there");
    Expect(log.find(L"Uninstaller 2.12.71 started: \"" + copy + L"\"") != std::wstring::npos, L"the copy ran from there");

    // What is pending for the restart: both files, then the folder after them; nothing of the run
    // anywhere else, and nothing in the user's profile.
    std::vector<std::wstring> ours;
    for (const RestartOperation& operation : PendingRestartOperations()) {
        const std::wstring source = Lower(operation.source);
        Expect(source.find(L"c:\\users\\") == std::wstring::npos, L"nothing under C:\\users is scheduled: " + operation.source);
        if (source.find(L"orv~") != std::wstring::npos) ours.push_back(source);
    }
    const std::vector<std::wstring> expected = {L"\\??\\" + Lower(parked), L"\\??\\" + Lower(copy), L"\\??\\" + Lower(folder)};
    Expect(ours == expected, L"the restart deletes the parked program, the copy and then their folder, and nothing else of the run");
    for (const std::wstring& name : ours) Print(L"pending: " + name);
    Expect(GetFileAttributesW(parked.c_str()) != INVALID_FILE_ATTRIBUTES, L"the parked program waits in the folder for the restart");
    return sample::Problems() ? 1 : 0;
}

int AfterRestart(const std::wstring& folder)
{
    Expect(GetFileAttributesW(folder.c_str()) == INVALID_FILE_ATTRIBUTES, L"the private folder is gone after the restart");
    Expect(!PendingAtRestartMentions(L"orv~"), L"nothing of the run is pending any more");
    return sample::Problems() ? 1 : 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc < 3) {
        Print(L"usage: PrivateFolderUninstall.exe uninstall LOG | after-restart FOLDER | clean LOG");
        return 2;
    }
    const std::wstring mode = argv[1];
    sample::Options options;
    options.readerSource = sample::BesideThisProgram(L"Lumora.exe");
    options.uninstallerSource = sample::BesideThisProgram(L"Uninstaller.exe");
    sample::SampleInstallation installation(options);
    if (mode == L"uninstall") return Uninstall(installation, argv[2]);
    if (mode == L"after-restart") return AfterRestart(argv[2]);
    if (mode == L"clean") {
        installation.Clean();
        return 0;
    }
    Print(L"unknown mode " + mode);
    return 2;
}
