#!/usr/bin/env bash
# Creates the private Wine prefix that tests and the sample uninstall run in.
# Usage: make-prefix.sh PREFIX ARCH
# The prefix is sealed off from the host: the Z: drive (the host's root) is removed and
# the user folders a fresh prefix links to $HOME become real folders, so nothing the
# uninstaller deletes can lie outside PREFIX. A prefix that is ready is left as it is.
set -eu
prefix=$1 arch=$2
# A prefix made before 32-bit code could run here has no 32-bit half (syswow64), and one made
# before the keyboard-cue setting below has Wine's setting: make either anew.
version=2
ready() {
    [ "$(cat "$prefix/.lumora-ready" 2>/dev/null)" = "$version" ] &&
        { [ "$arch" != i686 ] || [ -d "$prefix/drive_c/windows/syswow64" ]; }
}
ready && exit 0
case "$prefix" in /*) ;; *) prefix=$(pwd)/$prefix ;; esac

lock="$prefix.lock"
mkdir -p "$(dirname "$prefix")"
exec 9>"$lock"
flock 9
ready && exit 0

case "$arch" in
    x86_64) wine=/usr/lib/wine/wine64 ;;
    *) wine=/usr/lib/wine/wine ;;
esac
export WINEPREFIX=$prefix WINEDEBUG=-all
export WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=d;mshtml=d"
server=/usr/lib/wine/wineserver

rm -rf "$prefix"
"$wine" wineboot -i >/dev/null 2>&1 || true
"$server" -w

# Seal the prefix.
rm -f "$prefix/dosdevices/z:"
for link in "$prefix"/drive_c/users/*/*; do
    if [ -L "$link" ]; then
        rm -f "$link"
        mkdir -p "$link"
    fi
done

# The settings, imported in one program run (each run of reg.exe is a Wine process start).
# The file is ANSI, so a REG_MULTI_SZ value is given as its ANSI bytes (reg.exe stores UTF-16).
multi_sz() { printf '%s\0\0' "$1" | od -An -tx1 -v | tr -s ' \n' ',' | sed 's/^,//; s/,$//'; }
settings=$prefix/drive_c/lumora-settings.reg
{
    echo 'Windows Registry Editor Version 5.00'
    echo
    echo '[HKEY_CURRENT_USER\Software\Wine\WineDbg]'
    echo '"ShowCrashDialog"=dword:00000000'
    echo
    # Fonts: a generic sans-serif family and Chinese text need real fonts behind the names.
    echo '[HKEY_CURRENT_USER\Software\Wine\Fonts\Replacements]'
    echo '"Microsoft Sans Serif"="Liberation Sans"'
    echo '"Microsoft YaHei"="WenQuanYi Micro Hei"'
    echo
    echo '[HKEY_LOCAL_MACHINE\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink]'
    link=$(multi_sz 'wqy-microhei.ttc,WenQuanYi Micro Hei')
    for face in Tahoma 'Liberation Sans' 'Microsoft Sans Serif' 'MS Shell Dlg' 'MS Shell Dlg 2'; do
        echo "\"$face\"=hex(7):$link"
    done
    echo
    # Keyboard cues (focus rectangles) hidden until the keyboard is used, as a fresh Windows has
    # it; Wine's prefix asks for them always (bit 0x20 of the first byte, SPI_GETKEYBOARDCUES).
    echo '[HKEY_CURRENT_USER\Control Panel\Desktop]'
    echo '"UserPreferencesMask"=hex:10,00,02,80,12,00,00,00'
} >"$settings"
"$wine" reg import 'C:\lumora-settings.reg' >/dev/null 2>&1 || { echo "make-prefix.sh: the settings could not be imported" >&2; exit 1; }
rm -f "$settings"
"$server" -k 2>/dev/null || true
"$server" -w
echo "$version" > "$prefix/.lumora-ready"
