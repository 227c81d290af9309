#!/usr/bin/env bash
# Checks Panorel.dll from the outside: it exports exactly the ten functions of the C++ interface
# and the ten of the C interface by their undecorated names, imports only system DLLs and "WebView2Loader.dll", and imports the loader's two
# functions by their undecorated names.  Usage: check_panorel_binary.sh OBJDUMP DLL
set -eu
objdump=$1 dll=$2
here=$(cd "$(dirname "$0")" && pwd)
dump=$("$objdump" -p "$dll")
fail=0

expected="ExecuteScript InitInstance IsRuntimeInstalled Navigate RemoveInstance SetContextMenuShow
SetEventCallbackFun SetMuted SetVisible UpdateSize
Panorel_ExecuteScript Panorel_InitInstance Panorel_IsRuntimeInstalled Panorel_Navigate Panorel_RemoveInstance
Panorel_SetContextMenuShow Panorel_SetEventCallback Panorel_SetMuted Panorel_SetVisible Panorel_UpdateSize"
exports=$(echo "$dump" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' | sed -n 's/^[[:space:]]*\[ *[0-9]*\] //p' | sort)
want=$(echo $expected | tr ' ' '\n' | sort)
if [ "$exports" = "$want" ]; then
    echo "ok      exports: $(echo $exports)"
else
    echo "BAD     exports: $(echo $exports)"
    echo "        expected: $(echo $want)"
    fail=1
fi

bash "$here/../../scripts/check-imports.sh" "$objdump" "$dll" WebView2Loader.dll || fail=1

loader=$(echo "$dump" | awk '/DLL Name: /{inblock = tolower($3) == "webview2loader.dll"; next}
    inblock && /^[[:space:]]*$/ {inblock = 0}
    inblock && $1 ~ /^[0-9a-f]+$/ && NF >= 3 {print $3}' | sort)
want_loader=$(printf '%s\n' CreateCoreWebView2EnvironmentWithOptions GetAvailableCoreWebView2BrowserVersionString)
if [ "$loader" = "$want_loader" ]; then
    echo "ok      loader imports: $(echo $loader)"
else
    echo "BAD     loader imports: $(echo $loader)"
    fail=1
fi
exit $fail
