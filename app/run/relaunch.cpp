#include "app/run/relaunch.h"

#include "app/run/app_state.h"
#include "app/run/copy_folder.h"
#include "app/run/install_location.h"
#include "base/files/files.h"
#include "base/files/held_file.h"
#include "base/identity/process.h"
#include "base/log/debug_log.h"
#include "base/log/run_log.h"
#include "base/text/format.h"
#include "base/text/messages.h"
#include "base/text/paths.h"
#include "base/text/str_list.h"
#include "base/text/strings.h"
#include "base/win/handles.h"
#include "base/win/nt_files.h"

#include <cstdlib>
#include <cwchar>
#include <utility>

namespace {
constexpr const wchar_t* kTempUninstallerName = L"orv~inst.exe";
// Where the installed program that waits for its copy puts its own file (/wait).
constexpr const wchar_t* kWaitingUninstallerName = L"orv~wait.exe";
}  // namespace

wchar_t* GetTempUninstallerPath()
{
    CopyFolder temp(UsersTemporaryFolder());
    return temp.path ? PathJoin(temp.path.get(), kTempUninstallerName) : nullptr;
}

UniqueFile WriteTemporaryCopy(const wchar_t* tempPath)
{
    uint64_t size = GetFileSize64(OwnExePath());
    UniqueStr bytes(ReadWholeFile(OwnExePath()));
    if (!bytes || size == kNoFileSize) {
        DebugLog(L"Cannot read %s", OwnExePath());
        return {};
    }
    return WriteHeldFile(tempPath, bytes.get(), static_cast<DWORD>(size));
}

wchar_t* BuildRelaunchArguments(const wchar_t* installDir, bool silent)
{
    return BuildRelaunchArguments(installDir, silent, false, nullptr);
}

wchar_t* BuildRelaunchArguments(const wchar_t* installDir, bool silent, bool wait, const wchar_t* logFile)
{
    // Backslashes directly before a quote escape it when the copy splits its command line, so
    // "C:\" quoted as is would read as C:" and swallow the mode: double the trailing run.
    WStrBuilder folder;
    folder.Append(installDir);
    size_t length = WStrLength(installDir);
    for (size_t i = length; i > 0 && installDir[i - 1] == L'\\'; --i) folder.AppendChar(L'\\');
    WStrBuilder arguments;
    arguments.AppendFormat(L"/d \"%s\" %s", folder.Text(), silent ? L"/s" : L"");
    // The copy is told what the administrator asked for; without these switches the line is as it always was.
    if (wait) arguments.Append(L" /wait");
    if (logFile) arguments.AppendFormat(L" /log \"%s\"", logFile);
    return arguments.Detach();
}

