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

reg() { "$wine" reg "$@" >/dev/null 2>&1; }
reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f
# Fonts: a generic sans-serif family and Chinese text need real fonts behind the names.
reg add 'HKCU\Software\Wine\Fonts\Replacements' /v 'Microsoft Sans Serif' /t REG_SZ /d 'Liberation Sans' /f
reg add 'HKCU\Software\Wine\Fonts\Replacements' /v 'Microsoft YaHei' /t REG_SZ /d 'WenQuanYi Micro Hei' /f
for face in Tahoma 'Liberation Sans' 'Microsoft Sans Serif' 'MS Shell Dlg' 'MS Shell Dlg 2'; do
    reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink' \
        /v "$face" /t REG_MULTI_SZ /d 'wqy-microhei.ttc,WenQuanYi Micro Hei' /f
done
# Keyboard cues (focus rectangles) hidden until the keyboard is used, as a fresh Windows has it;
# Wine's prefix asks for them always (bit 0x20 of the first byte, SPI_GETKEYBOARDCUES).
reg add 'HKCU\Control Panel\Desktop' /v UserPreferencesMask /t REG_BINARY /d 1000028012000000 /f
"$server" -k 2>/dev/null || true
"$server" -w
echo "$version" > "$prefix/.lumora-ready"
