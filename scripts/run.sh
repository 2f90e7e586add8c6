#!/usr/bin/env bash
# Sets up, builds and runs the main job: the processor benchmark with its
# default options. Arguments, when given, go to the corvalane command instead
# (scripts/run.sh --version, scripts/run.sh benchmark --iterations 1).
# Only the program and its asset archive are built, quietly: the build's
# lines show only when it fails.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
log=$(mktemp)
trap 'rm -f "$log"' EXIT
if ! bash scripts/build.sh release corvalane corvalane_archive >"$log" 2>&1; then
  cat "$log" >&2
  exit 1
fi
rm -f "$log"
trap - EXIT
if [ "$#" -eq 0 ]; then
  exec build/release/corvalane benchmark
fi
exec build/release/corvalane "$@"
