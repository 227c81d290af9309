#!/usr/bin/env bash
# Installs everything the build and the tests need from Debian's packages, and makes sure
# the machine can run Wine's 32-bit side, which the shipped 32-bit binaries need.
# Idempotent: a second run only checks that everything is there.
# Prints one line saying whether 32-bit Windows programs can run here (LUMORA_32BIT: see
# scripts/enable-32bit.sh).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

packages=(
    wine wine32 wine64 libwine:i386
    g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix mingw-w64-tools
    binutils-mingw-w64-i686 binutils-mingw-w64-x86-64
    cmake make ninja-build googletest ccache
    clang lld
    xvfb xauth x11-utils xdotool imagemagick
    fonts-wqy-microhei fonts-liberation
    python3 python3-pil
    locales
)

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"

need=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || need+=("$p")
done

if [ "${#need[@]}" -gt 0 ]; then
    if ! dpkg --print-foreign-architectures | grep -qx i386; then
        $SUDO dpkg --add-architecture i386
    fi
    $SUDO apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${need[@]}"
fi

# Where it cannot be made to run, scripts/test.sh says so and tests the 64-bit twin.
"$root/scripts/enable-32bit.sh" || true
