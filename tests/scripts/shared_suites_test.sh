#!/usr/bin/env bash
# The shared run of short suites (scripts/run-shared-suites.sh) and the report of each suite from
# its results (cmake/gtest_suite_results.cmake), on the host: the program is a stand-in of
# scripts/wine-exec that writes the results GoogleTest would and ends with a chosen exit code.
# A fault here would let a failing suite pass unseen, so every road is tried.
# Usage: shared_suites_test.sh ROOT (the source folder)
set -uo pipefail
root=${1:-$(cd "$(dirname "$0")/../.." && pwd)}
runner=$root/scripts/run-shared-suites.sh reader=$root/cmake/gtest_suite_results.cmake
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
mkdir -p "$prefix/drive_c"
unset LUMORA_SLOTS_OF  # the prefix itself, not a slot of it
failures=0
check() {  # check WHAT EXPECTED ACTUAL
    if [ "$2" != "$3" ]; then
        echo "FAILED: $1: expected $2, got $3"
        failures=$((failures + 1))
    fi
}

# The stand-in: WRITE=yes writes $work/sample.json where --gtest_output=json:C:\NAME points,
# then it ends with CODE.
cat >"$work/wine-exec" <<'STANDIN'
#!/usr/bin/env bash
prefix=$1
for arg; do
    case "$arg" in
        --gtest_output=json:C:\\*) [ "$WRITE" = yes ] && cp "$SAMPLE" "$prefix/drive_c/${arg#--gtest_output=json:C:\\}" ;;
    esac
done
exit "$CODE"
STANDIN
chmod +x "$work/wine-exec"
cat >"$work/sample.json" <<'JSON'
{"tests": 4, "testsuites": [
  {"name": "Passes", "testsuite": [
    {"name": "One", "result": "COMPLETED", "time": "0.001s"},
    {"name": "Skipped", "result": "SKIPPED", "time": "0s"}]},
  {"name": "Fails", "testsuite": [
    {"name": "Good", "result": "COMPLETED", "time": "0s"},
    {"name": "Bad", "result": "COMPLETED", "time": "0.002s",
     "failures": [{"failure": "x_test.cpp:12\nExpected equality of these values", "type": ""}]}]},
  {"name": "Empty", "testsuite": []}]}
JSON
export SAMPLE=$work/sample.json
results=$work/results.json

# The shared run: results written or not, and each way the program can end.
while read -r write code expected kept; do
    echo stale >"$results"
    WRITE=$write CODE=$code bash "$runner" "$results" "$work/wine-exec" "$prefix" i686 prog.exe --gtest_filter=x >/dev/null 2>&1
    check "shared run, results written: $write, exit code $code" "$expected" "$?"
    check "shared run, results written: $write, exit code $code: results kept" "$kept" \
        "$(cmp -s "$results" "$SAMPLE" && echo yes || echo no)"
    check "shared run, results written: $write, exit code $code: nothing left in the prefix" "" \
        "$(ls "$prefix/drive_c")"
done <<'CASES'
yes 0 0 yes
yes 1 0 yes
yes 139 139 yes
no 0 1 no
no 1 1 no
CASES

# Each suite's report from the results.
cp "$SAMPLE" "$results"
report() { cmake -DRESULTS="$1" -DSUITE="$2" -P "$reader" 2>&1; }
out=$(report "$results" Passes)
check "a suite that passed" 0 "$?"
check "a suite that passed: its lines" "[       OK ] Passes.One (0.001s)|[  SKIPPED ] Passes.Skipped (0s)" \
    "$(printf '%s\n' "$out" | grep '^\[' | paste -sd '|')"
out=$(report "$results" Fails)
check "a suite with a failed test" 1 "$?"
check "a suite with a failed test: its message" yes "$(printf '%s\n' "$out" | grep -q 'Expected equality of these values' && echo yes || echo no)"
check "a suite with a failed test: its lines" "[       OK ] Fails.Good (0s)|[  FAILED  ] Fails.Bad (0.002s)" \
    "$(printf '%s\n' "$out" | grep '^\[' | paste -sd '|')"
report "$results" Empty >/dev/null
check "a suite that ran no test" 0 "$?"
report "$results" Absent >/dev/null
check "a suite not in the results" 1 "$?"
report "$work/none.json" Passes >/dev/null
check "no results" 1 "$?"
echo '{"testsuites": []}' >"$work/empty.json"
report "$work/empty.json" Passes >/dev/null
check "results of no suite" 1 "$?"
echo 'not json' >"$work/bad.json"
report "$work/bad.json" Passes >/dev/null
check "results that cannot be read" 1 "$?"

[ "$failures" -eq 0 ] && echo "every case as expected"
exit $((failures > 0))
