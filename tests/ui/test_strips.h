#pragma once
// Resource ids of the UI tests' image strips (test_strips.rc). Read by the resource compiler too.
#define TEST_STRIP_ONE 1001
#define TEST_STRIP_TWO 1002
#define TEST_STRIP_THREE 1003
#define TEST_STRIP_FOUR 1004
#define TEST_STRIP_HALVES 1005
#define TEST_STRIP_GARBAGE 1006
#define TEST_STRIP_MISSING 1099
