#!/usr/bin/env bash
# corvalane benchmark cancelled with Ctrl-C: a run too long to finish on its
# own stops, says so, exits 130 and saves nothing. Then a run whose output
# pipe closes early: the result is saved, and the write error ends it with 1.
#   benchmark_command_test.sh <path to corvalane>
set -euo pipefail
corvalane=$1
fail() { echo "FAIL: $*" >&2; exit 1; }

dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

"$corvalane" benchmark --iterations 100000 --output "$dir" >"$dir/out" 2>"$dir/err" &
pid=$!
# The first progress line comes once the Ctrl-C handler is in place; with
# the output not a terminal, progress goes to the error stream.
for _ in $(seq 300); do
  grep -q "Gathering system information" "$dir/err" && break
  sleep 0.1
done
grep -q "Gathering system information" "$dir/err" || fail "no progress line"
kill -INT "$pid"
status=0
wait "$pid" || status=$?
cat "$dir/out" "$dir/err"

[[ $status -eq 130 ]] || fail "exit status $status, not 130"
grep -qx "Cancelled." "$dir/err" || fail "no cancel notice"
[[ -d "$dir/Processor Benchmarks" ]] || fail "no results folder"
[[ -z $(ls -A "$dir/Processor Benchmarks") ]] || fail "a cancelled run saved files"

# Output sent to a file holds the results alone.
scores="$dir/scores"
"$corvalane" benchmark --iterations 1 --single-only --output "$scores" >"$dir/out" 2>"$dir/err"
cat "$dir/out" "$dir/err"
grep -q "Gathering system information" "$dir/err" || fail "no progress on the error stream"
! grep -q "Gathering system information\|\] " "$dir/out" || fail "progress in the output"
[[ $(head -c 1 "$dir/out") == "" && $(sed -n 2p "$dir/out") == Scores* ]] || fail "the output does not start with the scores"

piped="$dir/piped"
set +e
# The reader is gone before the results are written (they come at the end).
"$corvalane" benchmark --iterations 1 --threads 2 --output "$piped" 2>"$dir/err" | true
status=${PIPESTATUS[0]}
set -e
cat "$dir/err"
[[ $status -eq 1 ]] || fail "a closed pipe gave status $status, not 1"
grep -q "write error" "$dir/err" || fail "no write error reported"
[[ $(find "$piped/Processor Benchmarks" -name '*.cv3' | wc -l) -eq 1 ]] || fail "no data file saved"
[[ $(find "$piped/Processor Benchmarks" -name '*.cv3i' | wc -l) -eq 1 ]] || fail "no record saved"
[[ $(find "$piped/Processor Benchmarks" -name '*.tmp.*' | wc -l) -eq 0 ]] || fail "a temporary file left"
echo PASS
