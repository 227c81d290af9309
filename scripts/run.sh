#!/usr/bin/env bash
# The main command: builds the uninstaller, lays out a sample installation of the reader in a
# sandbox Wine prefix of its own (build/run-ARCH/sandbox, sealed off from the host: no Z: drive,
# real user folders) and uninstalls it silently, as a user would, from the installation folder.
# Prints what was removed and what was kept. Usage: scripts/run.sh
# (LUMORA_RUN_BUILD names another build folder.)
#
# The shipped binaries are 32-bit; set LUMORA_RUN_ARCH=i686 where the machine runs 32-bit code.
# By default a 64-bit build of the same sources runs under wine64.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
arch=${LUMORA_RUN_ARCH:-x86_64}
build=${LUMORA_RUN_BUILD:-$root/build/run-$arch}
sandbox="$build/sandbox"

"$root/scripts/setup.sh"
echo "== Building the uninstaller and the sample programs ($arch) in $build"
cmake -S "$root" -B "$build" -G "Unix Makefiles" \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw.cmake" \
    -DLUMORA_ARCH="$arch" -DCMAKE_BUILD_TYPE=Release -DLUMORA_TESTS=ON \
    -DLUMORA_WINEPREFIX="$sandbox" >/dev/null
# Only what the sample needs: the uninstaller, the stand-in reader and the sample program.
cmake --build "$build" -j"$(nproc)" --target stage_uninstaller prog_Lumora prog_SampleUninstall >/dev/null

echo "== Preparing the sandbox prefix $sandbox"
"$root/scripts/make-prefix.sh" "$sandbox" "$arch"

echo "== Laying out the sample installation and uninstalling it with Uninstaller.exe /s"
# wine-exec stages the program with the programs beside it into C:\stage\... of the sandbox.
sample=("$root/scripts/wine-exec" "$sandbox" "$arch" "$build/tests/bin/SampleUninstall.exe")
export LUMORA_SANDBOX="$sandbox"
# Waits for every program of the sandbox (the uninstaller's temporary copy included) to end.
finish='status=0; "$@" || status=$?; WINEPREFIX="$LUMORA_SANDBOX" /usr/lib/wine/wineserver -w; exit $status'
status=0
if command -v xvfb-run >/dev/null; then
    # A display for Wine's shell pieces; the silent uninstall itself shows no window.
    xvfb-run -a bash -c "$finish" bash "${sample[@]}" || status=$?
else
    bash -c "$finish" bash "${sample[@]}" || status=$?
fi
exit $status
