#!/usr/bin/env bash
# The main command: builds the uninstaller, lays out a sample installation of the reader in a
# sandbox Wine prefix of its own (build/run-ARCH/sandbox, sealed off from the host: no Z: drive,
# real user folders) and uninstalls it as a user would, from the installation folder:
#   silent   Uninstaller.exe /s /wait /log <file>, the command of a deployment tool: prints its exit
#            code (it returns when the uninstall is over), the log's summary line, and what was
#            removed and what was kept;
#   window   the windowed uninstall on a fresh layout: on your display when there is one (you
#            use the window), else under Xvfb, where the window is driven to the end (reasons 2
#            and 4 ticked, "Keep cached files" left ticked, "Uninstall" pressed). Each page is
#            saved as a screenshot (build/run-ARCH/screenshots); prints what was removed and kept.
# Usage: scripts/run.sh [all|silent|window]      (default all: silent, then window)
# LUMORA_RUN_BUILD names another build folder; LUMORA_RUN_LANG=zh shows the window to a user
# whose UI language is Simplified Chinese; LUMORA_RUN_DRIVE=1 drives the window on your display too.
#
# It runs the shipped 32-bit Uninstaller.exe (build/i686), which scripts/setup.sh makes runnable
# (natively, or through qemu-user). Where 32-bit code cannot run, it says so and runs a 64-bit
# build of the same sources under wine64; LUMORA_RUN_ARCH=i686|x86_64 chooses by hand.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/32bit-as-found.sh"
mode=${1:-all}
case "$mode" in all|silent|window) ;; *) echo "usage: scripts/run.sh [all|silent|window]" >&2; exit 2 ;; esac

"$root/scripts/setup.sh" >/dev/null
if runs32=$("$root/scripts/enable-32bit.sh"); then
    arch=${LUMORA_RUN_ARCH:-i686}
else
    echo "== $runs32: running a 64-bit build of the same sources instead of the shipped 32-bit one"
    arch=${LUMORA_RUN_ARCH:-x86_64}
fi
build=${LUMORA_RUN_BUILD:-$root/build/run-$arch}
mkdir -p "$build"
build=$(cd "$build" && pwd)
sandbox="$build/sandbox"

# Only what the samples need: the uninstaller, the stand-in reader and the sample programs.
echo "== Building the uninstaller and the sample programs ($arch) in $build"
"$root/scripts/build.sh" "$build" "$arch" -DLUMORA_TESTS=ON -DLUMORA_WINEPREFIX="$sandbox" -- \
    stage_uninstaller prog_Lumora prog_SampleUninstall prog_SampleWindowedUninstall >/dev/null
if [ "$arch" = i686 ]; then
    # The program under the samples is the shipped build itself.
    "$root/scripts/build.sh" "$root/build/i686" i686 -DLUMORA_TESTS=OFF -- Uninstaller >/dev/null
    cp "$root/build/i686/Uninstaller.exe" "$build/tests/bin/Uninstaller.exe"
    echo "== Uninstaller.exe is the shipped 32-bit build (build/i686/Uninstaller.exe)"
fi

echo "== Preparing the sandbox prefix $sandbox"
"$root/scripts/make-prefix.sh" "$sandbox" "$arch"

server=/usr/lib/wine/wineserver
status=0

# Runs a command on a private Xvfb display and lets the sandbox's Wine processes end before the
# display does (otherwise Wine's desktop process reports the display's end as a broken connection).
on_xvfb() {
    xvfb-run -a -s "-screen 0 1280x1024x24" bash -c \
        '"$@"; rc=$?; WINEPREFIX="$SANDBOX" /usr/lib/wine/wineserver -w; exit $rc' on_xvfb "$@"
}
export SANDBOX="$sandbox"

if [ "$mode" != window ]; then
    echo "== Laying out the sample installation and uninstalling it with Uninstaller.exe /s /wait /log <file>"
    # wine-exec stages the program with the programs beside it into C:\stage\... of the sandbox.
    sample=("$root/scripts/wine-exec" "$sandbox" "$arch" "$build/tests/bin/SampleUninstall.exe")
    if command -v xvfb-run >/dev/null; then
        # A display for Wine's shell pieces; the silent uninstall itself shows no window.
        on_xvfb "${sample[@]}" || status=$?
    else
        "${sample[@]}" || status=$?
    fi
    WINEPREFIX="$sandbox" "$server" -w
fi

if [ "$mode" != silent ]; then
    [ "$mode" = all ] && echo
    if [ "${LUMORA_RUN_LANG:-}" = zh ]; then
        # Wine takes the UI language from the process's locale; it is generated into the build folder.
        "$root/scripts/make-locale.sh" "$build/locale"
        export LANG=zh_CN.UTF-8 LOCPATH="$build/locale"
    fi
    shots_host="$sandbox/drive_c/lumora-screenshots"
    shots="$build/screenshots"
    rm -rf "$shots_host" "$shots"
    sample=("$root/scripts/wine-exec" "$sandbox" "$arch" "$build/tests/bin/SampleWindowedUninstall.exe")
    window_status=0
    if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1 && [ "${LUMORA_RUN_DRIVE:-}" != 1 ]; then
        echo "== Laying out the sample installation again; the uninstaller's window opens on your display ($DISPLAY)"
        "${sample[@]}" person 'C:\lumora-screenshots' || window_status=$?
    else
        echo "== Laying out the sample installation again and driving the uninstaller's window under Xvfb"
        on_xvfb "${sample[@]}" drive 'C:\lumora-screenshots' || window_status=$?
    fi
    WINEPREFIX="$sandbox" "$server" -w
    if compgen -G "$shots_host/*.bmp" >/dev/null; then
        mkdir -p "$shots"
        for bmp in "$shots_host"/*.bmp; do
            convert "$bmp" "$shots/$(basename "${bmp%.bmp}").png"
        done
        echo "== Screenshots of the window's pages: $shots"
        ls -1 "$shots" | sed 's/^/   /'
    fi
    [ "$window_status" -ne 0 ] && status=$window_status
fi
exit $status
