// Which threads of this process have begun to run, as the loader reports them (each thread's
// DLL_THREAD_ATTACH). A test program waits for every thread still starting before it ends: under
// Wine, a thread that the end of its process stops in the middle of its start-up takes the whole
// process down by a Unix signal (SIGSEGV), after every test has passed.
#pragma once

#include <windows.h>

#include <vector>

namespace thread_start {

// Waits until every other thread of this process has begun or ended, at most timeoutMs;
// the ids of those still starting then (none when all had begun).
std::vector<DWORD> WaitForStartingThreads(DWORD timeoutMs);

}  // namespace thread_start
