// Records how it was started, for tests of programs that launch others.
// Environment: RECORD_ARGS_FILE  file to write (UTF-8): line 1 this program's full path,
//                                line 2 its command line exactly as received;
//              RECORD_ARGS_SLEEP_MS  milliseconds to wait before writing (optional);
//              RECORD_ARGS_EXIT_CODE exit code (optional, default 0).
#include <windows.h>

#include <cstdlib>
#include <string>

namespace {
std::wstring Env(const wchar_t* name)
{
    wchar_t value[1024];
    DWORD n = GetEnvironmentVariableW(name, value, 1024);
    return n > 0 && n < 1024 ? std::wstring(value, n) : std::wstring();
}

std::string Utf8(const std::wstring& text)
{
    int bytes = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), (int)text.size(), nullptr, 0, nullptr, nullptr);
    std::string out(bytes, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), (int)text.size(), &out[0], bytes, nullptr, nullptr);
    return out;
}
}  // namespace

int wmain(int, wchar_t**)
{
    std::wstring sleep = Env(L"RECORD_ARGS_SLEEP_MS");
    if (!sleep.empty()) Sleep((DWORD)wcstoul(sleep.c_str(), nullptr, 10));
    std::wstring exitCode = Env(L"RECORD_ARGS_EXIT_CODE");
    int code = exitCode.empty() ? 0 : (int)wcstol(exitCode.c_str(), nullptr, 10);

    std::wstring file = Env(L"RECORD_ARGS_FILE");
    if (file.empty()) return code;
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::string text = Utf8(std::wstring(self) + L"\n" + GetCommandLineW() + L"\n");
    HANDLE out = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (out == INVALID_HANDLE_VALUE) return 3;
    DWORD written = 0;
    WriteFile(out, text.data(), (DWORD)text.size(), &written, nullptr);
    CloseHandle(out);
    return code;
}
