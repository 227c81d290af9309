// Stand-in for the reader application "Lumora.exe" in uninstall tests.
// A windowed program like the reader (tests/CMakeLists.txt links it so): a console program
// would bring a console host along that holds the installation folder a moment after it ends.
//
// It appends what it was started with to a record file, so a test can check the exact command
// line the uninstaller built (and decode the report it carries):
//   LUMORA_STANDIN_RECORD  file to append to (UTF-8); without it nothing is recorded
//   LUMORA_STANDIN_RECORD_CWD  when set, also record "cwd=<working folder>" after the command line
//   LUMORA_STANDIN_LINGER_MS  stay this long before ending (shows whether the starter waited)
//   LUMORA_STANDIN_PROBE  a path; after lingering, record whether it still exists
// Started with the single argument --stay it keeps running until it is ended from outside
// (for tests that end running readers).
#include <windows.h>

#include <string>

namespace {

std::wstring Env(const wchar_t* name)
{
    wchar_t value[1024];
    DWORD n = GetEnvironmentVariableW(name, value, 1024);
    return n && n < 1024 ? std::wstring(value, n) : std::wstring();
}

void Record(const std::wstring& line)
{
    std::wstring path = Env(L"LUMORA_STANDIN_RECORD");
    if (path.empty()) return;
    std::wstring text = line + L"\n";
    int bytes = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), (int)text.size(), nullptr, 0, nullptr, nullptr);
    std::string utf8(bytes, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), (int)text.size(), &utf8[0], bytes, nullptr, nullptr);
    // Other stand-ins may append at the same moment: retry while the file is busy.
    for (int attempt = 0; attempt < 100; ++attempt) {
        HANDLE file = CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            DWORD written = 0;
            WriteFile(file, utf8.data(), (DWORD)utf8.size(), &written, nullptr);
            CloseHandle(file);
            return;
        }
        Sleep(20);
    }
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc == 2 && std::wstring(argv[1]) == L"--stay") {
        for (;;) Sleep(1000);
    }
    Record(L"cmdline=" + std::wstring(GetCommandLineW()));
    if (!Env(L"LUMORA_STANDIN_RECORD_CWD").empty()) {
        wchar_t folder[MAX_PATH];
        DWORD units = GetCurrentDirectoryW(MAX_PATH, folder);
        Record(L"cwd=" + std::wstring(folder, units < MAX_PATH ? units : 0));
    }
    std::wstring linger = Env(L"LUMORA_STANDIN_LINGER_MS");
    if (!linger.empty()) Sleep(wcstoul(linger.c_str(), nullptr, 10));
    std::wstring probe = Env(L"LUMORA_STANDIN_PROBE");
    if (!probe.empty()) {
        bool exists = GetFileAttributesW(probe.c_str()) != INVALID_FILE_ATTRIBUTES;
        Record(std::wstring(L"probe=") + (exists ? L"present" : L"missing"));
    }
    Record(L"ended");
    return 0;
}
