#!/usr/bin/env bash
# Real runs of each thread shape (one thread alone, with --single-only, with
# --multi-only; the default threads), each then shown: the summary, the text
# report, the result page and the two charts say what the run printed (a
# score where it printed one, "-" where it printed "-"), and the record's
# Score is the single-core score, 0 when that pass was not run.
#   result_shapes_test.sh <path to corvalane>
set -euo pipefail
corvalane=$1
fail() { echo "FAIL: $*" >&2; exit 1; }

dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

# name, then the run's options.
shapes=(
  "one|--threads 1"
  "one-single|--threads 1 --single-only"
  "one-multi|--threads 1 --multi-only"
  "default|"
)

# The runs side by side, at the smallest size.
pids=()
for shape in "${shapes[@]}"; do
  name=${shape%%|*}
  read -r -a options <<<"${shape#*|}"
  "$corvalane" benchmark --size 0 --iterations 1 "${options[@]}" --output "$dir/$name" \
    >"$dir/$name.out" 2>"$dir/$name.err" &
  pids+=("$!")
done
for i in "${!pids[@]}"; do
  wait "${pids[$i]}" || { cat "$dir/${shapes[$i]%%|*}.err"; fail "run ${shapes[$i]} failed"; }
done

# "<single> <multi>" of a summary line labelled $2 in the text $1.
cells() {
  sed -n "s/^ *$2  *\\([-0-9][0-9]*\\)  *\\([-0-9][0-9]*\\)\$/\\1 \\2/p" <<<"$1"
}

for shape in "${shapes[@]}"; do
  name=${shape%%|*}
  out=$(cat "$dir/$name.out")
  read -r single multi <<<"$(cells "$out" Overall)"
  case $name in
    one | default) [[ $single =~ ^[0-9]+$ && $multi =~ ^[0-9]+$ ]] ;;
    one-single) [[ $single =~ ^[0-9]+$ && $multi == - ]] ;;
    one-multi) [[ $single == - && $multi =~ ^[0-9]+$ ]] ;;
  esac || fail "$name: the run printed 'Overall $single $multi'"

  folder="$dir/$name/Processor Benchmarks"
  data=$(find "$folder" -name '*.cv3')
  record=$(find "$folder" -name '*.cv3i')
  [[ -f $data && -f $record ]] || fail "$name: no file pair saved"

  summary=$("$corvalane" show "$data" --summary) || fail "$name: show --summary failed"
  text=$("$corvalane" show "$data") || fail "$name: show failed"
  for form in summary text; do
    [[ $(cells "${!form}" "Corvalane Score") == "$single $multi" ]] ||
      fail "$name: show --$form says '$(cells "${!form}" "Corvalane Score")', the run '$single $multi'"
    for section in Integer "Floating Point" Memory; do
      [[ $(cells "${!form}" "$section Score") == "$(cells "$out" "$section")" ]] ||
        fail "$name: show --$form's $section scores differ from the run's"
    done
  done

  page=$("$corvalane" show "$data" --html) || fail "$name: show --html failed"
  for score in "$single" "$multi"; do
    grep -qF "<span class=\"value\">$score</span>" <<<"$page" || fail "$name: the page lacks $score"
  done
  for chart in single multi; do
    shown=$("$corvalane" show "$data" --chart $chart) || fail "$name: chart $chart failed"
    [[ $chart == single ]] && score=$single || score=$multi
    if [[ $score == - ]]; then
      grep -q "not in the chart" <<<"$shown" || fail "$name: the $chart chart draws a pass not run"
    else
      grep -qF "<div class=\"score\">$score</div>" <<<"$(grep -A1 "Your Device" <<<"$shown")" ||
        fail "$name: the $chart chart lacks this device's $score"
    fi
  done

  expected=$single
  [[ $single == - ]] && expected=0
  grep -qF "\"Score\": \"$expected\"" "$record" || fail "$name: record $(cat "$record"), not $expected"
  echo "$name: Overall $single $multi, record Score $expected"
done
echo PASS
