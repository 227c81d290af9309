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
    # On a miss, depend mode takes the headers from the compiler's own dependency list instead of
    # running the preprocessor once more, which cost a third of a cold build's time.
    export CCACHE_DEPEND=1
    launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
# Ninja schedules the whole tree at once (make works folder by folder and leaves a core idle at
# each folder's end). A tree configured earlier with another generator is configured afresh.
generator=Ninja
if [ -f "$dir/CMakeCache.txt" ] && ! grep -qx "CMAKE_GENERATOR:INTERNAL=$generator" "$dir/CMakeCache.txt"; then
    rm -rf "$dir/CMakeCache.txt" "$dir/CMakeFiles"
fi
cmake -S "$root" -B "$dir" -G "$generator" \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw.cmake" \
    -DLUMORA_ARCH="$arch" -DCMAKE_BUILD_TYPE=Release "${launcher[@]}" "${cmake_args[@]}" >/dev/null
cmake --build "$dir" -j"$(nproc)" "${targets[@]}"
