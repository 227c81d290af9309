// The control of the decoy tests: a program that imports version.dll as the uninstaller once
// did. Run from a folder holding decoys, with Wine told to search as Windows does, it must load
// the decoy; otherwise the absence of markers elsewhere proves nothing.
// Exit code: 0 when it ran (whichever version.dll answered).
#include <windows.h>

int wmain()
{
    DWORD handle = 0;
    GetFileVersionInfoSizeW(L"kernel32.dll", &handle);
    return 0;
}
