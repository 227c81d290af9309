#pragma once
// What the library knows about its own unloading.

// True once the library is being unloaded because the process ends (ExitProcess): host code must
// not be called then, as other threads are gone and may have left locks held.
bool ProcessIsEnding();
