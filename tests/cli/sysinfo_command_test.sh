#!/usr/bin/env bash
# corvalane sysinfo against this machine: plausibility only.
#   sysinfo_command_test.sh <path to corvalane>
set -euo pipefail
corvalane=$1
fail() { echo "FAIL: $*" >&2; exit 1; }

output=$("$corvalane" sysinfo) || fail "exit status $?"
printf '%s\n' "$output"

lines=$(printf '%s\n' "$output" | wc -l)
[[ $lines -eq 27 ]] || fail "expected the 27 cached metrics, got $lines lines"

# Each line is "<label>: <value>"; labels hold no colon and are never empty.
if grep -q '^:' <<<"$output"; then fail "a metric without its label"; fi
values=$(printf '%s\n' "$output" | sed 's/^[^:]*: //')
release=$(uname -r)
grep -qxF -- "Linux $release" <<<"$values" || grep -qF -- " (kernel $release)" <<<"$values" ||
  fail "no line names kernel $release"
grep -qxF -- "$(getconf _NPROCESSORS_ONLN)" <<<"$values" || fail "no line with the online CPU count"
grep -qxF -- "Threads: $(getconf _NPROCESSORS_ONLN)" <<<"$output" || fail "no Threads line"
model_name=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)
if [[ -n $model_name ]]; then
  grep -qxF -- "$model_name" <<<"$values" || fail "no line with the processor '$model_name'"
fi

"$corvalane" sysinfo --help >/dev/null || fail "--help"
status=0
"$corvalane" sysinfo extra 2>/dev/null || status=$?
[[ $status -eq 2 ]] || fail "an unknown argument gave status $status, not 2"
echo PASS
