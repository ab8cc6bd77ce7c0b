#!/usr/bin/env bash
# The seed-mutation run of the front end's statement readers for FUZZ_SECONDS
# (60 by default). The native bank targets (imported_line_fuzz,
# read_file_fuzz) run from the sanitizer build: see `make fuzz-bank`. Prints
# the executions; fails on a broken promise.
set -euo pipefail
cd "$(dirname "$0")/.."
FUZZ_SECONDS="${FUZZ_SECONDS:-60}" NO_COLOR=1 npx vitest run src/banking/readerFuzz.test.ts --reporter=dot 2>&1 |
  grep -E 'statement readers|Tests|FAIL|findings'
