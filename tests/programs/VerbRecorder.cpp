// Registered by tests as the command of a shell verb (for example "taskbarunpin" on .lnk files,
// which Wine does not implement), so that each invocation of the verb becomes observable.
// Usage: VerbRecorder.exe RECORD_FILE VERB PATH  -- appends "VERB<tab>PATH" as a UTF-8 line.
#include <windows.h>

#include <string>

int wmain(int argc, wchar_t** argv)
{
    if (argc < 4) return 2;
    std::wstring text = std::wstring(argv[2]) + L"\t" + argv[3] + L"\n";
    int bytes = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), (int)text.size(), nullptr, 0, nullptr, nullptr);
    std::string utf8(bytes, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), (int)text.size(), &utf8[0], bytes, nullptr, nullptr);
    // Two verbs are invoked back to back: their recorders may race for the file.
    for (int attempt = 0; attempt < 200; ++attempt) {
        HANDLE file = CreateFileW(argv[1], FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            DWORD written = 0;
            BOOL ok = WriteFile(file, utf8.data(), (DWORD)utf8.size(), &written, nullptr);
            CloseHandle(file);
            return ok ? 0 : 1;
        }
        Sleep(10);
    }
    return 1;
}
