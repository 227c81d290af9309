#!/usr/bin/env bash
# Runs the GoogleTest suites of a test program that share one process (one start instead of one
# per suite: under qemu-user a start costs most of a short suite's time) and keeps the results,
# which each suite's own ctest entry then reports (cmake/gtest_suite_results.cmake).
# Usage: run-shared-suites.sh RESULTS WINE-EXEC PREFIX ARCH PROGRAM ARGS...
# RESULTS is the host path of the results (GoogleTest's JSON). This entry fails only when the
# program did not run to its end (no results, or killed); a failing test fails its suite's entry.
set -u
results=$1 wine_exec=$2 prefix=$3 arch=$4
shift 4
here=$(cd "$(dirname "$0")" && pwd)
. "$here/test-slot.sh"
lumora_test_slot "$prefix" || exit 125
rm -f "$results"
name=lumora-results-$$.json
inside=$slot_prefix/drive_c/$name
rm -f "$inside"
"$wine_exec" "$prefix" "$arch" "$@" "--gtest_output=json:C:\\$name"
rc=$?
if [ ! -s "$inside" ]; then
    echo "run-shared-suites.sh: the program wrote no results (exit code $rc)" >&2
    exit 1
fi
mv "$inside" "$results"
case $rc in
    0 | 1) exit 0 ;;  # 1: a test failed, which its suite's entry reports
    *) echo "run-shared-suites.sh: the program ended with exit code $rc after writing its results" >&2; exit "$rc" ;;
esac
