#!/usr/bin/env bash
# Runs every fuzz target of the sanitizer build (see native/cmake/sanitize.cmake).
#   run-fuzz.sh BUILD SECONDS [--share]
# Each target runs SECONDS, or with --share the SECONDS are shared out among
# them (at least 5 each). New inputs that reach new code are kept in
# BUILD/fuzz/<target>/corpus for the next run. Prints one line per target and
# exits non-zero when any target found a crash, a leak or undefined behaviour;
# the input that did it is kept beside the corpus and named in the output.
# FUZZ_TARGETS (names, space-separated) runs only those.
set -uo pipefail
build=${1:?build folder}
seconds=${2:?seconds}
share=${3:-}
targets=$(grep -v '^$' "$build/fuzz/targets.txt" 2>/dev/null || true)
[ -n "${FUZZ_TARGETS:-}" ] && targets=$FUZZ_TARGETS
count=$(printf '%s\n' "$targets" | grep -c . || true)
if [ "$count" -eq 0 ]; then echo "no fuzz targets"; exit 0; fi
each=$seconds
if [ "$share" = "--share" ]; then each=$(( seconds / count )); [ "$each" -lt 5 ] && each=5; fi

# One target's run; its result line goes to <folder>/last-run.result, the
# first word "ok" or "found".
fuzz_one() {
  local target=$1 folder log status runs
  folder="$build/fuzz/$target"
  mkdir -p "$folder/corpus"
  log="$folder/last-run.log"
  "$build/$target" "$folder/corpus" "$folder/seeds" -max_total_time="$each" -timeout=20 -rss_limit_mb=2048 \
    -artifact_prefix="$folder/" -print_final_stats=1 >"$log" 2>&1
  status=$?
  runs=$(grep -oE '^stat::number_of_executed_units: *[0-9]+' "$log" | grep -oE '[0-9]+$' || echo '?')
  if [ $status -eq 0 ]; then
    echo "ok fuzz $target: ${each}s, $runs inputs, nothing found" >"$folder/last-run.result"
  else
    { echo "found fuzz $target: FOUND a fault (exit $status); the input is in $folder, the log:"
      grep -E 'ERROR|SUMMARY|runtime error|Test unit written|==[0-9]+==' "$log" | head -20; } >"$folder/last-run.result"
  fi
}

# Each target uses one core: as many run at once as there are cores, so the
# run takes its share of the time and not the whole of it on one core.
jobs=$(nproc)
running=0
for target in $targets; do
  fuzz_one "$target" &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then wait -n; running=$((running - 1)); fi
done
wait

passed=0
failed=0
for target in $targets; do
  result="$build/fuzz/$target/last-run.result"
  if head -1 "$result" 2>/dev/null | grep -q '^ok '; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
  fi
  sed '1s/^[a-z]* //' "$result" 2>/dev/null || echo "fuzz $target: did not run"
done
echo "$passed passed, $failed failed" >"$build/fuzz/last-run.counts"
[ $failed -eq 0 ]
