#!/usr/bin/env bash
# scripts/enable-32bit.sh against a stand-in of binfmt_misc and of the kernel, so that every
# road of LUMORA_32BIT is tried without touching the machine's own registration.
#
# The stand-in folder behaves as binfmt_misc does for what the script writes (through a `tee`
# placed first on PATH): "register" creates the entry, 0/1 switch it off/on, -1 removes it.
# The stand-in 32-bit loader runs where the modelled kernel runs 32-bit code, or through the
# entry while it is on and the probe is not in a namespace of its own (where binfmt_misc is
# private and empty). apt-get and apt-cache are stand-ins too: nothing is installed.
# Usage: enable_32bit_test.sh [path of enable-32bit.sh]
set -uo pipefail
script=${1:-$(cd "$(dirname "$0")/../.." && pwd)/scripts/enable-32bit.sh}
if [ "$(id -u)" -ne 0 ]; then
    echo "SKIPPED: needs root (the script under test calls sudo otherwise)"
    exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
shims="$work/shims" fake="$work/binfmt"
mkdir -p "$shims" "$fake"
real_tee=$(command -v tee)

cat >"$shims/tee" <<EOF
#!/usr/bin/env bash
# binfmt_misc's files, for the stand-in folder only.
target=\${!#}
case "\$target" in
    "$fake"/*) ;;
    *) exec "$real_tee" "\$@" ;;
esac
value=\$(cat)
echo "\$(basename "\$target") \$value" >>"$work/writes"
if [ "\$(basename "\$target")" = register ]; then
    IFS=: read -r _ name _ _ _ _ interpreter flags <<<"\$value"
    printf 'enabled\ninterpreter %s\nflags: %s\n' "\$interpreter" "\$flags" >"$fake/\$name"
    exit 0
fi
case "\$value" in
    0) sed -i '1s/.*/disabled/' "\$target" ;;
    1) sed -i '1s/.*/enabled/' "\$target" ;;
    -1) rm -f "\$target" ;;
esac
EOF
printf '#!/bin/sh\necho "bookworm-backports"\n' >"$shims/apt-cache"
printf '#!/bin/sh\necho "apt-get $*" >>"%s/installs"\n' "$work" >"$shims/apt-get"

# The kernel modelled by $work/kernel: "runs" (32-bit code natively) or "refuses".
cat >"$work/loader32" <<EOF
#!/usr/bin/env bash
own_namespace=true
[ "\$(awk '{print \$3}' /proc/self/uid_map)" = 4294967295 ] && own_namespace=false
# The probe with the entry switched off may be stopped from outside (its shell gets SIGTERM):
# the entry must come back on, and the answer of a probe that did not finish is not "native".
if ! \$own_namespace && [ -f "$work/interrupt" ] && [ "\$(head -n1 "$fake/qemu-i386")" = disabled ]; then
    kill -TERM "\$(ps -o ppid= -p "\$PPID" | tr -d ' ')"
