#!/usr/bin/env bash
# Results that outlive their folder, through the real commands:
# - the results folder removed during a run (waiting for the run's output,
#   then removing it): benchmark, thermal and battery save the result all
#   the same, the battery run at every report as well as at the end;
# - a folder that cannot be made again (a plain file where it was): the
#   command ends with status 1 and a message naming that folder;
# - what a save killed half-way left in a kind folder (temporary files of a
#   gone process, a data file without its record) is cleared by the next
#   save and when serve starts; a live process's temporary file and a
#   damaged data file stay as they are.
# The battery runs read a machine without a battery; reports come every
# 0.2 seconds.
#   results_folder_test.sh <path to corvalane>
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/command_test_common.sh"
data_files=$(cd "$(dirname "${BASH_SOURCE[0]}")/../corvalane/document/data" && pwd)
mkdir -p "$dir/root/sys/class/power_supply"
export CORVALANE_TEST_POWER_SUPPLY_ROOT=$dir/root CORVALANE_TEST_REPORT_INTERVAL=0.2

report='^ +[0-9]+\.[0-9]{2} +[0-9]+ MHz|^[0-9]{2}:[0-9]{2}:[0-9]{2} '
# Waits up to 60 s for a line of the run's output (either stream) matching
# the extended pattern $1.
wait_output() {
  for _ in $(seq 600); do
    cat "$dir/stdout" "$dir/stderr" | grep -qE "$1" && return 0
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  cat "$dir/stdout" "$dir/stderr" | grep -qE "$1"
}
# Waits up to 60 s until the folder $1 holds one whole pair.
wait_pair() {
  for _ in $(seq 600); do
    one_pair "$1" && return 0
    sleep 0.1
  done
  return 1
}
# True when the folder $1 holds exactly one pair that reloads genuine.
one_pair() {
  local data
  data=$(find "$1" -name '*.cv3' 2>/dev/null)
  [[ -n $data && $(echo "$data" | wc -l) -eq 1 && -f "${data}i" ]] || return 1
  "$corvalane" show "$data" >/dev/null 2>&1
}
start() {
  "$corvalane" "$@" >"$dir/stdout" 2>"$dir/stderr" &
  pid=$!
}
finish() {
  local status=0
  wait "$pid" || status=$?
  pid=
  cat "$dir/stdout" "$dir/stderr"
  return "$status"
}
# Removes the folder $1 while the run under test may be saving into it (the
# battery run saves at every report): rm fails when a save adds a file
# while it empties a folder, so it goes again.
remove_folder() {
  for _ in $(seq 100); do
    rm -rf "$1" 2>/dev/null && return 0
  done
  rm -rf "$1"
}
# Puts the file $2 where the folder $1 is, while the run under test may be
# making that folder again: the folder is renamed away, then the file
# renamed in, which fails while a folder stands there.
block_folder() {
  local n=0
  until [[ -f $1 ]]; do
    ((++n <= 100)) || return 1
    mv -T "$1" "$1.moved.$n" 2>/dev/null || true
    mv -T "$2" "$1" 2>/dev/null || true
  done
}
# Ends the run under test with what it printed, and the test with $1.
give_up() {
  kill -9 "$pid" 2>/dev/null || true
  finish || true
  fail "$1"
}

# The folder removed during the run. The benchmark's first progress line
# comes long before its end; the endurance runs end with Ctrl-C.
cases=("benchmark Processor" "thermal Thermal" "battery Battery")
for case in "${cases[@]}"; do
  read -r command kind <<<"$case"
  out=$dir/gone-$command
  if [[ $command == benchmark ]]; then
    start benchmark --iterations 1 --single-only --output "$out"
    wait_output "Gathering system information" || give_up "$command: no progress"
  else
    start "$command" --output "$out"
    wait_output "$report" || give_up "$command: no report"
  fi
  remove_folder "$out"
  if [[ $command == battery ]]; then
    # The save at a later report makes the folder and the pair again.
    wait_pair "$out/$kind Benchmarks" || give_up "battery: no pair saved after the folder went"
  fi
  [[ $command == benchmark ]] || kill -INT "$pid"
  status=0
  finish || status=$?
  [[ $status -eq 0 ]] || fail "$command whose folder went exited $status"
  one_pair "$out/$kind Benchmarks" || fail "$command: no whole pair saved after the folder went"
  grep -q "^Saved $out/$kind Benchmarks/" "$dir/stdout" || fail "$command: no saved notice"
  [[ -z $(find "$out" -name '*.tmp.*') ]] || fail "$command: a temporary file left"
