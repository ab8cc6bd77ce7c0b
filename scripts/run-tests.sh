#!/usr/bin/env bash
# Builds the program and its tests, runs every test suite, prints each suite's
# wall time and ends with one line "N passed, N failed" summing them all.
# Exits non-zero if anything failed.
#   run-tests.sh BUILD [SANITIZE_BUILD]
#
# The order is chosen for a machine with only two cores and an empty compiler
# cache, where CI must still finish well inside its budget:
# 1. The program and the native tests are compiled with every core.
# 2. Then, side by side:
#    - in the foreground, the suites whose tests watch the clock (native tests,
#      the crash round, front-end unit tests, browser end-to-end tests);
#    - in the background, at a lower priority, the sanitizer build, its run of
#      the native tests and the short fuzz run, the fault matrix and the front
#      end's type check. They only take the processor the foreground leaves
#      idle (the browser tests spend most of their time waiting), so they never
#      slow a timed test.
set -uo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
sanitize_build=${2:-}
results=$(mktemp -d)
trap 'rm -rf "$results"' EXIT
export NO_COLOR=1
jobs=$(nproc)
# The native tests' own processes (the program, the desktop window under Xvfb,
# Chromium) wait more than they compute: one more at a time than there are cores.
test_jobs=$((jobs + 1))

# timed NAME COMMAND...: runs the command, keeps its wall time and the
# processor time it and its children used for the table at the end, and counts
# a failed suite. On a small machine the whole run is bound by the processor
# time of all suites together, so the table shows both.
timed() {
  local name=$1
  shift
  local start=$SECONDS
  (
    "$@"
    status=$?
    # `times` prints this subshell's own and its children's user and system
    # time; the second line is the children's. (Not into a pipe: that would
    # run it in a fresh subshell without children.)
    times >"$results/cpu-$name"
    exit $status
  )
  local status=$?
  echo "$name $((SECONDS - start)) $status $(processor_seconds "$results/cpu-$name")" >>"$results/times"
  return $status
}

# processor_seconds FILE: the children's line of `times` ("1m2.500s 0m3.250s",
# user and system) as whole seconds.
processor_seconds() {
  awk 'NR == 2 { for (i = 1; i <= 2; i++) { split($i, part, "m"); total += part[1] * 60 + part[2] } }
       END { printf "%d", total }' "$1" 2>/dev/null || echo 0
}

# ctest starts the longest tests first when it knows their times from an
# earlier run, so no long test is left running alone at the end while the other
# cores wait. A fresh clone has no earlier run: it starts from the times kept in
# tests/test-costs/ (refreshed by copying a build's
# Testing/Temporary/CTestCostData.txt there). ctest keeps its own after that.
seed_test_costs() {
  local file="$1/Testing/Temporary/CTestCostData.txt"
  [ -f "$file" ] && return
  mkdir -p "$(dirname "$file")" && cp "tests/test-costs/$2.txt" "$file"
}

failed_suites() { awk '$3 != 0' "$results/times" 2>/dev/null | wc -l; }

print_times() {
  echo "== wall time and processor time of each suite"
  awk '{ printf "%-26s %3dm%02ds   cpu %4dm%02ds%s\n", $1, $2 / 60, $2 % 60, $4 / 60, $4 % 60, ($3 != 0 ? "  (failed)" : "") }' \
    "$results/times" | sed 's/_/ /g'
  echo "total                      $((SECONDS / 60))m$(printf '%02d' $((SECONDS % 60)))s   cpu $(awk '{ s += $4 } END { printf "%4dm%02ds", s / 60, s % 60 }' "$results/times")"
}

finish() {
  print_times
  node scripts/sum-test-results.mjs "$results" "$(failed_suites)"
  exit $?
}

# --- 1. compile ------------------------------------------------------------
# With a sanitizer build beside it, the plain build compiles only the tests
# that run in it (wendrosil_process_tests, see CMakeLists.txt); the sanitizer
# build runs the rest.
compile() {
  local tests=(wendrosil_process_tests)
  [ -n "$sanitize_build" ] || tests+=(wendrosil_tests)
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null &&
    ninja -C "$build" wendrosil "${tests[@]}" wendrosil_crash_driver wendrosil_fault_matrix wendrosil-server wendrosil_server_tests
}
echo "== compile"
if ! timed compile compile; then
  echo "The build failed: no test ran."
  finish
fi

# --- 2a. background, at a lower priority -------------------------------------
# Lowers this shell's priority before it starts anything: its children inherit it.
# The sanitizer build and run are the longest chain of the whole run on a
# small machine, so the other background suites yield to them as well
# (`lower_priority 15`).
lower_priority() { renice -n "${1:-10}" -p "$BASHPID" >/dev/null; }

