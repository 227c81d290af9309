#!/usr/bin/env bash
# Builds and runs the benchmark programs in a build tree's private Wine prefix under Xvfb.
# Usage: scripts/bench.sh [BUILD_DIR] [repetitions]   (default build/bench-x86_64, 50)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/bench-x86_64}
reps=${2:-50}
if [ ! -f "$build/CMakeCache.txt" ]; then
    "$root/scripts/build.sh" "$build" x86_64 -DLUMORA_TESTS=ON
fi
build=$(cd "$build" && pwd)
cmake --build "$build" --target ui_bench ring_bench -j"$(nproc)"
arch=$(sed -n 's/^LUMORA_ARCH:[A-Z]*=//p' "$build/CMakeCache.txt")
"$root/scripts/make-prefix.sh" "$build/wineprefix" "$arch"
xvfb-run -a -s "-screen 0 1280x1024x24" \
    "$root/scripts/wine-exec" "$build/wineprefix" "$arch" "$build/tests/bin/ui_bench.exe" "$reps"
# The main window's ring: frame time, ticks reaching the screen, CPU of the paced loop (5 s runs).
exec xvfb-run -a -s "-screen 0 1280x1024x24" \
    "$root/scripts/wine-exec" "$build/wineprefix" "$arch" "$build/tests/bin/ring_bench.exe" "$reps" 5