namespace {

// With /wait this process lives until the copy has finished, and its own file would keep the
// installation folder. A running program's file cannot be deleted, but it can be moved within
// its volume: it goes beside the copy, to be deleted at the next restart as the copy is. The
// temporary folder is the desktop user's to change, so the file is held from before the move
// until it goes back: a handle that lets nobody else rename, replace or write it, through which
// both moves are made. What may go back into the installation folder is then this very file,
// never one put in its place.
struct ParkedOwnFile {
    UniqueFile file;
    UniqueWStr path;
    FolderId folder;         // the installation folder it was moved out of
    bool scheduled = false;  // its deletion at the next restart is scheduled
    bool folderScheduled = false;  // the deletion of its private folder is already asked for
};

// Asks for the parked file's deletion at the next restart when that was not asked for yet. When
// its private folder's deletion was asked for already, that is asked for again after the file's:
// the folder goes only once it is empty.
void ScheduleParkedDeletion(ParkedOwnFile& parked)
{
    if (parked.scheduled) return;
    parked.scheduled = MoveFileExW(parked.path.get(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT) != FALSE;
    if (!parked.scheduled) {
        DebugLog(L"%s cannot be scheduled for deletion at the next restart (error %lu)", parked.path.get(),
                 GetLastError());
        return;
    }
    UniqueWStr folder(parked.folderScheduled ? PathParent(parked.path.get()) : nullptr);
    if (folder) MoveFileExW(folder.get(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
}

// The bare name of this program's file.
const wchar_t* OwnFileName()
{
    const wchar_t* slash = wcsrchr(OwnExePath(), L'\\');
    return slash ? slash + 1 : OwnExePath();
}

// The file name (a bare name) in the held folder, opened as itself relative to the folder's
// handle (no path looked up again), with the rights to move it and shared for reading only, so
// that nobody else can rename, replace or write it while it is held; empty with the last error
// set when it cannot be.
UniqueFile OpenForMoveIn(HANDLE folder, const wchar_t* name)
{
    USHORT bytes = static_cast<USHORT>(wcslen(name) * sizeof(wchar_t));
    nt::UnicodeString text{bytes, bytes, name};
    nt::ObjectAttributes attributes{sizeof attributes, folder, &text, nt::kObjCaseInsensitive, nullptr, nullptr};
    nt::IoStatusBlock io{};
    HANDLE handle = nullptr;
    nt::Status status = nt::Files().OpenFile(&handle, DELETE | FILE_READ_ATTRIBUTES | SYNCHRONIZE, &attributes, &io,
                                             FILE_SHARE_READ,
                                             nt::kFileNonDirectoryFile | nt::kFileSynchronousIoNonAlert |
                                                 nt::kFileOpenReparsePoint);
    if (status < 0) {
        SetLastError(nt::ErrorOf(status));
        return {};
    }
    return UniqueFile(handle);
}

// Empty when the file stays where it is (another volume, for example); the copy then deals
// with it.
ParkedOwnFile MoveOwnFileOut(const wchar_t* tempDir)
{
    // The installation folder is held as itself first, and stays held until the file has left
    // it: the file is opened relative to that handle, and the folder recorded for the return is
    // the held one. Looked up by path twice, a link on the path could make the folder recorded
    // another than the one the file leaves, and the file would later go back into that other
    // folder.
    ParkedOwnFile parked;
    UniqueWStr folderPath(PathParent(OwnExePath()));
    UniqueFile folder(folderPath ? HoldFolderAsItself(folderPath.get()) : UniqueFile{});
    if (folder) parked.file = OpenForMoveIn(folder.get(), OwnFileName());
    parked.path.reset(PathJoin(tempDir, kWaitingUninstallerName));
    if (!parked.file || !parked.path) {
        DebugLog(L"The running %s cannot be held to move it out of the installation folder (error %lu)",
                 OwnExePath(), GetLastError());
        return {};
    }
    // Only a plain file of one name: a link, or a file with other names, put under this
    // program's name is no file of the installation to move with full rights.
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(parked.file.get(), &info) || (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) ||
        info.nNumberOfLinks > 1) {
        DebugLog(L"The running %s is not moved out of the installation folder: it is a link or has other names",
                 OwnExePath());
        return {};
    }
    parked.folder = FolderIdOf(folder.get());
    if (!RenameOpenFile(parked.file.get(), parked.path.get(), true)) {
        DebugLog(L"The running %s cannot be moved out of the installation folder (error %lu)", OwnExePath(),
                 GetLastError());
        return {};
    }
    DebugLog(L"Moved the running %s to %s while it waits for the temporary copy", OwnExePath(), parked.path.get());
    return parked;
}

// Puts the held file back and lets it go: no copy started (the run then goes on in place), or
// the copy left the installation. The desktop user may be able to change the installation
// folder and, meanwhile, have made it a link to a folder only administrators may write to: the
// file goes back only into the folder itself (the one it was moved out of: no folder above it
// swapped for a link since), held (without delete sharing) so that it stays that folder until
// the move is done, and moved relative to that handle. Otherwise it stays parked and goes at the
// next restart.
void ReturnParked(ParkedOwnFile& parked)
{
    UniqueWStr folderPath(PathParent(OwnExePath()));
    UniqueFile folder(parked.folder.known && folderPath ? HoldFolderAsItself(folderPath.get(), parked.folder)
                                                        : UniqueFile{});
    bool back = false;
    if (!folder) {
        DebugLog(L"%s is not moved back: the installation folder is gone or has become a link; it goes at the next "
                 L"restart",
                 parked.path.get());
    } else if (MoveOpenFileIntoFolder(parked.file.get(), folder.get(), OwnFileName())) {
        DebugLog(L"Moved %s back to %s", parked.path.get(), OwnExePath());
        back = true;
    } else {
        DebugLog(L"%s cannot be moved back to %s (error %lu)", parked.path.get(), OwnExePath(), GetLastError());
    }
    if (!back) ScheduleParkedDeletion(parked);
    parked = {};
}

// This process's own file while it waits beside the copy (/wait); empty otherwise.
ParkedOwnFile g_parkedOwnFile;

// The copy finds the installation's Uninstaller.exe missing from the folder while it waits
// outside: it is told where, so that a folder holding nothing else still counts as an
// installation. Only a file of that name is one of the installed files.
wchar_t* WithParkedSwitch(const wchar_t* arguments, const wchar_t* parkedPath)
{
    const wchar_t* slash = wcsrchr(OwnExePath(), L'\\');
    if (!WStrEqualNoCase(slash ? slash + 1 : OwnExePath(), L"Uninstaller.exe")) return WStrDup(arguments);
    return FormatWStr(L"%s /parked \"%s\"", arguments, parkedPath);
}

}  // namespace

FolderId FolderIdOf(HANDLE folder)
{
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(folder, &info)) return {};
    return {true, info.dwVolumeSerialNumber, (static_cast<ULONGLONG>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

FolderId FolderIdOf(const wchar_t* path)
{
    UniqueFile folder(path ? CreateFileW(path, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                         nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr)
                           : INVALID_HANDLE_VALUE);
    return folder ? FolderIdOf(folder.get()) : FolderId{};
}

UniqueFile HoldFolderAsItself(const wchar_t* path, const FolderId& sameAs)
{
    // Without delete sharing: the folder can be neither renamed nor deleted while it is held.
    UniqueFile folder(path ? CreateFileW(path, FILE_TRAVERSE | FILE_ADD_FILE | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                         FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr)
                           : INVALID_HANDLE_VALUE);
    // Asked of the handle and of the path: some systems (Wine) open a link's target instead.
    FILE_ATTRIBUTE_TAG_INFO tag{};
    const DWORD kind = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT;
    if (!folder || !GetFileInformationByHandleEx(folder.get(), FileAttributeTagInfo, &tag, sizeof tag) ||
        (tag.FileAttributes & kind) != FILE_ATTRIBUTE_DIRECTORY ||
        (GetFileAttributesW(path) & kind) != FILE_ATTRIBUTE_DIRECTORY)
        return {};
    // A folder above it may have become a link before the open (only the last one is asked
    // about): the folder must be the very one that was there before.
    FolderId id = FolderIdOf(folder.get());
    if (sameAs.known && (!id.known || id.volume != sameAs.volume || id.index != sameAs.index)) return {};
    return folder;
}

bool MoveOpenFileIntoFolder(HANDLE file, HANDLE folder, const wchar_t* name)
{
    // FileRenameInformation relative to the folder's handle (RootDirectory) by the bare name: no
    // folder above it is looked up again, so one swapped for a link after the folder was held
    // changes nothing. The native call: Wine's SetFileInformationByHandle refuses a root folder.
    constexpr int kFileRenameInformation = 10;
    size_t units = wcslen(name);
    size_t bytes = sizeof(FILE_RENAME_INFO) + units * sizeof(wchar_t);
    UniqueHeap<FILE_RENAME_INFO> info(static_cast<FILE_RENAME_INFO*>(calloc(1, bytes)));
    if (!info) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
    info->ReplaceIfExists = FALSE;
    info->RootDirectory = folder;
    info->FileNameLength = static_cast<DWORD>(units * sizeof(wchar_t));
    wmemcpy(info->FileName, name, units);
    nt::IoStatusBlock io{};
    nt::Status status =
        nt::Files().SetInformationFile(file, &io, info.get(), static_cast<ULONG>(bytes), kFileRenameInformation);
    if (status < 0) SetLastError(nt::ErrorOf(status));
    return status >= 0;
}

void ReleaseParkedUninstaller()
{
    if (!g_parkedOwnFile.file) return;
    // Its deletion at the next restart, asked for when the copy started, is asked for again if
    // that failed: the file stays out of the installation, and nothing else would remove it.
    ScheduleParkedDeletion(g_parkedOwnFile);
    g_parkedOwnFile = {};
}

void ReturnParkedUninstaller()
{
    if (g_parkedOwnFile.file) ReturnParked(g_parkedOwnFile);
}

bool RelaunchFromTemp(UniqueHandle* copyProcess)
{
    UniqueWStr ownDir(PathParent(OwnExePath()));
    if (!IsSameFile(ownDir.get(), g_app.installDir)) return false;
    CopyFolder folder(ChooseCopyFolder());
    UniqueWStr tempPath(folder.path ? PathJoin(folder.path.get(), kTempUninstallerName) : nullptr);
    if (!tempPath) return false;
    if (IsSameFile(OwnExePath(), tempPath.get())) return false;
    // The copy usually runs elevated from a folder every program of the user can write to: it
    // is written as a new file only administrators can change, and held so that nothing can
    // change or replace it until it has been started.
    UniqueFile held(WriteTemporaryCopy(tempPath.get()));
    if (!held) {
        if (folder.isPrivate) RemoveDirectoryW(folder.path.get());
        RecordError(Translate(L"Failed to copy uninstaller to temp directory"));
        return false;
    }
    UniqueWStr written(FormatWStr(L"Wrote the temporary copy %s", tempPath.get()));
    RunLogLine(written.get());
    // The copy removes the installation folder, which cannot go while it is a program's working
    // folder: the copy starts in the temporary folder instead of inheriting this one, and so is
    // told the installation's full path (a relative /d would mean another folder there).
    UniqueWStr fullInstallDir(PathNormalize(g_app.installDir));
    const wchar_t* tempDir = folder.path.get();
    SetCurrentDirectoryW(tempDir);
    UniqueWStr arguments(BuildRelaunchArguments(fullInstallDir ? fullInstallDir.get() : g_app.installDir, g_app.silent,
                                                g_app.wait, g_app.logFile));
    ParkedOwnFile parked = g_app.wait ? MoveOwnFileOut(tempDir) : ParkedOwnFile{};
    if (parked.file) arguments.reset(WithParkedSwitch(arguments.get(), parked.path.get()));
    UniqueHandle process(LaunchProcess(tempPath.get(), arguments.get(), false));
    UniqueWStr started(process ? FormatWStr(L"Started the temporary copy: \"%s\" %s", tempPath.get(), arguments.get())
                               : FormatWStr(L"The temporary copy cannot be started (error %lu): the run goes on in place",
                                            GetLastError()));
    RunLogLine(started.get());
    if (parked.file) {
        if (process) {
            // Scheduled at once, so that the file goes also when this process is ended early.
            ScheduleParkedDeletion(parked);
            // The private folder's deletion is asked for below, after this one.
            parked.folderScheduled = folder.isPrivate;
            g_parkedOwnFile = std::move(parked);
        } else {
            ReturnParked(parked);
        }
    }
    // The copy cannot delete itself; the system does it at the next restart, and then the
    // private folder, empty by then.
    MoveFileExW(tempPath.get(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
    if (folder.isPrivate) MoveFileExW(tempDir, nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
    bool relaunched = static_cast<bool>(process);
    if (copyProcess) *copyProcess = std::move(process);
    return relaunched;
}  // the copy is released only now that it runs (or failed to start)
