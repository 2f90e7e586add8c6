#!/usr/bin/env bash
# A real thermal run (the real load, the real clock, a report every 5
# seconds) stopped with Ctrl-C after about 12 seconds: it prints two reports,
# exits 0 and saves a result with those two reports that reloads genuine.
# Then a run that --duration ends after 3 seconds.
#   thermal_command_test.sh <path to corvalane>
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/command_test_common.sh"
unset CORVALANE_TEST_REPORT_INTERVAL

"$corvalane" thermal --output "$dir" >"$dir/stdout" 2>"$dir/stderr" &
pid=$!
# The reports come at 5 and 10 seconds of the run; Ctrl-C follows the second
# by a second and a half, some 12 seconds in, long before the third is due.
# (Waiting for the second rather than sleeping 12 seconds keeps the count
# when a loaded machine builds the load slowly.)
reports() { grep -cE '^ +[0-9]+\.[0-9]{2} +[0-9]+ MHz' "$dir/stdout" || true; }
for _ in $(seq 1200); do
  [[ $(reports) -ge 2 ]] && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
[[ $(reports) -ge 2 ]] || { cat "$dir/stdout" "$dir/stderr"; fail "no second report"; }
sleep 1.5
kill -INT "$pid"
status=0
wait "$pid" || status=$?
pid=
cat "$dir/stdout" "$dir/stderr"
[[ $status -eq 0 ]] || fail "exit status $status"
grep -q "Stopped with Ctrl-C." "$dir/stdout" || fail "no stop notice"
# The run's clock starts before the load is built; on a machine so loaded
# that building it took past the second report's time, the late reports come
# back to back and Ctrl-C cannot fall between them.
first=$(grep -oE '^ +[0-9]+\.[0-9]{2} +[0-9]+ MHz' "$dir/stdout" | head -1 | awk '{print int($1)}')
printed=$(reports)
if [[ $first -lt 10 ]]; then
  [[ $printed -eq 2 ]] || fail "not two reports printed"
else
  echo "note: the load took ${first} s to build; $printed reports came back to back"
fi

data=$(find "$dir/Thermal Benchmarks" -name '*.cv3')
[[ $(echo "$data" | wc -l) -eq 1 && -f "${data}i" ]] || fail "not one saved pair"
[[ $(basename "$data") =~ ^[0-9]+\.cv3$ ]] || fail "not named by the start in seconds: $data"
"$corvalane" show "$data" --csv >"$dir/csv" || fail "the saved result is not genuine"
[[ $(wc -l <"$dir/csv") -eq $((printed + 1)) ]] || fail "the saved result does not hold the $printed reports: $(cat "$dir/csv")"

# --duration ends the run by itself and saves what it reported.
status=0
CORVALANE_TEST_REPORT_INTERVAL=0.5 timeout 60 "$corvalane" thermal --output "$dir/timed" --duration 3 \
  >"$dir/stdout" 2>"$dir/stderr" || status=$?
cat "$dir/stdout" "$dir/stderr"
[[ $status -eq 0 ]] || fail "a timed run exited $status"
grep -q "The run's time is up." "$dir/stdout" || fail "no end-of-time notice"
printed=$(reports)
# A machine so busy that building the load took the whole three seconds
# reports nothing; the run must still end by itself and save its (empty) table.
[[ $printed -ge 1 ]] || echo "note: the load took the whole run to build; no report was due"
data=$(find "$dir/timed/Thermal Benchmarks" -name '*.cv3')
[[ $(echo "$data" | wc -l) -eq 1 && -f "${data}i" ]] || fail "a timed run saved no pair"
"$corvalane" show "$data" --csv >"$dir/csv" || fail "the timed result is not genuine"
[[ $(wc -l <"$dir/csv") -eq $((printed + 1)) ]] || fail "the timed result does not hold the $printed reports"
echo PASS
