#!/usr/bin/env bash
# Builds and runs the benchmark programs in a build tree's private Wine prefix under Xvfb, and
# prints each figure next to its goal. Measures the shipped 32-bit build by default.
# Usage: scripts/bench.sh [BUILD_DIR] [repetitions]   (default build/test-i686, 200)
#   BUILD_DIR may be a 64-bit test tree (build/test-x86_64): the same sources measured as the
#   64-bit twin, natively where 32-bit code only runs emulated (through qemu-user).
#   LUMORA_BENCH_CACHE_FILES   cache files of the uninstall benchmark (default 20000)
#   LUMORA_BENCH_ROUNDS        silent/windowed pairs of the uninstall benchmark (default 3)
#   LUMORA_BENCH_STARTS        rounds of the start-up benchmark (default 7)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/test-i686}
reps=${2:-200}
shipped=$root/build/i686
benches=(ui_bench ring_bench uninstall_bench startup_bench PlainWindow)
# The shipped build first: the test tree's checks of the shipped binaries copy and read them.
"$root/scripts/build.sh" "$shipped" i686 -DLUMORA_TESTS=OFF
if [ ! -f "$build/CMakeCache.txt" ]; then
    "$root/scripts/build.sh" "$build" i686 -DLUMORA_TESTS=ON -DLUMORA_SHIPPED_DIR="$shipped" -- "${benches[@]}"
fi
build=$(cd "$build" && pwd)
arch=$(sed -n 's/^LUMORA_ARCH:[A-Z]*=//p' "$build/CMakeCache.txt")
cmake --build "$build" --target "${benches[@]}" -j"$(nproc)"
"$root/scripts/make-prefix.sh" "$build/wineprefix" "$arch"
prefix=$build/wineprefix
run() { xvfb-run -a -s "-screen 0 1280x1024x24" "$root/scripts/wine-exec" "$prefix" "$arch" "$@" 2>/dev/null; }

lane="$arch"
if [ "$arch" = i686 ] && grep -qs '^enabled' /proc/sys/fs/binfmt_misc/qemu-i386; then
    lane="i686, emulated through qemu-user"
fi
echo "== Measuring the $lane build in $build"
echo; echo "== Shipped binaries ($shipped, i686)"
# Sizes are exact, unlike times: a shipped file over its budget fails the run (after every figure
# is printed); the times only print their verdicts.
size_missed=()
for f in Uninstaller.exe Panorel.dll; do
    size=$(stat -c %s "$shipped/$f")
    debug=$(i686-w64-mingw32-objdump -h "$shipped/$f" | awk '$2 ~ /^\.debug/ {n++} END {print n+0}')
    verdict=MISSED
    [ "$size" -le $((600 * 1024)) ] && [ "$debug" -eq 0 ] && verdict=met
    [ "$verdict" = met ] || size_missed+=("$f")
    printf '  %-16s %8d bytes = %6.1f KiB, %d debug sections   goal <= 600 KiB, none  %s\n' \
        "$f" "$size" "$(awk "BEGIN {print $size / 1024}")" "$debug" "$verdict"
done

echo; echo "== Drop shadow and skinned controls"
run "$build/tests/bin/ui_bench.exe" 50

# The ring and the pages at 96 DPI, then with the system set to 144 (read when a program starts).
dpi_key='HKCU\Control Panel\Desktop'
for dpi in 96 144; do
    echo; echo "== Main window at $dpi DPI"
    if [ "$dpi" = 96 ]; then
        run reg delete "$dpi_key" /v LogPixels /f >/dev/null || true
    else
        run reg add "$dpi_key" /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null
    fi
    run "$build/tests/bin/ring_bench.exe" "$reps" 5
    echo
    run "$build/tests/bin/startup_bench.exe" "${LUMORA_BENCH_STARTS:-7}"
done
run reg delete "$dpi_key" /v LogPixels /f >/dev/null || true

echo; echo "== Silent uninstall against the plain walk of the same tree; windowed against silent"
run "$build/tests/bin/uninstall_bench.exe" "${LUMORA_BENCH_CACHE_FILES:-20000}" "${LUMORA_BENCH_ROUNDS:-3}"
echo; echo "Machine: $(nproc) cores, $(sed -n 's/^model name\s*: //p' /proc/cpuinfo | head -1), $(/usr/lib/wine/wine --version 2>/dev/null || true), load $(cut -d' ' -f1-3 /proc/loadavg)"
if [ ${#size_missed[@]} -gt 0 ]; then
    echo "FAILED: over the size budget of 600 KiB (or carrying debug sections): ${size_missed[*]}"
    exit 1
fi
