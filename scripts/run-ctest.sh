#!/usr/bin/env bash
# Runs ctest in a build tree with its Wine server kept alive for the whole run
# (each test process then starts in a tenth of the time).  Usage: run-ctest.sh BUILD [ctest args...]
set -uo pipefail
build=$(cd "$1" && pwd)
shift
arch=$(sed -n 's/^LUMORA_ARCH:[A-Z]*=//p' "$build/CMakeCache.txt")
case "$arch" in
    x86_64) wine=/usr/lib/wine/wine64 ;;
    *) wine=/usr/lib/wine/wine ;;
esac
export WINEPREFIX="$build/wineprefix" WINEDEBUG=-all
export WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=d;mshtml=d"
"$(dirname "$0")/make-prefix.sh" "$WINEPREFIX" "$arch"
/usr/lib/wine/wineserver -p
# Start the prefix's services now, detached from our output: started by the first test
# instead, they would inherit its output pipe and ctest would wait on them forever.
"$wine" cmd /c exit </dev/null >/dev/null 2>&1
ctest --test-dir "$build" --output-on-failure --timeout 600 "$@"
rc=$?
/usr/lib/wine/wineserver -k 2>/dev/null
/usr/lib/wine/wineserver -w
exit $rc
