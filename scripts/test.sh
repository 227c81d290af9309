#!/usr/bin/env bash
# Builds everything and runs every test.  Usage: scripts/test.sh [ctest args...]
#
# The shipped binaries are 32-bit (i686). Where the machine runs 32-bit code, set
# LUMORA_TEST_ARCH=i686 to test them as they ship; the default, x86_64, tests a 64-bit build
# of the same sources under wine64 (kernels without IA-32 emulation cannot run wine32), and
# the shipped 32-bit binaries are checked from the outside (imports, exports, layout).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
arch=${LUMORA_TEST_ARCH:-x86_64}

"$root/scripts/setup.sh"
"$root/scripts/build.sh" "$root/build/i686" i686 -DLUMORA_TESTS=OFF
build="$root/build/test-$arch"
"$root/scripts/build.sh" "$build" "$arch" -DLUMORA_TESTS=ON -DLUMORA_SHIPPED_DIR="$root/build/i686"
"$root/scripts/make-prefix.sh" "$build/wineprefix" "$arch"
exec xvfb-run -a -s "-screen 0 1280x1024x24" "$root/scripts/run-ctest.sh" "$build" "$@"
