#!/usr/bin/env bash
# Fails unless every DLL a binary imports is a Windows system DLL (plus any extra names
# given), so the binary runs on a clean Windows without the mingw runtime beside it.
# Usage: check-imports.sh OBJDUMP BINARY [EXTRA_DLL...]
set -eu
objdump=$1 binary=$2
shift 2
allowed=(kernel32.dll user32.dll gdi32.dll advapi32.dll shell32.dll shlwapi.dll ole32.dll
         oleaut32.dll comctl32.dll gdiplus.dll version.dll msvcrt.dll)
for extra in "$@"; do allowed+=("$(echo "$extra" | tr 'A-Z' 'a-z')"); done

imports=$("$objdump" -p "$binary" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr 'A-Z' 'a-z' | sort -u)
[ -n "$imports" ] || { echo "no import table found in $binary"; exit 1; }
bad=0
for dll in $imports; do
    if printf '%s\n' "${allowed[@]}" | grep -qxF "$dll"; then
        echo "ok      $dll"
    else
        echo "FOREIGN $dll"; bad=1
    fi
done
exit $bad
