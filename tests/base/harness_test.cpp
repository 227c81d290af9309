#include <gtest/gtest.h>
#include <windows.h>

#include "tests/support/debug_capture.h"
#include "tests/support/test_env.h"

TEST(Harness, RunsInsideSealedPrefix)
{
    // The host's root is not reachable as a drive.
    EXPECT_EQ(GetDriveTypeW(L"Z:\\"), (UINT)DRIVE_NO_ROOT_DIR);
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
