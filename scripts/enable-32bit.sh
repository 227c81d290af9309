#!/usr/bin/env bash
# Makes Wine's 32-bit side run on this machine, where that can be done, and says whether it runs.
#
# Some kernels run no 32-bit user code ("IA-32 emulation off"). There QEMU's user-mode emulator
# runs it instead, once binfmt_misc hands i386 ELF files to it: qemu-user 10 from the backports
# suite of the machine's Debian mirror (bookworm's own qemu 7.2 takes over a minute to start each
# Wine process).
#
# LUMORA_32BIT chooses how 32-bit code runs:
#   (unset)  as it runs now: natively where the kernel runs it, else through qemu-user;
#   qemu     through qemu-user, even where the kernel runs it natively (binfmt_misc entries are
#            consulted before the kernel's own ELF loader): how the qemu lane is tried anywhere;
#   native   by the kernel: a qemu-user registration is removed. Where the kernel runs no 32-bit
#            code, it says so and leaves (or makes) the registration, so that 32-bit code still runs.
# The registration is global to the machine. A change is only made once it is known to leave
# 32-bit code running: the kernel is asked in a namespace of its own (a private, empty
# binfmt_misc, Linux 6.7 and later); elsewhere the entry is switched off for the probe and on
# again by a trap whatever happens.
# Exit code 0 and "32-bit: ..." on standard output when 32-bit Wine runs; 1 when it cannot;
# 2 for an unknown LUMORA_32BIT.
# LUMORA_BINFMT_DIR and LUMORA_LOADER32 name another binfmt_misc folder and another program that
# proves 32-bit code runs: stand-ins with which tests/scripts/enable_32bit_test.sh tries the logic.
set -uo pipefail

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
loader32=${LUMORA_LOADER32:-/usr/lib/wine/wine}   # Wine's 32-bit loader: an i386 ELF program
misc=${LUMORA_BINFMT_DIR:-/proc/sys/fs/binfmt_misc}
entry="$misc/qemu-i386"
mode=${LUMORA_32BIT:-}
case "$mode" in
    ""|qemu|native) ;;
    *) echo "LUMORA_32BIT=$mode: use qemu, native or leave it unset" >&2; exit 2 ;;
esac

runs32() { timeout 120 "$loader32" --version >/dev/null 2>&1; }
registered() { grep -qs '^enabled' "$entry"; }
qemu_line() { /usr/bin/qemu-i386 --version 2>/dev/null | head -n1; }
say_runs() {
    if registered; then echo "32-bit: runs through qemu-user ($(qemu_line))$1"; else echo "32-bit: runs natively$1"; fi
}
write_to() { printf '%s' "$2" | $SUDO tee "$1" >/dev/null 2>&1; }

# Whether the kernel itself runs 32-bit code, whatever binfmt_misc says: yes, no, or unknown
# (the namespace could not be made; then only a probe without the entry can tell).
kernel_runs32() {
    unshare --user --map-root-user --mount true >/dev/null 2>&1 || { echo unknown; return; }
    local rc=0
    timeout 120 unshare --user --map-root-user --mount sh -c \
        "mount -t binfmt_misc binfmt_misc /proc/sys/fs/binfmt_misc 2>/dev/null || exit 90
         exec '$loader32' --version" >/dev/null 2>&1 || rc=$?
    case $rc in 0) echo yes ;; 90) echo unknown ;; *) echo no ;; esac
}

# Turns the qemu entry off, runs the loader, and turns the entry on again; the trap turns it on
# if the script is stopped in between.
probe_without_entry() {
    trap 'write_to "$entry" 1' EXIT
    trap 'exit 130' INT TERM HUP
    write_to "$entry" 0
    local answer=no
    runs32 && answer=yes
    write_to "$entry" 1
    trap - EXIT INT TERM HUP
    echo "$answer"
}

# The kernel's answer where qemu is registered now (otherwise the loader itself answers).
native_possible() {
    if ! registered; then runs32 && echo yes || echo no; return; fi
    local answer
    answer=$(kernel_runs32)
    [ "$answer" = unknown ] && answer=$(probe_without_entry)
    echo "$answer"
}

install_qemu() {
    # The backports suite, from the mirror the machine already uses.
    if ! apt-cache policy 2>/dev/null | grep -q 'bookworm-backports'; then
        local mirror
        mirror=$(grep -hsE '^(URIs:|deb )' /etc/apt/sources.list /etc/apt/sources.list.d/*.sources \
                     /etc/apt/sources.list.d/*.list 2>/dev/null |
                 grep -oE 'https?://[^ ]*/debian/?' | grep -v security | head -n1)
        mirror=${mirror:-http://deb.debian.org/debian}
        echo "Types: deb
URIs: ${mirror%/}
Suites: bookworm-backports
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg" | $SUDO tee /etc/apt/sources.list.d/lumora-backports.sources >/dev/null
        $SUDO apt-get update -qq || true
    fi
    local version
    version=$(/usr/bin/qemu-i386 --version 2>/dev/null | sed -n 's/.*version \([0-9]*\).*/\1/p' | head -n1)
    if [ -z "$version" ] || [ "$version" -lt 10 ]; then
        DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends \
            -t bookworm-backports qemu-user >/dev/null || true
    fi
}

# Registers i386 ELF with qemu; F (fix binary) makes it work in every mount namespace. An entry
# that already hands i386 programs to our qemu with that flag is kept as it is.
register_qemu() {
    if registered && grep -qs '^interpreter /usr/bin/qemu-i386$' "$entry" && grep -qs '^flags: .*F' "$entry"; then
        return 0
    fi
    install_qemu
    [ -x /usr/bin/qemu-i386 ] || return 1
    [ -f "$misc/register" ] || $SUDO mount -t binfmt_misc binfmt_misc "$misc" 2>/dev/null || true
    [ -f "$misc/register" ] || return 1
    [ -f "$entry" ] && write_to "$entry" -1
    write_to "$misc/register" ':qemu-i386:M::\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00:\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff:/usr/bin/qemu-i386:F'
}

note=""
case "$mode" in
    "")
        if runs32; then say_runs ""; exit 0; fi
        register_qemu
        ;;
    qemu)
        register_qemu
        registered || { echo "32-bit: qemu-user could not be registered for i386 programs"; exit 1; }
        ;;
    native)
        if [ "$(native_possible)" = yes ]; then
            if registered; then
                write_to "$entry" -1
                note=" (the qemu-user registration for i386 programs was removed)"
                # Were the kernel's answer wrong, qemu comes back rather than nothing running.
                runs32 || { register_qemu; note="; the kernel did not run it after all: qemu-user is registered again"; }
            fi
        else
            # Such a machine keeps working: qemu stays (or is made) the way 32-bit code runs.
            note="; LUMORA_32BIT=native cannot be had: this machine's kernel runs no 32-bit code itself"
            registered || register_qemu
        fi
        ;;
esac

if runs32; then say_runs "$note"; exit 0; fi
echo "32-bit: cannot run on this machine (the kernel refuses 32-bit code and qemu-user could not be registered)"
exit 1
