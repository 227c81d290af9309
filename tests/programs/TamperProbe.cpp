// Tries, as another program would, to change a file: open it for writing, for deleting, delete
// it, rename it away, and rename another file over it.
// Usage: TamperProbe.exe PATH -- the exit code has one bit set per attempt that succeeded
// (1 write, 2 delete access, 4 delete, 8 rename away, 16 replace), so 0 means all were refused.
// A rename that succeeded is undone.
#include <windows.h>

#include <string>

int wmain(int argc, wchar_t** argv)
{
    if (argc < 2) return 255;
    const std::wstring path = argv[1];
    const std::wstring moved = path + L".probe-moved", other = path + L".probe-other";
    const DWORD shareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    int succeeded = 0;
    for (auto [access, bit] : {std::pair<DWORD, int>{GENERIC_WRITE, 1}, {DELETE, 2}}) {
        HANDLE file = CreateFileW(path.c_str(), access, shareAll, nullptr, OPEN_EXISTING, 0, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            succeeded |= bit;
            CloseHandle(file);
        }
    }
    // A delete that succeeds is the fault under test: it is reported, not repaired.
    if (DeleteFileW(path.c_str())) succeeded |= 4;
    if (MoveFileExW(path.c_str(), moved.c_str(), 0)) {
        succeeded |= 8;
        MoveFileExW(moved.c_str(), path.c_str(), 0);
    }
    HANDLE file = CreateFileW(other.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        CloseHandle(file);
        if (MoveFileExW(other.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING)) succeeded |= 16;
        DeleteFileW(other.c_str());
    }
    return succeeded;
}
