#!/usr/bin/env bash
# Runs every test suite (native, front-end unit, browser end-to-end) and ends with
# one line "N passed, N failed" summing them all. Exits non-zero if any failed.
set -uo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
results=$(mktemp -d)
trap 'rm -rf "$results"' EXIT
export NO_COLOR=1
failed_suites=0

# Native tests through ctest; each test process gets its own temporary home.
echo "== native tests"
ctest --test-dir "$build" --no-tests=error --output-on-failure -j "$(nproc)" | tee "$results/ctest.txt"
[ "${PIPESTATUS[0]}" -eq 0 ] || failed_suites=$((failed_suites + 1))

# Front-end unit tests and browser end-to-end tests through Vitest.
echo "== front-end unit tests"
npx vitest run --reporter=default --reporter=json --outputFile.json="$results/unit.json" || failed_suites=$((failed_suites + 1))
echo "== browser end-to-end tests"
npx vitest run --config tests/e2e/vitest.config.ts --reporter=default --reporter=json \
  --outputFile.json="$results/e2e.json" || failed_suites=$((failed_suites + 1))

node scripts/sum-test-results.mjs "$results" "$failed_suites"
