#include "app/steps/uninstall_report.h"

#include "app/run/app_state.h"
#include "app/run/install_location.h"
#include "base/files/files.h"
#include "base/identity/desktop_user.h"
#include "base/identity/process.h"
#include "base/identity/step_rights.h"
#include "base/log/debug_log.h"
#include "base/text/encode64.h"
#include "base/text/format.h"
#include "base/text/paths.h"
#include "base/text/strings.h"
#include "base/win/handles.h"
#include "build_config.h"

#include <cstring>
#include <shlobj.h>

namespace {

// Encode64 of text converted to codePage (without its terminator), back as UTF-16.
wchar_t* EncodeText(const wchar_t* text, UINT codePage)
{
    UniqueStr narrow(ToMultiByte(text, codePage));
    if (!narrow) return nullptr;
    UniqueStr encoded(Encode64(narrow.get(), std::strlen(narrow.get())));
    return encoded ? ToWide(encoded.get(), codePage) : nullptr;
}

DWORD g_readerWaitMilliseconds = kReaderWaitMilliseconds;

// The token text from the desktop user's token file, read with that user's rights: the file
// and the folders on its path are that user's to change. Null when there is none.
wchar_t* ReadReportToken()
{
    DesktopUserScope user;
    if (!NoteUserStep(L"report token", user.impersonating())) return nullptr;
    UniqueWStr tokenPath(GetReportTokenPath());
    if (!FileExists(tokenPath.get())) return nullptr;
    uint64_t size = GetFileSize64(tokenPath.get());
    if (size == 0 || size == kNoFileSize) return nullptr;
    UniqueStr bytes(ReadWholeFile(tokenPath.get()));
    if (!bytes || bytes.get()[0] == 0) return nullptr;
    return ToWide(bytes.get(), CP_ACP);  // up to the first zero byte
}

}  // namespace

void SetReaderWaitMilliseconds(DWORD milliseconds)
{
    g_readerWaitMilliseconds = milliseconds ? milliseconds : kReaderWaitMilliseconds;
}

wchar_t* GetReportTokenPath()
{
    UniqueWStr appData(GetKnownFolder(CSIDL_APPDATA, true));
    if (!appData) return nullptr;
    UniqueWStr folder(PathJoin(appData.get(), L"Lumora"));
    if (!folder) return nullptr;
    EnsureDir(folder.get());
    return PathJoin(folder.get(), L"Lumora.key");
}

wchar_t* BuildReportArguments(const wchar_t* token, const wchar_t* reasons)
{
    UniqueWStr request(FormatWStr(L"act=remove&token=%s&reason=%s&version=%s", token, reasons, ProductVersion));
    if (!request) return nullptr;
    UniqueWStr inner(EncodeText(request.get(), CP_ACP));
    if (!inner) return nullptr;
    UniqueWStr address(FormatWStr(L"%s/%s%s", LUMORA_REPORT_BASE_URL, L"api/client_api2.php?lumora=", inner.get()));
    if (!address) return nullptr;
    UniqueWStr outer(EncodeText(address.get(), CP_UTF8));
    UniqueWStr option(ToWide("request-url", CP_UTF8));
    if (!outer || !option) return nullptr;
    return FormatWStr(L"-%s %s", option.get(), outer.get());
}

void SendUninstallReport()
{
    UniqueWStr token(ReadReportToken());
    if (!token) {
        if (!RunDesktopUser().token) NoteUserStep(L"reader", false);
        return;
    }
    UniqueWStr arguments(BuildReportArguments(token.get(), g_app.reasons));
    UniqueWStr reader(ReaderExePath());
    if (!arguments || !reader) return;
    // The reader is a program of the desktop user: it runs with that user's token, never with
    // the process's own account (not even stripped: as LocalSystem that would be a web-viewing
    // program running as the system), and it works in the installation folder, not in the
    // caller's (for the temporary copy, a folder every program of the user can write to).
    UniqueHandle user(DuplicateDesktopUserToken());
    if (!NoteUserStep(L"reader", static_cast<bool>(user))) return;
    UniqueHandle process(LaunchWithToken(user.get(), reader.get(), arguments.get(), g_app.installDir));
    if (!process) NoteStepRights(L"reader", StepRights::NotRun);
    // The reader delivers the report; the files it runs from go only after it has ended.
    if (process && WaitForSingleObject(process.get(), g_readerWaitMilliseconds) == WAIT_TIMEOUT)
        DebugLog(L"The reader has not ended within %lu seconds: the uninstall goes on", g_readerWaitMilliseconds / 1000);
}
