#!/usr/bin/env bash
# The battery and thermal commands as real processes, ending in the ways
# other than Ctrl-C, the charger and --duration:
# - a thread that cannot start (the preloaded library fails the process's
#   Nth pthread_create): exit 1 at once with a message naming that thread,
#   nothing saved (the run hung for ever before);
# - SIGTERM and SIGHUP: the run stops and its result is saved as Ctrl-C
#   saves it, then the process ends by that signal (status 128 + number).
# The battery runs read a machine without a battery; reports come every
# 0.2 seconds.
#   endurance_command_faults_test.sh <path to corvalane> <path to the fail_thread_start library>
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/command_test_common.sh"
fail_thread_start=$2
mkdir -p "$dir/root/sys/class/power_supply"
export CORVALANE_TEST_POWER_SUPPLY_ROOT=$dir/root CORVALANE_TEST_REPORT_INTERVAL=0.2
# The preloaded library is not instrumented; the sanitizer build must let it
# come first.
export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0

saved() { find "$1" -name '*.cv3' 2>/dev/null | wc -l; }

# Which start fails (the thermal command starts its run's thread first, then
# the two workers; the battery command starts its saver and its run's thread
# first), and the thread it is.
cases=("thermal 1 test run" "thermal 3 workload worker" "battery 1 result writer" "battery 2 test run"
  "battery 4 workload worker")
for case in "${cases[@]}"; do
  read -r command call role <<<"$case"
  out=$dir/start-$command-$call
  status=0
  FAIL_THREAD_START_CALL=$call LD_PRELOAD=$fail_thread_start timeout 30 "$corvalane" "$command" --output "$out" \
    >"$dir/stdout" 2>"$dir/stderr" || status=$?
  cat "$dir/stdout" "$dir/stderr"
  [[ $status -eq 1 ]] || fail "$command with start $call failing exited $status"
  grep -qx "corvalane $command: could not start $role thread: Resource temporarily unavailable" "$dir/stderr" ||
    fail "$command with start $call failing: no message for the $role thread"
  [[ $(saved "$out") -eq 0 ]] || fail "$command with start $call failing saved a result"
done

reports() { grep -cE "$1" "$dir/stdout" || true; }
# The two commands share the handling, so each signal is sent to one of them.
cases=("thermal TERM 143" "battery HUP 129")
for case in "${cases[@]}"; do
  read -r command signal expected <<<"$case"
  if [[ $command == thermal ]]; then line='^ +[0-9]+\.[0-9]{2} +[0-9]+ MHz'; else line='^[0-9]{2}:[0-9]{2}:[0-9]{2} '; fi
  out=$dir/$command-$signal
  "$corvalane" "$command" --output "$out" >"$dir/stdout" 2>"$dir/stderr" &
  pid=$!
  for _ in $(seq 600); do
    [[ $(reports "$line") -ge 1 ]] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  [[ $(reports "$line") -ge 1 ]] || { cat "$dir/stdout" "$dir/stderr"; fail "$command: no report"; }
  kill "-$signal" "$pid"
  status=0
  wait "$pid" || status=$?
  pid=
  cat "$dir/stdout" "$dir/stderr"
  [[ $status -eq $expected ]] || fail "$command stopped by SIG$signal exited $status, not $expected"
  grep -q "^Stopped by SIG$signal\." "$dir/stdout" || fail "$command: no stop notice for SIG$signal"
  grep -q "^Saved " "$dir/stdout" || fail "$command: the final result was not saved after SIG$signal"
  data=$(find "$out" -name '*.cv3')
  [[ $(echo "$data" | wc -l) -eq 1 && -f "${data}i" ]] || fail "$command: not one saved pair after SIG$signal"
  "$corvalane" show "$data" >/dev/null || fail "$command: the result saved after SIG$signal is not genuine"
done
echo PASS
