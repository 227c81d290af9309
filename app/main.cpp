/*
 * Windows entry point: ignores its arguments and returns UninstallerMain's exit code.
 */
#include <windows.h>

#include "app/entry.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    return UninstallerMain();
}