sanitized_suites() {
  lower_priority
  echo "== sanitizer build"
  timed sanitizer_compile bash -c "cmake -S . -B '$sanitize_build' -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DWENDROSIL_SANITIZE=ON >/dev/null &&
    ninja -C '$sanitize_build' wendrosil wendrosil_tests fuzz_targets" || return 1
  # A finding stops the test's process, so that test fails.
  echo "== native tests under AddressSanitizer and UndefinedBehaviorSanitizer"
  rm -rf "$sanitize_build/test-reports"
  seed_test_costs "$sanitize_build" sanitizer
  # The three-computer sync test runs 200 random seeds in the plain build;
  # under the sanitizers, where each seed costs several times as much, 25.
  timed sanitizer env WENDROSIL_SYNC_SEEDS=25 ASAN_OPTIONS="detect_leaks=1:abort_on_error=1" \
    LSAN_OPTIONS="suppressions=$PWD/tests/sanitizers/lsan.supp:print_suppressions=0" \
    UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=$PWD/tests/sanitizers/ubsan.supp" \
    ctest --test-dir "$sanitize_build" --no-tests=error --output-on-failure -j "$test_jobs" \
    -LE 'not-sanitized|plain-only' >"$results/ctest-sanitize.txt" 2>&1
  cat "$results/ctest-sanitize.txt"
  cp -r "$sanitize_build/test-reports" "$results/gtest-ctest-sanitize" 2>/dev/null
  # Every fuzz target, two minutes in all (`make fuzz` runs longer).
  echo "== fuzz targets, short run"
  timed fuzz bash scripts/run-fuzz.sh "$sanitize_build" 110 --share
  cp "$sanitize_build/fuzz/last-run.counts" "$results/fuzz.counts" 2>/dev/null || true
}

# The fault matrix fails the disk under every write of each operation, in one
# process: all computing, no clock.
fault_matrix() {
  lower_priority 15
  echo "== fault matrix"
  timed fault_matrix ctest --test-dir "$build" --no-tests=error --output-on-failure -R '^reliability\.fault_matrix$' \
    >"$results/ctest-fault-matrix.txt" 2>&1
  cat "$results/ctest-fault-matrix.txt"
}

# The front end's type check: one long single-threaded compile, no clock.
# (`make run` builds the page without it, so a start after a change waits
# only for the bundler.)
front_end_types() {
  lower_priority 15
  echo "== front-end types"
  timed front_end_types npm run --silent check:types
}

background=()
fault_matrix >"$results/fault-matrix.log" 2>&1 &
background+=($!)
front_end_types >"$results/front-end-types.log" 2>&1 &
background+=($!)
if [ -n "$sanitize_build" ]; then
  sanitized_suites >"$results/sanitized.log" 2>&1 &
  background+=($!)
fi

# --- 2b. foreground ------------------------------------------------------------
# Each native test process gets its own temporary home (test_main.cpp). With a
# sanitizer build beside it, the plain build runs only the suites the
# sanitizer run leaves to it (labels, see native/cmake/test_suites_list.cmake).
echo "== native tests"
rm -rf "$build/test-reports"
seed_test_costs "$build" native
plain_suites=(-LE reliability)
[ -n "$sanitize_build" ] && plain_suites+=(-L 'plain-only|both-builds')
timed native ctest --test-dir "$build" --no-tests=error --output-on-failure -j "$test_jobs" "${plain_suites[@]}" \
  >"$results/ctest.txt" 2>&1
cat "$results/ctest.txt"
cp -r "$build/test-reports" "$results/gtest-ctest" 2>/dev/null

echo "== crash round"
timed crash_round ctest --test-dir "$build" --no-tests=error --output-on-failure -R '^reliability\.crash_round$' \
  >"$results/ctest-crash-round.txt" 2>&1
cat "$results/ctest-crash-round.txt"

echo "== front-end layers (imports only point down, no circle)"
timed front_end_layers npm run --silent check:layers

echo "== back-end floors (includes only point down, no circle between modules)"
timed back_end_floors npm run --silent check:floors

echo "== front-end unit tests"
timed front_end_unit npx vitest run --reporter=default --reporter=json --outputFile.json="$results/unit.json"

echo "== browser end-to-end tests"
timed browser_end_to_end npx vitest run --config tests/e2e/vitest.config.ts --reporter=default --reporter=json \
  --outputFile.json="$results/e2e.json"

wait "${background[@]}"
cat "$results/fault-matrix.log" "$results/front-end-types.log"
[ -n "$sanitize_build" ] && cat "$results/sanitized.log"

finish
