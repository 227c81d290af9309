#!/usr/bin/env bash
# The C interface's header reads cleanly everywhere: as C99 and as C++, with gcc (the mingw-w64
# toolchain) and with clang, pedantic and with every common warning an error.
# Usage: check_c_header.sh SOURCE_DIR ARCH GCC GXX CLANG
set -u
src=$1 arch=$2 gcc=$3 gxx=$4 clang=$5
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The header alone, then after windows.h and twice (its guard), in a translation unit of each language.
printf '#include "webhost/panorel_c.h"\nint panorel_c_header_probe;\n' > "$work/alone.c"
printf '#include <windows.h>\n#include "webhost/panorel_c.h"\n#include "webhost/panorel_c.h"\nint panorel_c_header_probe;\n' > "$work/twice.c"
cp "$work/alone.c" "$work/alone.cpp"
cp "$work/twice.c" "$work/twice.cpp"
clang_target=(--target="$arch-w64-mingw32" --sysroot="/usr/$arch-w64-mingw32")
warn=(-pedantic -Wall -Wextra -Werror -fsyntax-only -I"$src")
fail=0
run() {
    local name=$1
    shift
    if out=$("$@" 2>&1) && [ -z "$out" ]; then
        echo "ok      $name"
    else
        echo "BAD     $name"
        echo "$out"
        fail=1
    fi
}
for unit in alone twice; do
    run "gcc -std=c99 ($unit)" "$gcc" -std=c99 "${warn[@]}" "$work/$unit.c"
    run "clang -std=c99 ($unit)" "$clang" "${clang_target[@]}" -std=c99 "${warn[@]}" "$work/$unit.c"
    run "g++ -std=c++11 ($unit)" "$gxx" -std=c++11 "${warn[@]}" "$work/$unit.cpp"
    run "clang++ -std=c++11 ($unit)" "$clang" "${clang_target[@]}" -x c++ -std=c++11 "${warn[@]}" "$work/$unit.cpp"
done
exit $fail