fi
[ "\$(cat "$work/kernel")" = runs ] && exit 0
# Outside a user namespace of its own, binfmt_misc hands it to qemu while the entry is on.
! \$own_namespace && grep -qs '^enabled' "$fake/qemu-i386" && exit 0
exit 1
EOF
# A machine whose user namespaces cannot be had: the probe must switch the entry off instead.
printf '#!/bin/sh\nexit 1\n' >"$work/no-unshare"
chmod +x "$shims"/* "$work/loader32" "$work/no-unshare"

passed=0 failed=0
check() {  # check DESCRIPTION CONDITION...
    local what=$1
    shift
    if "$@"; then passed=$((passed + 1)); else failed=$((failed + 1)); echo "FAILED: $what"; fi
}

# run_case NAME KERNEL ENTRY(on|off|none) MODE [namespaces|no-namespaces] [interrupt]
run_case() {
    local name=$1 kernel=$2 state=$3 mode=$4 spaces=${5:-namespaces} interrupt=${6:-}
    rm -f "$fake"/* "$work/writes" "$work/installs" "$work/interrupt"
    : >"$work/writes"
    echo "$kernel" >"$work/kernel"
    [ -n "$interrupt" ] && touch "$work/interrupt"
    : >"$fake/register"
    if [ "$state" != none ]; then
        printf '%s\ninterpreter /usr/bin/qemu-i386\nflags: F\n' \
            "$([ "$state" = on ] && echo enabled || echo disabled)" >"$fake/qemu-i386"
    fi
    local path="$shims:$PATH"
    if [ "$spaces" = no-namespaces ]; then
        mkdir -p "$work/nons"
        ln -sf "$work/no-unshare" "$work/nons/unshare"
        path="$work/nons:$path"
    fi
    out=$(PATH="$path" LUMORA_BINFMT_DIR="$fake" LUMORA_LOADER32="$work/loader32" LUMORA_32BIT="$mode" \
          bash "$script" 2>&1)
    rc=$?
    writes=$(cat "$work/writes")
    echo "-- $name: exit $rc; $out; writes: ${writes//$'\n'/, }"
    check "$name: nothing is installed" [ ! -s "$work/installs" ]
}
entry_on() { grep -qs '^enabled' "$fake/qemu-i386"; }
entry_gone() { [ ! -e "$fake/qemu-i386" ]; }

run_case "unset, native kernel" runs none ""
check "runs natively" [ "$out" = "32-bit: runs natively" ]
check "nothing written" [ -z "$writes" ]

run_case "unset, qemu registered" refuses on ""
check "through qemu" grep -q '^32-bit: runs through qemu-user' <<<"$out"
check "nothing written" [ -z "$writes" ]

run_case "native, native kernel, qemu registered" runs on native
check "exit 0" [ "$rc" = 0 ]
check "runs natively, says the entry went" grep -q '^32-bit: runs natively (the qemu-user registration .* was removed)' <<<"$out"
check "entry removed" entry_gone

run_case "native, kernel without 32-bit code" refuses on native
check "exit 0" [ "$rc" = 0 ]
check "says native cannot be had" grep -q "through qemu-user.*LUMORA_32BIT=native cannot be had" <<<"$out"
check "entry on" entry_on
if unshare --user --map-root-user --mount sh -c 'mount -t binfmt_misc binfmt_misc /proc/sys/fs/binfmt_misc' 2>/dev/null; then
    check "entry untouched (the kernel was asked in a namespace of its own)" [ -z "$writes" ]
else
    echo "NOTE: this kernel has no private binfmt_misc (Linux 6.7 and later): the probe switched the entry off and on"
    check "entry switched off and on again" [ "$writes" = $'qemu-i386 0\nqemu-i386 1' ]
fi

run_case "native, kernel without 32-bit code, no namespaces" refuses on native no-namespaces
check "says native cannot be had" grep -q "LUMORA_32BIT=native cannot be had" <<<"$out"
check "entry switched off and on again" [ "$writes" = $'qemu-i386 0\nqemu-i386 1' ]
check "entry on" entry_on

run_case "native, native kernel, no namespaces" runs on native no-namespaces
check "runs natively" grep -q '^32-bit: runs natively (' <<<"$out"
check "entry removed" entry_gone

run_case "native, probe stopped from outside" runs on native no-namespaces interrupt
check "entry on after the stop" entry_on
check "switched on again once" [ "$writes" = $'qemu-i386 0\nqemu-i386 1' ]

run_case "qemu, already registered" runs on qemu
check "through qemu" grep -q '^32-bit: runs through qemu-user' <<<"$out"
check "nothing written" [ -z "$writes" ]

# Registering needs qemu-user 10 in place (the qemu lane has it); without it the script would install it.
qemu_version=$(/usr/bin/qemu-i386 --version 2>/dev/null | sed -n 's/.*version \([0-9]*\).*/\1/p' | head -n1)
if [ "${qemu_version:-0}" -ge 10 ]; then
    run_case "qemu, switched-off entry" runs off qemu
    check "registered anew" grep -q '^register :qemu-i386:M::\\x7fELF' <<<"$writes"
    check "entry on" entry_on

    run_case "native, no entry, kernel without 32-bit code" refuses none native
    check "registers qemu so that 32-bit code runs" entry_on
    check "exit 0" [ "$rc" = 0 ]
else
    echo "SKIPPED: registering anew (qemu-user 10 is not installed here; the qemu lane checks it)"
fi

# scripts/test.sh and scripts/run.sh put the machine back as they found it: a script that asked
# for qemu on a machine that ran 32-bit code natively leaves it native, and keeps its exit code.
run_case "native machine, before a script that asks for qemu" runs none ""
as_found="$(dirname "$script")/32bit-as-found.sh"
out=$(PATH="$shims:$PATH" LUMORA_BINFMT_DIR="$fake" LUMORA_LOADER32="$work/loader32" LUMORA_32BIT=qemu bash -c '
    set -euo pipefail
    . "$1"
    printf "enabled\ninterpreter /usr/bin/qemu-i386\nflags: F\n" >"$2/qemu-i386"   # what the lane registers
    exit 3' _ "$as_found" "$fake" 2>&1)
rc=$?
echo "-- the script's end: exit $rc; $out"
check "the script's exit code is kept" [ "$rc" = 3 ]
check "says what it put back" grep -q '^== put back as found: 32-bit: runs natively' <<<"$out"
check "the qemu entry is gone again" entry_gone

run_case "unknown mode" runs none bogus
check "exit 2" [ "$rc" = 2 ]

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
