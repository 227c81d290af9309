#include "app/uninstall_report.h"

#include "app/app_state.h"
#include "app/install_location.h"
#include "base/debug_log.h"
#include "base/encode64.h"
#include "base/files.h"
#include "base/format.h"
#include "base/handles.h"
#include "base/paths.h"
#include "base/process.h"
#include "base/strings.h"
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

}  // namespace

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

void SendUninstallReport(DWORD waitMs)
{
    UniqueWStr tokenPath(GetReportTokenPath());
    if (!FileExists(tokenPath.get())) return;
    uint64_t size = GetFileSize64(tokenPath.get());
    if (size == 0 || size == kNoFileSize) return;
    UniqueStr bytes(ReadWholeFile(tokenPath.get()));
    if (!bytes || bytes.get()[0] == 0) return;

    UniqueWStr token(ToWide(bytes.get(), CP_ACP));  // up to the first zero byte
    UniqueWStr arguments(BuildReportArguments(token.get(), g_app.reasons));
    UniqueWStr reader(ReaderExePath());
    if (!arguments || !reader) return;
    // The reader delivers the report; the files it runs from go only after it has ended.
    UniqueHandle process(LaunchProcess(reader.get(), arguments.get(), false));
    if (!process) {
        DebugLog(L"The reader %s cannot be started to hand over the uninstall report (error %lu)", reader.get(),
                 GetLastError());
        return;
    }
    WaitForReportReader(process.get(), waitMs);
}

bool WaitForReportReader(HANDLE process, DWORD waitMs)
{
    if (WaitForSingleObject(process, waitMs) == WAIT_OBJECT_0) return true;
    // A reader that never ends (a network that never answers) must not hold an unattended
    // uninstall for ever: it goes on, and a reader still running then is a held file like any other.
    DebugLog(L"The reader started for the uninstall report has not ended within %lu seconds: the uninstall goes on",
             waitMs / 1000);
    return false;
}
