#!/usr/bin/env bash
# A thread that cannot start, in the commands other than battery and thermal
# (endurance_command_faults_test.sh has those): the preloaded library fails
# the process's Nth pthread_create, as a thread limit would. Each command
# ends with status 1 and one line naming the thread that could not start.
#   thread_start_faults_test.sh <path to corvalane> <path to the fail_thread_start library> <source dir>
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/command_test_common.sh"
fail_thread_start=$2
source_dir=$3
export XDG_DATA_HOME=$dir/data XDG_CONFIG_HOME=$dir/config
cp "$source_dir/tests/corvalane/document/data/benchmark.cv3" "$dir/result.cv3"

# Nothing listens at port 9; the upload never gets that far.
cases=(
  "1|benchmark run|benchmark --iterations 2 --output $dir/out"
  "2|workload worker|benchmark --iterations 2 --output $dir/out"
  "1|event loop|serve --port 0"
  "2|HTTP transport|serve --port 0"
  "3|server gate|serve --port 0"
  "1|HTTP transport|upload $dir/result.cv3"
)
for case in "${cases[@]}"; do
  IFS='|' read -r call role args <<<"$case"
  command=${args%% *}
  status=0
  # shellcheck disable=SC2086
  CORVALANE_BROWSER_URL=http://127.0.0.1:9 FAIL_THREAD_START_CALL=$call LD_PRELOAD=$fail_thread_start \
    timeout 60 "$corvalane" $args >"$dir/stdout" 2>"$dir/stderr" || status=$?
  cat "$dir/stdout" "$dir/stderr"
  [[ $status -eq 1 ]] || fail "$command with start $call failing exited $status"
  grep -qx "corvalane $command: \(.*: \)\?could not start $role thread: Resource temporarily unavailable" \
    "$dir/stderr" || fail "$command with start $call failing: no message for the $role thread"
done
[[ $(find "$dir/out" -name '*.cv3' 2>/dev/null | wc -l) -eq 0 ]] || fail "a failed run saved a result"
cmp -s "$dir/result.cv3" "$source_dir/tests/corvalane/document/data/benchmark.cv3" || fail "the result was changed"
echo PASS
