// The library's entry point: it only notes why the library goes. The C runtime's start-up code
// calls it before the static objects are destroyed, so their destructors can tell a FreeLibrary
// (host code may still run) from the end of the process (it may not).
#include "webhost/library_lifetime.h"

#include <windows.h>

namespace {

bool g_processEnding = false;

}  // namespace

bool ProcessIsEnding() { return g_processEnding; }

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved)
{
    // A non-null reserved pointer at detach means the process is terminating.
    if (reason == DLL_PROCESS_DETACH) g_processEnding = reserved != nullptr;
    return TRUE;
}
