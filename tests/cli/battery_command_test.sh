#!/usr/bin/env bash
# corvalane battery on a made-up machine. First a battery that discharges
# from 100% in steps, then gets the charger: every report is printed as it
# comes, after each one the saved pair holds it and reloads genuine, and the
# run stops by itself at the first report on the charger. Then a machine
# without a battery: a warning, and a Ctrl-C that keeps what was measured.
#   battery_command_test.sh <path to corvalane>
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/command_test_common.sh"

supplies=$dir/root/sys/class/power_supply
# A mouse's battery comes first by name and is passed over; so is the mains.
mkdir -p "$supplies/0mouse" "$supplies/AC" "$supplies/BAT0"
printf 'Battery\n' >"$supplies/0mouse/type"
printf 'Device\n' >"$supplies/0mouse/scope"
printf '5\n' >"$supplies/0mouse/capacity"
printf 'Discharging\n' >"$supplies/0mouse/status"
printf 'Mains\n' >"$supplies/AC/type"
battery=$supplies/BAT0
printf 'Battery\n' >"$battery/type"
printf '100\n' >"$battery/capacity"
printf 'Discharging\n' >"$battery/status"

report_lines() { grep -cE '^[0-9]{2}:[0-9]{2}:[0-9]{2} ' "$1" || true; }
# Waits up to 60 s until the output holds a report line matching $2 (an
# extended pattern on what follows the time) and prints how many reports
# there are by then.
wait_report() {
  for _ in $(seq 600); do
    if grep -qE "^[0-9]{2}:[0-9]{2}:[0-9]{2} +$2" "$1"; then
      report_lines "$1"
      return 0
    fi
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  return 1
}
saved_data() { find "$1/Battery Benchmarks" -name '*.cv3' 2>/dev/null; }

out=$dir/out
export CORVALANE_TEST_POWER_SUPPLY_ROOT=$dir/root CORVALANE_TEST_REPORT_INTERVAL=1
"$corvalane" battery --output "$out" >"$dir/stdout" 2>"$dir/stderr" &
pid=$!
# Each step waits for a report that saw the battery as the step before left
# it, then changes it: 100%, 99%, 98%, then the charger. A slow machine may
# give more than one report per step; none is missed.
steps=("100%  on battery:99 Discharging" "99%  on battery:98 Discharging" "98%  on battery:98 Charging")
for step in "${steps[@]}"; do
  seen=${step%%:*}
  count=$(wait_report "$dir/stdout" "$seen") || { cat "$dir/stdout" "$dir/stderr"; fail "no report '$seen'"; }
  read -r level status <<<"${step#*:}"
  printf '%s\n' "$level" >"$battery/capacity"
  printf '%s\n' "$status" >"$battery/status"
  # The snapshot of that report is saved on the writer thread; wait for it.
  for _ in $(seq 100); do
    data=$(saved_data "$out")
    [[ -n $data ]] && [[ $(grep -o '"battery_level"' "$data" | wc -l) -ge $count ]] && break
    sleep 0.05
  done
  [[ -n $data ]] || fail "nothing saved after report $count"
  [[ $(grep -o '"battery_level"' "$data" | wc -l) -ge $count ]] || fail "report $count not saved"
  "$corvalane" show "$data" >/dev/null || fail "the pair saved after report $count is not genuine"
done
status=0
wait "$pid" || status=$?
pid=
cat "$dir/stdout" "$dir/stderr"
[[ $status -eq 0 ]] || fail "exit status $status"

# The reports as they were printed, without their times and repeats: the
# run stopped at the first report on the charger.
rows=$(grep -E '^[0-9]{2}:[0-9]{2}:[0-9]{2} ' "$dir/stdout" | awk '{print $2, ($3 == "on" ? $3 " " $4 : $3)}' | uniq)
expected=$'100% on battery\n99% on battery\n98% on battery\n98% charging'
[[ $rows == "$expected" ]] || fail "reports were: $rows"
grep -q "The charger is connected: the run is over." "$dir/stdout" || fail "no end notice"
grep -q "^  Final charge          98%" "$dir/stdout" || fail "no final charge"

[[ $(saved_data "$out" | wc -l) -eq 1 ]] || fail "not one data file"
[[ $(find "$out/Battery Benchmarks" -name '*.cv3i' | wc -l) -eq 1 ]] || fail "not one record"
[[ $(find "$out/Battery Benchmarks" -name '*.tmp.*' | wc -l) -eq 0 ]] || fail "a temporary file left"
data=$(saved_data "$out")
[[ $(basename "$data") =~ ^[0-9]+\.cv3$ ]] || fail "not named by the start in seconds: $data"
# The record holds the start, which rounds to the name, and no title.
created=$(sed -n 's/^{"Title": null, "CreatedAt": \([0-9.e+]*\)}$/\1/p' "${data}i")
[[ -n $created ]] || fail "record: $(cat "${data}i")"
[[ $(awk -v x="$created" 'BEGIN { printf "%.0f", x }') == "$(basename "$data" .cv3)" ]] || fail "name and record differ"
"$corvalane" show "$data" >"$dir/shown" || fail "the final pair is not genuine"
[[ $(grep -cE '^[0-9]{2}:[0-9]{2}:[0-9]{2} ' "$dir/shown") -eq $(report_lines "$dir/stdout") ]] ||
  fail "the final pair does not hold every report"
[[ $(grep -c ' charging ' "$dir/stdout") -eq 1 ]] || fail "the run went on after the charger"

# No battery: a warning, and Ctrl-C ends the run with its reports saved.
mkdir -p "$dir/empty"
out=$dir/out-none
CORVALANE_TEST_POWER_SUPPLY_ROOT=$dir/empty CORVALANE_TEST_REPORT_INTERVAL=0.5 \
  "$corvalane" battery --output "$out" >"$dir/stdout" 2>"$dir/stderr" &
pid=$!
wait_report "$dir/stdout" "unknown" >/dev/null || { cat "$dir/stdout" "$dir/stderr"; fail "no report without a battery"; }
kill -INT "$pid"
status=0
wait "$pid" || status=$?
pid=
cat "$dir/stdout" "$dir/stderr"
[[ $status -eq 0 ]] || fail "exit status $status after Ctrl-C"
grep -q "warning: this machine reports no battery; the run ends only with Ctrl-C" "$dir/stderr" || fail "no warning"
grep -q "Stopped with Ctrl-C." "$dir/stdout" || fail "no stop notice"
grep -qE '^[0-9]{2}:[0-9]{2}:[0-9]{2}  unknown  unknown ' "$dir/stdout" || fail "no report of an unknown battery"
data=$(saved_data "$out")
"$corvalane" show "$data" >"$dir/shown" || fail "the interrupted run's pair is not genuine"
[[ $(grep -cE '^[0-9]{2}:[0-9]{2}:[0-9]{2} ' "$dir/shown") -ge 1 ]] || fail "the interrupted run lost its reports"
echo PASS
