#!/usr/bin/env bash
# Builds everything and runs every test.  Usage: scripts/test.sh [ctest args...]
#   e.g. scripts/test.sh -R '^ReadyView$'   one suite (ctest's name filter), after the build
# Prints each phase with its time, and the ten slowest tests. LUMORA_TEST_SLOTS sets how many
# tests run at the same time (scripts/run-ctest.sh).
#
# The tests run the shipped architecture: the 32-bit (i686) binaries under Wine's 32-bit side,
# which scripts/setup.sh makes run (natively, or through qemu-user where the kernel runs no
# 32-bit code). Where 32-bit code cannot be made to run, this says so in one line and tests
# a 64-bit build of the same sources under wine64 instead; the shipped binaries are then only
# checked from the outside (imports, exports, format). LUMORA_TEST_ARCH=i686|x86_64 chooses
# the lane by hand (x86_64: the 64-bit twin, which no test needs on a machine that runs 32-bit code).
# LUMORA_32BIT=qemu|native chooses how 32-bit code runs (see scripts/enable-32bit.sh); .ci/run
# uses it to run the i686 lane both ways where the kernel runs 32-bit code. The machine is left
# running 32-bit code the way it did before.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
start=$SECONDS
phases=()
mark=$SECONDS
phase() { phases+=("$1 $((SECONDS - mark)) s"); mark=$SECONDS; }

. "$root/scripts/32bit-as-found.sh"
"$root/scripts/setup.sh" >/dev/null
arch=${LUMORA_TEST_ARCH:-}
if runs32=$("$root/scripts/enable-32bit.sh"); then
    echo "== $runs32"
    arch=${arch:-i686}
else
    echo "== $runs32"
    if [ -n "${LUMORA_32BIT:-}" ]; then
        echo "LUMORA_32BIT=$LUMORA_32BIT was asked for, but 32-bit code cannot be run that way here" >&2
        exit 1
    fi
    if [ "$arch" = i686 ]; then
        echo "LUMORA_TEST_ARCH=i686 was asked for, but this machine cannot run 32-bit Windows programs" >&2
        exit 1
    fi
    echo "== NOT testing the shipped 32-bit binaries: testing the 64-bit build of the same sources instead"
    arch=x86_64
fi
phase set-up

build="$root/build/test-$arch"
# The test prefix needs nothing that is built: it is made while the compiler runs, which leaves
# a core idle now and then (wineboot mostly waits).
prefix_made=$build/.prefix-made
rm -f "$prefix_made"
mkdir -p "$build"
( "$root/scripts/make-prefix.sh" "$build/wineprefix" "$arch" && touch "$prefix_made" ) &
prefix_job=$!
echo "== Building the shipped 32-bit binaries (build/i686)"
"$root/scripts/build.sh" "$root/build/i686" i686 -DLUMORA_TESTS=OFF >/dev/null
phase "shipped build"
echo "== Building the $arch tests (build/test-$arch)"
"$root/scripts/build.sh" "$build" "$arch" -DLUMORA_TESTS=ON -DLUMORA_SHIPPED_DIR="$root/build/i686" >/dev/null
phase "test build"
built=$SECONDS
wait "$prefix_job" || true
[ -f "$prefix_made" ] || { echo "test.sh: the test prefix could not be made" >&2; exit 1; }
phase "prefix (the rest of it after the build)"
echo "== Running the $arch tests"
rc=0
"$root/scripts/run-ctest.sh" "$build" "$@" || rc=$?
phase tests
lane=$arch
if [ "$arch" = i686 ]; then
    case "$runs32" in *qemu-user*) lane="$arch through qemu-user" ;; *) lane="$arch, 32-bit code run natively" ;; esac
fi
phases_line=$(IFS=,; echo "${phases[*]}")
echo "== Phases: ${phases_line//,/, }; load $(cut -d' ' -f1-3 /proc/loadavg)"
echo "== $lane lane: building $((built - start)) s, tests $((SECONDS - built)) s, in all $((SECONDS - start)) s, exit code $rc"
exit $rc
