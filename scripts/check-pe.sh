#!/usr/bin/env bash
# Checks a PE binary's machine and subsystem.  Usage: check-pe.sh BINARY i386|x86-64 gui|console|dll
set -eu
binary=$1 machine=$2 kind=$3
info=$(i686-w64-mingw32-objdump -f -p "$binary" 2>/dev/null || x86_64-w64-mingw32-objdump -f -p "$binary")
fmt=$(echo "$info" | sed -n 's/.*file format //p' | head -1)
case "$machine" in
    i386) [ "$fmt" = pei-i386 ] || { echo "expected pei-i386, got $fmt"; exit 1; } ;;
    x86-64) [ "$fmt" = pei-x86-64 ] || { echo "expected pei-x86-64, got $fmt"; exit 1; } ;;
esac
sub=$(echo "$info" | sed -n 's/^Subsystem[[:space:]]*//p')
case "$kind" in
    gui) [[ "$sub" == 00000002* ]] || { echo "expected the GUI subsystem, got $sub"; exit 1; } ;;
    console) [[ "$sub" == 00000003* ]] || { echo "expected the console subsystem, got $sub"; exit 1; } ;;
    dll) echo "$info" | grep -q 'DLL' || { echo "not a DLL"; exit 1; } ;;
esac
echo "$binary: $fmt, subsystem $sub"
