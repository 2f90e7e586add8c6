#!/usr/bin/env bash
# corvalane workload: output shape, option errors and Ctrl-C.
#   workload_command_test.sh <path to corvalane>
set -euo pipefail
corvalane=$1
fail() { echo "FAIL: $*" >&2; exit 1; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

output=$("$corvalane" workload 2002 --single --iterations 2) || fail "2002: exit status $?"
printf '%s\n' "$output"
grep -qx 'Mandelbrot (2002), size class 0, 2 iteration(s)' <<<"$output" || fail "2002 title"
grep -qx 'single-threaded:' <<<"$output" || fail "2002 pass"
grep -q 'multi-threaded' <<<"$output" && fail "--single ran the multi-threaded pass"
grep -qE '^  rate +[0-9]+\.[0-9]+ [KMGT]?Flops$' <<<"$output" || fail "2002 rate"
grep -qE '^  threads +1$' <<<"$output" || fail "2002 threads"
grep -qE '^  iterations +2$' <<<"$output" || fail "2002 iterations"
grep -qE '^  time \(s\) +min [0-9.]+  median [0-9.]+  mean [0-9.]+  max [0-9.]+  stddev [0-9.]+$' \
  <<<"$output" || fail "2002 statistics"

output=$("$corvalane" workload 3004 --multi --threads 2 --iterations 1) || fail "3004: exit $?"
printf '%s\n' "$output"
grep -qE '^  rate +[0-9]+\.[0-9]+ [KMGT]?B/sec$' <<<"$output" || fail "3004 rate"
grep -qE '^  threads +2$' <<<"$output" || fail "3004 threads"
grep -q 'single-threaded' <<<"$output" && fail "--multi ran the single-threaded pass"

for args in "" "9999" "2002 --size 2" "2002 --threads 0" "2002 --iterations x" "2002 --iterations" \
            "2002 --bogus" "2002 --single --multi" "2002 2001" "abc"; do
  status=0
  # shellcheck disable=SC2086
  "$corvalane" workload $args >/dev/null 2>"$scratch/err" || status=$?
  [[ $status -eq 2 ]] || fail "'workload $args' gave status $status, not 2"
  grep -q '^corvalane workload: ' "$scratch/err" || fail "'workload $args' printed no reason"
done
"$corvalane" workload --help | grep -q '^usage: corvalane workload' || fail "--help"

# An archive without the workload's input: a clear failure naming the asset.
printf 'VXAR\x0c\x00\x00\x00\x00\x00\x00\x00' >"$scratch/empty.vxar"
status=0
CORVALANE_ASSETS="$scratch/empty.vxar" "$corvalane" workload 1005 --single >/dev/null \
  2>"$scratch/err" || status=$?
cat "$scratch/err"
[[ $status -eq 1 ]] || fail "missing asset gave status $status, not 1"
grep -q '^corvalane workload: BZip2 Compress: .*workload/bzip2-data-mobile.html' "$scratch/err" \
  || fail "missing asset not named"

# Ctrl-C during a long run ends it at the next iteration with what it measured.
"$corvalane" workload 2002 --single --iterations 100000 >"$scratch/out" 2>"$scratch/err" &
pid=$!
for _ in $(seq 300); do
  grep -q 'single-threaded:' "$scratch/out" 2>/dev/null && break
  sleep 0.1
done
sleep 0.3
kill -INT "$pid"
status=0
wait "$pid" || status=$?
cat "$scratch/out" "$scratch/err"
[[ $status -eq 130 ]] || fail "Ctrl-C gave status $status, not 130"
grep -qx 'cancelled' "$scratch/err" || fail "no cancel notice"
grep -qE '^  iterations +[1-9][0-9]*$' "$scratch/out" || fail "no statistics after Ctrl-C"
echo PASS
