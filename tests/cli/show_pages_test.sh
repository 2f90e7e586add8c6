#!/usr/bin/env bash
# Opens the result page and both comparison charts of a fixed result in
# headless Chromium: no console message may appear, the pages may not refer
# to anything outside themselves, and a screenshot of each (phone and desktop
# widths) is kept under the artefacts folder for people to look at.
#   show_pages_test.sh CORVALANE RESULT.cv3 ARTEFACTS_DIR
# Exits 77 (skipped) when Chromium is not installed.
set -euo pipefail
corvalane=$1
result=$2
artefacts=$3

browser=$(command -v chromium || command -v chromium-browser || true)
if [[ -z $browser ]]; then
  echo "chromium is not installed; skipping"
  exit 77
fi

mkdir -p "$artefacts"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

pages=(html:--html phone:--phone chart-single:"--chart single" chart-multi:"--chart multi")
for entry in "${pages[@]}"; do
  name=${entry%%:*}
  # shellcheck disable=SC2086  # the format may be two words
  "$corvalane" show "$result" ${entry#*:} > "$work/$name.html"
  if grep -Eqi '(src|href)=|url\(|@import|<script|<link' "$work/$name.html"; then
    echo "FAIL: $name refers to something outside the page or runs a script"
    exit 1
  fi
  cp "$work/$name.html" "$artefacts/$name.html"
done

# name width height
shots=("html 1280 2200" "phone 390 2600" "chart-single 390 1500" "chart-multi 1280 1100")
pids=()
for shot in "${shots[@]}"; do
  read -r name width height <<< "$shot"
  out="$artefacts/$name-$width.png"
  rm -f "$out"
  # No network at all: every host name fails to resolve.
  timeout 60 "$browser" --headless --no-sandbox --disable-gpu --hide-scrollbars --no-first-run \
    --user-data-dir="$work/profile-$name-$width" --enable-logging=stderr --v=0 \
    --host-resolver-rules="MAP * ~NOTFOUND" --window-size="$width,$height" \
    --screenshot="$out" "file://$work/$name.html" > "$work/$name-$width.log" 2>&1 &
  pids+=($!)
done
status=0
for pid in "${pids[@]}"; do wait "$pid" || status=1; done

for shot in "${shots[@]}"; do
  read -r name width height <<< "$shot"
  if [[ ! -s "$artefacts/$name-$width.png" ]]; then
    echo "FAIL: no screenshot of $name at $width px"
    cat "$work/$name-$width.log"
    status=1
  fi
  if grep -q ':CONSOLE' "$work/$name-$width.log"; then
    echo "FAIL: console messages on $name at $width px:"
    grep ':CONSOLE' "$work/$name-$width.log"
    status=1
  fi
done
[[ $status -eq 0 ]] && echo "screenshots in $artefacts"
exit $status
