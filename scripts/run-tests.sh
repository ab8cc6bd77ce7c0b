#!/usr/bin/env bash
# Runs every test suite (native, front-end unit, browser end-to-end) and ends with
# one line "N passed, N failed" summing them all. Exits non-zero if any failed.
set -uo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
sanitize_build=${2:-}
results=$(mktemp -d)
trap 'rm -rf "$results"' EXIT
export NO_COLOR=1
failed_suites=0

# Native tests through ctest; each test process gets its own temporary home.
echo "== native tests"
ctest --test-dir "$build" --no-tests=error --output-on-failure -j "$(nproc)" | tee "$results/ctest.txt"
[ "${PIPESTATUS[0]}" -eq 0 ] || failed_suites=$((failed_suites + 1))

# The same native tests built under AddressSanitizer and UndefinedBehaviorSanitizer
# (a finding stops the test's process, so that test fails), then a short run of
# every fuzz target (two minutes in all; `make fuzz` runs longer). They run in
# the background beside the front-end suites, which spend most of their time
# waiting on the browser; their output follows once both are done.
sanitized_suites() {
  echo "== native tests under AddressSanitizer and UndefinedBehaviorSanitizer"
  ASAN_OPTIONS="detect_leaks=1:abort_on_error=1" LSAN_OPTIONS="suppressions=$PWD/tests/sanitizers/lsan.supp:print_suppressions=0" \
    UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=$PWD/tests/sanitizers/ubsan.supp" \
    ctest --test-dir "$sanitize_build" --no-tests=error --output-on-failure -j "$(nproc)" -LE not-sanitized \
    >"$results/ctest-sanitize.txt" 2>&1
  local failures=$?
  cat "$results/ctest-sanitize.txt"
  echo "== fuzz targets, short run"
  bash scripts/run-fuzz.sh "$sanitize_build" 110 --share || failures=$((failures + 1))
  cp "$sanitize_build/fuzz/last-run.counts" "$results/fuzz.counts" 2>/dev/null || true
  [ "$failures" -eq 0 ]
}
if [ -n "$sanitize_build" ]; then
  sanitized_suites >"$results/sanitized.log" 2>&1 &
  sanitized_pid=$!
fi

# Front-end unit tests and browser end-to-end tests through Vitest.
echo "== front-end unit tests"
npx vitest run --reporter=default --reporter=json --outputFile.json="$results/unit.json" || failed_suites=$((failed_suites + 1))
echo "== browser end-to-end tests"
npx vitest run --config tests/e2e/vitest.config.ts --reporter=default --reporter=json \
  --outputFile.json="$results/e2e.json" || failed_suites=$((failed_suites + 1))

if [ -n "$sanitize_build" ]; then
  wait "$sanitized_pid" || failed_suites=$((failed_suites + 1))
  cat "$results/sanitized.log"
fi

node scripts/sum-test-results.mjs "$results" "$failed_suites"
