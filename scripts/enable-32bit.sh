#!/usr/bin/env bash
# Makes Wine's 32-bit side run on this machine, where that can be done, and says whether it runs.
#
# Some kernels run no 32-bit user code ("IA-32 emulation off"). There QEMU's user-mode emulator
# runs it instead, once binfmt_misc hands i386 ELF files to it: qemu-user 10 from the backports
# suite of the machine's Debian mirror (bookworm's own qemu 7.2 takes over a minute to start each
# Wine process). Nothing is changed where the kernel runs 32-bit code itself.
# Exit code 0 and "32-bit: ..." on standard output when 32-bit Wine runs; 1 when it cannot.
set -uo pipefail

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
loader32=/usr/lib/wine/wine   # Wine's 32-bit loader: an i386 ELF program

runs32() { timeout 120 "$loader32" --version >/dev/null 2>&1; }

if runs32; then
    if grep -qs '^enabled' /proc/sys/fs/binfmt_misc/qemu-i386; then
        echo "32-bit: runs through qemu-user ($(/usr/bin/qemu-i386 --version | head -n1))"
    else
        echo "32-bit: runs natively"
    fi
    exit 0
fi

# The backports suite, from the mirror the machine already uses.
have_backports() { apt-cache policy 2>/dev/null | grep -q 'bookworm-backports'; }
if ! have_backports; then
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
qemu_version() { /usr/bin/qemu-i386 --version 2>/dev/null | sed -n 's/.*version \([0-9]*\).*/\1/p' | head -n1; }
if [ "$(qemu_version)" = "" ] || [ "$(qemu_version)" -lt 10 ]; then
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends \
        -t bookworm-backports qemu-user >/dev/null || true
fi

# Register i386 ELF with qemu; F (fix binary) makes it work in every mount namespace.
misc=/proc/sys/fs/binfmt_misc
if [ -x /usr/bin/qemu-i386 ]; then
    [ -f "$misc/register" ] || $SUDO mount -t binfmt_misc binfmt_misc "$misc" 2>/dev/null || true
    if [ -f "$misc/register" ]; then
        [ -f "$misc/qemu-i386" ] && echo -1 | $SUDO tee "$misc/qemu-i386" >/dev/null
        printf '%s' ':qemu-i386:M::\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00:\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff:/usr/bin/qemu-i386:F' |
            $SUDO tee "$misc/register" >/dev/null 2>&1 || true
    fi
fi

if runs32; then
    echo "32-bit: runs through qemu-user ($(/usr/bin/qemu-i386 --version | head -n1))"
    exit 0
fi
echo "32-bit: cannot run on this machine (the kernel refuses 32-bit code and qemu-user could not be registered)"
exit 1
