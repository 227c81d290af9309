#!/usr/bin/env bash
# Generates the host locale zh_CN.UTF-8 into a folder of our own (no system change), for running
# Wine programs as a user whose UI language is Simplified Chinese: Wine takes the UI language
# from the process's locale, which must exist. Use it with LOCPATH=DIR LANG=zh_CN.UTF-8.
# Usage: make-locale.sh DIR      (needs Debian's "locales" package for the locale sources)
set -eu
dir=$1
[ -f "$dir/zh_CN.UTF-8/LC_CTYPE" ] && exit 0
mkdir -p "$dir"
# localedef exits with 1 for mere warnings; what counts is whether the locale was written.
localedef -i zh_CN -f UTF-8 "$dir/zh_CN.UTF-8" 2>/dev/null || true
[ -f "$dir/zh_CN.UTF-8/LC_CTYPE" ] || { echo "make-locale.sh: could not generate zh_CN.UTF-8 (install 'locales')" >&2; exit 1; }
