#!/usr/bin/env bash
# Fuzzes the bank statement paths for a bounded time each (FUZZ_SECONDS, 60 by
# default): the libFuzzer target of the statement line reader, built with
# Debian's clang and run from its generated seeds, then the seed-mutation run
# of the front end's statement readers. Prints the executions of each; fails
# on a crash, a hang or a broken promise.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${FUZZ_SECONDS:-60}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

flags=(-std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined -Inative/src)
clang++ "${flags[@]}" native/src/bank_lines/imported_line.cpp native/src/lib/args.cpp \
  native/src/bank_lines/imported_line_fuzz.cpp -o "$work/imported_line_fuzz"
node native/src/bank_lines/fuzz_seeds.mjs imported_line "$work/seeds"
mkdir -p "$work/corpus"
"$work/imported_line_fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
  "$work/corpus" "$work/seeds" 2>"$work/log" || { tail -40 "$work/log"; exit 1; }
echo "imported_line: $(grep -m1 'stat::number_of_executed_units' "$work/log" | awk '{print $2}') executions, no crash"

FUZZ_SECONDS="$seconds" NO_COLOR=1 npx vitest run src/banking/readerFuzz.test.ts --reporter=dot 2>&1 | grep -E 'statement readers|Tests|FAIL|findings' 
