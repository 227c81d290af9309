#!/usr/bin/env bash
# Runs ctest in a build tree, as many tests at a time as there are slots, and prints the ten
# slowest tests.  Usage: run-ctest.sh BUILD [ctest args...]
#   LUMORA_TEST_SLOTS   how many tests run at the same time (default: two more than the cores)
#
# A slot is a copy of the prepared prefix (BUILD/wineprefix-N, made afresh for each run) with
# its own Wine server, kept alive for the whole run (each test process then starts in a tenth of
# the time), and its own X display (Xvfb). ctest hands each test a slot (every test asks for one,
# see tests/CMakeLists.txt) and scripts/wine-exec runs the test there: tests that run at the same
# time share no registry, files, Wine server, desktop, keyboard focus or screen.
set -uo pipefail
build=$(cd "$1" && pwd)
shift
here=$(cd "$(dirname "$0")" && pwd)
arch=$(sed -n 's/^LUMORA_ARCH:[A-Z]*=//p' "$build/CMakeCache.txt")
prefix=$(sed -n 's/^LUMORA_WINEPREFIX:[A-Z]*=//p' "$build/CMakeCache.txt")
case "$arch" in
    x86_64) wine=/usr/lib/wine/wine64 ;;
    *) wine=/usr/lib/wine/wine ;;
esac
server=/usr/lib/wine/wineserver
slots=${LUMORA_TEST_SLOTS:-$(($(nproc) + 2))}
export WINEDEBUG=-all WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=d;mshtml=d"
# The slots' services run on the CPU model the tests do (see scripts/wine-exec).
export QEMU_CPU=${QEMU_CPU:-qemu32}
"$here/make-prefix.sh" "$prefix" "$arch" || exit 1

start=$SECONDS
work=$(mktemp -d)
displays=()
stop() {
    for ((i = 0; i < slots; i++)); do WINEPREFIX="$prefix-$i" "$server" -k 2>/dev/null; done
    for ((i = 0; i < slots; i++)); do WINEPREFIX="$prefix-$i" "$server" -w 2>/dev/null; done
    [ ${#displays[@]} -eq 0 ] || kill "${displays[@]}" 2>/dev/null
    wait
    rm -rf "$work"
}
trap stop EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

# Copied while no Wine server holds the prefix: a server writes the registry out when it ends.
WINEPREFIX=$prefix "$server" -k 2>/dev/null
WINEPREFIX=$prefix "$server" -w
# Each slot starts from a fresh copy of the prefix, but for the system folders (nine tenths of its
# size), which no test writes to: those of the slot's last copy are kept while the prefix is the
# same one (its ready mark, written once when it is made, has the same time in the copy).
trash=$build/.wineprefix-trash
rm -rf "$trash"
mkdir -p "$trash"
systemdirs=(drive_c/windows/system32 drive_c/windows/syswow64)
fill_slot() {
    local slot=$1 old=$trash/$2 dir
    if [ -e "$slot" ]; then
        mv "$slot" "$old" || return 1
    fi
    mkdir -p "$slot"
    if [ "$(stat -c %Y "$old/.lumora-ready" 2>/dev/null)" != "$(stat -c %Y "$prefix/.lumora-ready")" ]; then
        cp -a "$prefix/." "$slot/"
        return
    fi
    tar -C "$prefix" "${systemdirs[@]/#/--exclude=./}" -cf - . | tar -C "$slot" -xf - || return 1
    for dir in "${systemdirs[@]}"; do
        [ -d "$prefix/$dir" ] || continue
        [ -d "$old/$dir" ] && mv "$old/$dir" "$slot/$dir" || cp -a "$prefix/$dir" "$slot/$dir" || return 1
    done
}
copies=()
for ((i = 0; i < slots; i++)); do
    # Xvfb picks a free display and writes its number once it accepts clients.
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display-$i" >/dev/null 2>&1 &
    displays+=($!)
    fill_slot "$prefix-$i" "$i" &
    copies+=($!)
done
for pid in "${copies[@]}"; do
    wait "$pid" || { echo "run-ctest.sh: the prefix could not be copied for every slot" >&2; exit 1; }
done
rm -rf "$trash" &
for ((i = 0; i < slots; i++)); do
    for _ in $(seq 100); do [ -s "$work/display-$i" ] && break; sleep 0.1; done
    [ -s "$work/display-$i" ] || { echo "run-ctest.sh: the X server of slot $i did not start" >&2; exit 1; }
    export "LUMORA_DISPLAY_$i=:$(head -1 "$work/display-$i")"
done
# Start each slot's server and the prefix's services now, detached from our output: started by a
# test instead, they would inherit its output pipe and ctest would wait on them forever.
# The first program also tells Wine to leave the slot's windows to no window manager: Xvfb runs
# none, and Wine would wait about two seconds for one each time a window is shown or hidden
# (a window test took 53 s instead of 7). The benchmarks and scripts/run.sh keep Wine's setting.
starts=()
for ((i = 0; i < slots; i++)); do
    (
        export WINEPREFIX="$prefix-$i" DISPLAY
        DISPLAY=$(printenv "LUMORA_DISPLAY_$i")
        "$server" -p
        "$wine" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f </dev/null >/dev/null 2>&1
    ) &
    starts+=($!)
done
wait "${starts[@]}"
export LUMORA_SLOTS_OF=$prefix
echo "== $slots slots (prefix copies, Wine servers, X displays) ready in $((SECONDS - start)) s"

slot_list=$work/slots.json
{
    printf '{"version": {"major": 1, "minor": 0}, "local": [{"slots": ['
    for ((i = 0; i < slots; i++)); do
        [ "$i" -gt 0 ] && printf ', '
        printf '{"id": "%d", "slots": 1}' "$i"
    done
    printf ']}]}\n'
} >"$slot_list"

# ctest starts the longest tests first, as it measured them in this tree's last run. A fresh tree
# has no such figures and would start them in the order they were declared, some of the longest
# last, with the other slots idle meanwhile: it starts from the times of a run through qemu-user
# (tests/test-times.txt, in ctest's own format; a test it does not name starts last).
costs=$build/Testing/Temporary/CTestCostData.txt
if [ ! -f "$costs" ]; then
    mkdir -p "$(dirname "$costs")"
    cp "$here/../tests/test-times.txt" "$costs"
fi

log=$work/ctest.log
ctest --test-dir "$build" --output-on-failure --timeout 600 -j"$slots" --resource-spec-file "$slot_list" "$@" | tee "$log"
rc=${PIPESTATUS[0]}
# "  12/140 Test  #12: Name .......   Passed    3.21 sec": the ten slowest, slowest first.
slowest=$(sed -n 's/^ *[0-9]*\/[0-9]* Test *#[0-9]*: \([^ ]*\) .* \([0-9.]*\) sec$/\2 \1/p' "$log" | sort -rn | head -10)
if [ -n "$slowest" ]; then
    echo "== The ten slowest tests (seconds):"
    printf '%s\n' "$slowest" | awk '{printf "  %8.2f  %s\n", $1, $2}'
fi
exit "$rc"
