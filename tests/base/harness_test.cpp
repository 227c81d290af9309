/*
 * Checks the test harness itself: the program runs inside a sealed prefix where the host's root is
 * not mapped as Z: and the test binaries sit on C:, DebugCapture sees both wide and narrow
 * OutputDebugString text, and thread_start::WaitForStartingThreads reports threads that have not
 * yet begun to run.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <vector>

#include "tests/support/debug_capture.h"
#include "tests/support/test_env.h"
#include "tests/support/thread_start.h"

TEST(Harness, RunsInsideSealedPrefix)
{
    // The host's root is not reachable as a drive.
    EXPECT_EQ(GetDriveTypeW(L"Z:\\"), (UINT)DRIVE_NO_ROOT_DIR);
    // rfind with position 0 can only match at the very start, so this checks that the path begins
    // with C:\.
    EXPECT_EQ(TestBinDir().rfind(L"C:\\", 0), 0u);
}

TEST(Harness, CapturesOwnDebugOutput)
{
    DebugCapture capture;
    OutputDebugStringW(L"wide line\n");
    OutputDebugStringA("narrow line\n");
    EXPECT_TRUE(capture.Contains("wide line"));
    EXPECT_TRUE(capture.Contains("narrow line"));
}

static DWORD WINAPI ReturnAtOnce(LPVOID) { return 0; }

// A test program waits, before it ends, for its threads still starting (tests/support/test_main.cpp).
TEST(Harness, ThreadsStillStartingAreWaitedFor)
{
    // Created suspended, so it has not started when the 50 ms wait runs out and its id must be
    // listed.
    HANDLE thread = CreateThread(nullptr, 0, ReturnAtOnce, nullptr, CREATE_SUSPENDED, nullptr);
    ASSERT_TRUE(thread);
    const DWORD id = GetThreadId(thread);
    EXPECT_EQ(thread_start::WaitForStartingThreads(50), std::vector<DWORD>{id}) << "a thread not yet resumed is starting";
    ResumeThread(thread);
    EXPECT_EQ(thread_start::WaitForStartingThreads(10000), std::vector<DWORD>{}) << "once it has run, it is not";
    WaitForSingleObject(thread, 10000);
    CloseHandle(thread);
    EXPECT_EQ(thread_start::WaitForStartingThreads(0), std::vector<DWORD>{}) << "nor once it has ended";
}
