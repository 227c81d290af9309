#!/usr/bin/env bash
# An installed file held open by a running program goes at the next restart, with its folder:
# a silent "/s /wait /log" run from an administrators-only installation folder while Lumora.exe
# runs returns 3010 only once everything else is gone, and its log names Lumora.exe as
# scheduled; after a restart of the prefix nothing of the installation is left.
#
# Usage: restart_removal_test.sh WINE_EXEC PREFIX ARCH HELPER
#   WINE_EXEC  scripts/wine-exec;  PREFIX  the build's private prefix;  HELPER  HeldReaderUninstall.exe
# Host-side steps (the drive owned by nobody, the restart) need root; without it the test is
# skipped (77). Run it under a display: the folder's trust is decided for the taskbar's user.
set -u
wine_exec=$1 prefix=$2 arch=$3 helper=$4
case "$arch" in
    x86_64) wine=/usr/lib/wine/wine64 ;;
    *) wine=/usr/lib/wine/wine ;;
esac
server=/usr/lib/wine/wineserver
[ "$(id -u)" = 0 ] || { echo "needs root for chown (the administrators-only folder)"; exit 77; }
# In a parallel run the test works on the copy of the prefix that its slot has (and its display).
. "$(dirname "$wine_exec")/test-slot.sh"
lumora_test_slot "$prefix" || exit 1
prefix=$slot_prefix
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=d;mshtml=d"
"$(dirname "$wine_exec")/make-prefix.sh" "$prefix" "$arch" || exit 1

# A drive whose root only administrators may change (owned by nobody), as Program Files' drive.
letter=
for candidate in r q p o n m; do
    if [ ! -e "$prefix/dosdevices/$candidate:" ] && [ ! -L "$prefix/dosdevices/$candidate:" ]; then
        letter=$candidate
        break
    fi
done
[ -n "$letter" ] || { echo "no free drive letter in $prefix/dosdevices"; exit 1; }
host="$prefix/deploy-admin-only-$letter"
install="${letter^^}:\\Lumora Reader"
log='C:\lumora-scratch-restart.log'
out=$(mktemp)

# Wine's programs started here must not keep ctest's output pipe open: every run writes to a file.
run_helper() {
    "$wine_exec" "$prefix" "$arch" "$helper" "$@" </dev/null >"$out" 2>&1
    local rc=$?
    cat "$out"
    return $rc
}
cleanup() {
    run_helper clean "$install" >/dev/null
    rm -f "$prefix/dosdevices/$letter:"
    rm -rf "$host" "$out" "$prefix/drive_c/lumora-scratch-restart.log"
}
trap cleanup EXIT
fail() { echo "FAILED: $*"; exit 1; }

rm -rf "$host"
mkdir "$host" && chown nobody:nogroup "$host" && chmod 755 "$host" && ln -sn "$host" "$prefix/dosdevices/$letter:" ||
    fail "cannot make the administrators-only drive"

echo "== uninstalling from $install while Lumora.exe runs"
run_helper uninstall "$install" "$log" || fail "the uninstall did not turn out as expected"
echo "== the log's summary line: $(tail -n 1 "$prefix/drive_c/lumora-scratch-restart.log")"
[ -e "$host/Lumora Reader/Lumora.exe" ] || fail "Lumora.exe was held: it must still be there before the restart"

echo "== restarting the prefix"
"$server" -k 2>/dev/null
"$server" -w
"$wine" wineboot -r </dev/null >/dev/null 2>&1
"$server" -w
if [ -e "$host/Lumora Reader" ]; then
    ls -laR "$host/Lumora Reader"
    fail "the installation folder is still there after the restart"
fi
run_helper after-restart "$install" || fail "left after the restart"
# Leave the prefix's server running for the tests that follow, as run-ctest.sh started it.
"$server" -p </dev/null >/dev/null 2>&1
"$wine" cmd /c exit </dev/null >/dev/null 2>&1
echo "== nothing of the installation is left after the restart"
exit 0