done

# A plain file where the results folder was: nothing can be made there.
cases=("thermal Thermal" "battery Battery")
for case in "${cases[@]}"; do
  read -r command kind <<<"$case"
  out=$dir/blocked-$command
  start "$command" --output "$out"
  wait_output "$report" || give_up "$command: no report"
  echo "in the way" >"$dir/in-the-way"
  block_folder "$out" "$dir/in-the-way" || give_up "$command: the folder could not be blocked"
  kill -INT "$pid"
  status=0
  finish || status=$?
  [[ $status -eq 1 ]] || fail "$command with its folder blocked exited $status"
  said="corvalane $command: cannot save the result: cannot create $out/$kind Benchmarks: Not a directory"
  grep -qxF "$said" "$dir/stderr" || fail "$command: not the message naming the folder"
  ! grep -q '\.tmp\.' "$dir/stderr" || fail "$command: a temporary file named"
  [[ $(cat "$out") == "in the way" ]] || fail "$command: the file in the way changed"
done

# What a killed save left. $1: the results root; the thermal kind folder
# gets the leftovers. The subshell's process has ended once waited for.
( exit 0 ) &
gone_pid=$!
wait "$gone_pid"
lay_out_leftovers() {
  local folder="$1/Thermal Benchmarks"
  mkdir -p "$folder"
  for name in "1600000000.cv3.tmp.$gone_pid.0" "1600000000.cv3i.tmp.$gone_pid.1" \
    "1600000001.cv3.tmp.$$.0"; do
    echo partial >"$folder/$name"
  done
  cp "$data_files/thermal.cv3" "$folder/1600000002.cv3"
  touch -d '@1600000002.5' "$folder/1600000002.cv3"
  head -c 300 "$data_files/thermal.cv3" >"$folder/1600000003.cv3"
}
check_leftovers() {
  local folder="$1/Thermal Benchmarks" what=$2
  [[ ! -e "$folder/1600000000.cv3.tmp.$gone_pid.0" && ! -e "$folder/1600000000.cv3i.tmp.$gone_pid.1" ]] ||
    fail "$what: a gone process's temporary files stayed"
  [[ -e "$folder/1600000001.cv3.tmp.$$.0" ]] || fail "$what: a running process's temporary file went"
  [[ $(cat "$folder/1600000002.cv3i") == '{"Title": null, "CreatedAt": 1600000002.5}' ]] ||
    fail "$what: the orphan's record is $(cat "$folder/1600000002.cv3i" 2>&1)"
  [[ ! -e "$folder/1600000003.cv3i" ]] || fail "$what: a damaged data file got a record"
  cmp -s <(head -c 300 "$data_files/thermal.cv3") "$folder/1600000003.cv3" ||
    fail "$what: the damaged data file changed"
}

out=$dir/leftovers-save
lay_out_leftovers "$out"
status=0
timeout 60 "$corvalane" thermal --duration 1 --output "$out" >"$dir/stdout" 2>"$dir/stderr" || status=$?
cat "$dir/stdout" "$dir/stderr"
[[ $status -eq 0 ]] || fail "the thermal run beside leftovers exited $status"
check_leftovers "$out" "a save"

# serve tidies every kind folder as it starts, before it prints its
# address; an output that cannot take the address then ends it.
data_home=$dir/serve-data
lay_out_leftovers "$data_home/corvalane"
status=0
XDG_DATA_HOME=$data_home XDG_CONFIG_HOME=$dir/serve-config timeout 30 "$corvalane" serve --port 0 \
  >/dev/full 2>"$dir/stderr" || status=$?
cat "$dir/stderr"
[[ $status -eq 1 ]] || fail "serve on a full output exited $status"
check_leftovers "$data_home/corvalane" "serve"
echo PASS
