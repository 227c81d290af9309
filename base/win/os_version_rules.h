#pragma once
// How the Windows version is put together from the system's several answers; a pure
// function, so every combination of answers can be checked.
#include <windows.h>

#include "base/win/system_info.h"

struct OsVersionSources {
    bool hasRtl;  // RtlGetNtVersionNumbers was available
    DWORD rtlMajor, rtlMinor, rtlBuild;
    bool hasKernel;  // the product version of kernel32.dll could be read
    DWORD kernelMs, kernelLs;
    bool hasVersionEx;  // GetVersionExW answered
    OSVERSIONINFOEXW versionEx;
    DWORD (*readBuildNumber)();  // the registry's build number, 0 when none
};

OsVersion ResolveOsVersion(const OsVersionSources& sources);
// Decimal value of a text made only of the digits 0-9; 0 for anything else or a value
// that is not a positive 32-bit number.
DWORD ParseBuildNumber(const wchar_t* text);
