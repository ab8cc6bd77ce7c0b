#!/usr/bin/env bash
# Fuzzes the bank statement paths for a bounded time each (FUZZ_SECONDS, 60 by
# default): the libFuzzer targets of the statement line reader and of
# read_bank_file's decoding, built with Debian's clang from only the sources
# they need and run from their seeds (<target>_fuzz.seeds.mjs), then the
# seed-mutation run of the front end's statement readers. With
# --front-end-only, just that last run (make fuzz runs the native targets from
# the sanitizer build). Prints the executions of each; fails on a crash, a
# hang or a broken promise.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${FUZZ_SECONDS:-60}

front_end() {
  FUZZ_SECONDS="$seconds" NO_COLOR=1 npx vitest run src/banking/readerFuzz.test.ts --reporter=dot 2>&1 |
    grep -E 'statement readers|Tests|FAIL|findings'
}
if [ "${1:-}" = "--front-end-only" ]; then
  front_end
  exit
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

flags=(-std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined -Inative/src)

# Builds a libFuzzer target from its sources and runs it from its seeds.
fuzz() {
  local target=$1
  shift
  clang++ "${flags[@]}" "$@" -o "$work/$target"
  mkdir -p "$work/$target-seeds"
  node "native/src/bank_lines/${target}_fuzz.seeds.mjs" "$work/$target-seeds"
  mkdir -p "$work/$target-corpus"
  "$work/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    "$work/$target-corpus" "$work/$target-seeds" 2>"$work/$target.log" || { tail -40 "$work/$target.log"; exit 1; }
  echo "$target: $(grep -m1 'stat::number_of_executed_units' "$work/$target.log" | awk '{print $2}') executions, no crash"
}

fuzz imported_line native/src/bank_lines/imported_line.cpp native/src/lib/args.cpp native/src/lib/records.cpp \
  native/src/bank_lines/imported_line_fuzz.cpp
# The decoding of read_bank_file: the extension check and the text of the bytes.
fuzz read_file native/src/bank_lines/read_file_fuzz.cpp native/src/bank_lines/file_text.cpp \
  native/src/attachments/names.cpp native/src/company/file_names.cpp native/src/lib/text.cpp \
  $(pkg-config --cflags --libs glib-2.0)

front_end
