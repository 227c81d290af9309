// The test programs' main: GoogleTest's own, and a wait for any thread still starting before
// the process ends. GoogleTest starts a thread (the watcher of its per-thread values) when a
// thread first reports a failure, a skip or a trace; a program whose last test skips ends a
// moment later (see thread_start.h).
#include <gtest/gtest.h>

#include <cstdio>

#include "tests/support/thread_start.h"

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    for (DWORD id : thread_start::WaitForStartingThreads(10000))
        std::fprintf(stderr, "test_main: thread %lu had not begun to run 10 s later; the program ends anyway\n", id);
    return result;
}
