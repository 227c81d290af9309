#!/usr/bin/env bash
# Configures and builds one tree.
# Usage: build.sh BUILD_DIR ARCH [extra cmake args...] [-- targets...]   (default: all targets)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=$1 arch=$2
shift 2
cmake_args=() targets=()
while [ $# -gt 0 ] && [ "$1" != -- ]; do cmake_args+=("$1"); shift; done
[ $# -gt 0 ] && shift && targets=(--target "$@")
# A compiler cache, where the machine has one, makes rebuilds of other trees of the same
# sources cheap (paths are taken relative to the checkout, so worktrees share entries).
launcher=()
if command -v ccache >/dev/null; then
    export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
    # The tests' precompiled header is cached too (the compiler checks it is still valid).
    export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
    launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S "$root" -B "$dir" -G "Unix Makefiles" \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw.cmake" \
    -DLUMORA_ARCH="$arch" -DCMAKE_BUILD_TYPE=Release "${launcher[@]}" "${cmake_args[@]}" >/dev/null
cmake --build "$dir" -j"$(nproc)" "${targets[@]}"
