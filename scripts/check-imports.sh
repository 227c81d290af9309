#!/usr/bin/env bash
# Fails unless every DLL a binary imports is one that Windows never looks for beside the
# program (plus any extra names given), so that the binary runs on a clean Windows without the
# mingw runtime beside it, and so that no DLL planted in its folder is loaded at its start.
# Usage: check-imports.sh OBJDUMP BINARY [EXTRA_DLL...]
#
# Allowed: DLLs that are known system DLLs (the KnownDLLs list) on every supported Windows,
# Vista to 10, for 32-bit programs on 32- and 64-bit Windows; they are always mapped from the
# system folder. Everything else (version.dll, gdiplus.dll, comctl32.dll, uxtheme.dll, dwmapi.dll,
# oleacc.dll, ...) must be loaded at run time by its full path in the system folder (comctl32.dll
# through the manifest's side-by-side dependency on the common controls version 6, from the
# system's assembly store), and may not appear here: imported at start, comctl32 would also
# connect every process to the display, the one that only relaunches its copy too.
set -eu
objdump=$1 binary=$2
shift 2
allowed=(kernel32.dll user32.dll gdi32.dll advapi32.dll shell32.dll shlwapi.dll ole32.dll
         oleaut32.dll msvcrt.dll)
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
