#!/usr/bin/env bash
# An elevated run keeps its temporary copy in a private folder: where C:\, C:\windows and
# C:\windows\temp can be changed by administrators only, the copy, the installed program that
# waits for it (/wait) and their deletions at the next restart are in one new folder of
# C:\windows\temp, never under C:\users; after a restart of the prefix nothing of them is left.
#
# Usage: private_folder_test.sh WINE_EXEC PREFIX ARCH HELPER SHIM
#   WINE_EXEC  scripts/wine-exec;  PREFIX  the build's private prefix;
#   HELPER  PrivateFolderUninstall.exe;  SHIM  owned_by_nobody.so (host library for the Wine server)
# Under Wine a folder owned by another Unix user reads as changeable by administrators only, and
# every folder a program makes belongs to the prefix's user. The test works on its own copy of
# the prefix, whose three folders it gives to the host's user nobody, and starts that copy's Wine
# server with SHIM, which gives the folders the run makes in C:\windows\temp to nobody as well:
# what Windows does for an elevated run's folders. Needs root for chown; without it the test is
# skipped (77). Run it under a display: the folders' trust is decided for the taskbar's user.
set -u
wine_exec=$1 prefix=$2 arch=$3 helper=$4 shim=$5
case "$arch" in
    x86_64) wine=/usr/lib/wine/wine64 ;;
    *) wine=/usr/lib/wine/wine ;;
esac
server=/usr/lib/wine/wineserver
[ "$(id -u)" = 0 ] || { echo "needs root for chown (the administrators-only folders)"; exit 77; }
[ -f "$shim" ] || { echo "no $shim: the host has no C compiler"; exit 77; }
. "$(dirname "$wine_exec")/test-slot.sh"
lumora_test_slot "$prefix" || exit 1
original=$slot_prefix
"$(dirname "$wine_exec")/make-prefix.sh" "$original" "$arch" || exit 1
copy="$original-private-folder"
export WINEDEBUG=-all WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=d;mshtml=d"
log='C:\lumora-scratch-private\uninstall.log'
out=$(mktemp)

in_copy() { WINEPREFIX=$copy "$@"; }
run_helper() {
    in_copy "$wine_exec" "$copy" "$arch" "$helper" "$@" </dev/null >"$out" 2>&1
    local rc=$?
    cat "$out"
    return $rc
}
cleanup() {
    in_copy "$server" -k 2>/dev/null
    in_copy "$server" -w 2>/dev/null
    rm -rf "$copy" "$out"
}
trap cleanup EXIT
fail() { echo "FAILED: $*"; exit 1; }

# The slot's prefix stays as it is: its server keeps running, and the copy gets a server of its own.
rm -rf "$copy"
cp -a "$original" "$copy" || fail "cannot copy the prefix"
chown nobody:nogroup "$copy/drive_c" "$copy/drive_c/windows" "$copy/drive_c/windows/temp" ||
    fail "cannot give C:\\, C:\\windows and C:\\windows\\temp to nobody"
mkdir -p "$copy/drive_c/lumora-scratch-private"  # the log's folder: the prefix user's

echo "== uninstalling with C:\\, C:\\windows and C:\\windows\\temp changeable by administrators only"
in_copy env LD_PRELOAD="$shim" LUMORA_OWNED_BY_NOBODY="windows/temp/orv~" "$server" -p ||
    fail "cannot start the Wine server with $shim"
run_helper uninstall "$log"
status=$?
private=$(sed -n 's/^PRIVATE //p' "$out" | tr -d '\r')
[ $status = 0 ] || fail "the uninstall did not turn out as expected"
unix_private="$copy/drive_c/windows/temp/${private##*\\}"
[ -d "$unix_private" ] || fail "no folder $unix_private"
echo "== $private on the host: $(stat -c '%U %a' "$unix_private"), holding: $(ls "$unix_private" | tr '\n' ' ')"

echo "== restarting the prefix"
in_copy "$server" -k 2>/dev/null
in_copy "$server" -w
in_copy "$wine" wineboot -r </dev/null >/dev/null 2>&1
in_copy "$server" -w
[ ! -e "$unix_private" ] || fail "the private folder is still there after the restart"
run_helper after-restart "$private" || fail "left after the restart"
echo "== the copy, the waiting program and their folder went at the restart"
exit 0
