#!/usr/bin/env bash
# corvalane workload in a real process: an archive without the workload's
# input, the list, and Ctrl-C, which ends the run at the next iteration with what it
# measured and exit status 130.
#   workload_command_test.sh <path to corvalane> <path to pack_assets> <source directory>
set -euo pipefail
corvalane=$1
pack_assets=$2
source_dir=$3
fail() { echo "FAIL: $*" >&2; exit 1; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# An archive with the string table only, without the workload's input: a
# clear failure naming the asset.
mkdir -p "$scratch/assets/l10n"
cp "$source_dir/assets/l10n/en.json" "$scratch/assets/l10n/"
"$pack_assets" "$scratch/assets" "$scratch/tables.vxar" >/dev/null
status=0
CORVALANE_ASSETS="$scratch/tables.vxar" "$corvalane" workload 1005 --single-only >/dev/null \
  2>"$scratch/err" || status=$?
cat "$scratch/err"
[[ $status -eq 1 ]] || fail "missing asset gave status $status, not 1"
grep -q '^corvalane workload: BZip2 Compress: .*workload/bzip2-data-mobile.html' "$scratch/err" \
  || fail "missing asset not named"

# --list names every workload the command runs, also the one in no section.
"$corvalane" workload --list >"$scratch/list"
grep -qE '^ 2012  Bicubic \(in no section\) +built$' "$scratch/list" || { cat "$scratch/list"; fail "2012 not listed"; }

"$corvalane" workload 2002 --single-only --iterations 100000 >"$scratch/out" 2>"$scratch/err" &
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
grep -qE '^  iterations +0$' "$scratch/out" && fail "a block of zeros"

# Ctrl-C before the first iteration (a large input is still being prepared)
# prints no block of zeros, only what was measured.
"$corvalane" workload 3004 --size 1 --single-only --iterations 100000 >"$scratch/out" 2>"$scratch/err" &
pid=$!
for _ in $(seq 1000); do
  grep -q 'iteration(s)$' "$scratch/out" 2>/dev/null && break
  sleep 0.01
done
kill -INT "$pid"
status=0
wait "$pid" || status=$?
cat "$scratch/out" "$scratch/err"
[[ $status -eq 130 ]] || fail "early Ctrl-C gave status $status, not 130"
grep -qE '^  iterations +0$' "$scratch/out" && fail "a block of zeros after an early Ctrl-C"
grep -qE '^  rate +0\.00' "$scratch/out" && fail "a rate of zero after an early Ctrl-C"
echo PASS
